#pragma once
// The extension of a file name as the person typed it, which chooses an image's container.

#include <string>

namespace voluminar {

// From the last dot of the last component, lower-cased (".ISO" gives ".iso"); "" when that
// component has no dot. A name that is only an extension (".iso") counts as one.
std::string LowerExtension(const std::string& path);

// The path's last component, trailing slashes left out ("a/b/" gives "b").
std::string LastPathComponent(const std::string& path);

// The path without LowerExtension's part.
std::string WithoutExtension(const std::string& path);

}  // namespace voluminar
