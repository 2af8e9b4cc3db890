/*
 * Finds the extension and last component of a path from its text alone; both extension functions
 * cut at the dot ExtensionStart finds.
 */
#include "core/platform/path_text.h"

#include <algorithm>

namespace voluminar {
namespace {

std::string::size_type ExtensionStart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // In "a.b/c" the dot belongs to a folder, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

}  // namespace

std::string LowerExtension(const std::string& path) {
  const auto start = ExtensionStart(path);
  if (start == std::string::npos) return "";
  std::string extension = path.substr(start);
  // Only A to Z change, whatever the locale; the bytes of other UTF-8 letters pass through.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension;
}

std::string WithoutExtension(const std::string& path) {
  const auto start = ExtensionStart(path);
  return start == std::string::npos ? path : path.substr(0, start);
}

std::string LastPathComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.find_last_of('/');
  // A path of only slashes is trimmed to "/" and gives an empty string.
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace voluminar
