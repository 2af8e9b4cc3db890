#pragma once

#include <string>

namespace voluminar {

// $TMPDIR when set, else /tmp; with a trailing '/'.
std::string TempFolder();

}  // namespace voluminar
