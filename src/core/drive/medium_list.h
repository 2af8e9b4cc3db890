#pragma once
// Lists of emulated drives' medium files as settings and the environment give them.

#include <string>
#include <string_view>
#include <vector>

namespace voluminar {

// The medium files of a list separated by `separator` (':' in VOLUMINAR_EMULATED, ';' in the
// app's settings), each without blanks around it; empty entries are skipped.
std::vector<std::string> SplitMediumList(std::string_view list, char separator);

}  // namespace voluminar
