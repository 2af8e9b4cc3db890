#pragma once

#include <string>

namespace voluminar {

// The cue sheet of a saved .bin data image: one MODE1/2048 track of the data file, named
// without its folder (the sheet lies beside it).
std::string DataCueSheet(const std::string& dataFileName);

}  // namespace voluminar
