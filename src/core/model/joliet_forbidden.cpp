#include "core/model/joliet_forbidden.h"

#include <algorithm>

#include "core/model/names.h"

namespace voluminar {

std::string WithoutJolietForbidden(std::string_view name, bool keepVersion) {
  const std::size_t end = keepVersion ? VersionSuffixStart(name) : name.size();
  std::string safe(name);
  // Every byte mapped is ASCII, never part of a longer UTF-8 character.
  const auto forbidden = [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("*/:;?\\").find(c) != std::string_view::npos;
  };
  std::replace_if(safe.begin(), safe.begin() + static_cast<std::ptrdiff_t>(end), forbidden, '_');
  return safe;
}

}  // namespace voluminar
