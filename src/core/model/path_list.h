#pragma once
// Paths named in one message: the first ten, each cut to a readable length, and how many more.

#include <string>
#include <vector>

namespace voluminar {

// The paths as lines of a message box ("\r  " before each), then "\rand N more".
std::string PathListText(const std::vector<std::string>& paths);

}  // namespace voluminar
