#pragma once

#include <string>

namespace voluminar {

// The cue sheet of a saved .bin data image: one track of the data file, named without its
// folder (the sheet lies beside it), in the mode its sectors take ("MODE1/2048" for blocks).
std::string DataCueSheet(const std::string& dataFileName, const std::string& mode = "MODE1/2048");

}  // namespace voluminar
