/*
 * Picks the folder for temporary files; an empty TMPDIR counts as unset.
 */
#include "core/platform/temp_folder.h"

#include <cstdlib>

namespace voluminar {

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir && *dir) ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace voluminar
