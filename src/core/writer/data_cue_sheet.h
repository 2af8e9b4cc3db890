#pragma once

#include <string>

namespace voluminar {

// The cue sheet of a saved .bin data image: one MODE1/2048 track of the data file.
// Throws std::system_error when the sheet cannot be written whole.
void WriteDataCueSheet(const std::string& cueName, const std::string& dataFileName);

}  // namespace voluminar
