#pragma once
// The characters Joliet forbids in names.

#include <string>
#include <string_view>

namespace voluminar {

// '*', '/', ':', ';', '?', '\' and control characters each become '_', as mkisofs writes them.
// A version suffix the name carries (the ";1" of a name read from an image's records) stays.
std::string WithoutJolietForbidden(std::string_view name, bool keepVersion);

}  // namespace voluminar
