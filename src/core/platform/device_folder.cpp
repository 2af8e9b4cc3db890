#include "core/platform/device_folder.h"

#include <algorithm>
#include <filesystem>

namespace voluminar {
namespace {

namespace fs = std::filesystem;

bool Within(const fs::path& path, const fs::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

}  // namespace

std::string DeviceFolderProblem(const std::string& path) {
  if (path.empty()) return "";
  std::error_code error;
  // The parts that exist, links and all, as the system will find them when the file is made.
  const fs::path absolute = fs::absolute(path, error);
  if (error) return "";
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) resolved = absolute.lexically_normal();
  if (Within(resolved, "/dev/shm")) return "";
  for (const char* folder : {"/dev", "/proc", "/sys"})
    if (Within(resolved, folder))
      return "'" + path + "' lies in " + folder +
             ", where the system keeps devices and its own state, not files: choose a folder for files.";
  return "";
}

}  // namespace voluminar
