/*
 * Keeps a list of files by device and inode, against which a path or stat record can be checked.
 * The public ways of adding get a stat record and hand it to the private Add, which stores a file
 * once, under the first name it came with; a failed stat adds nothing.
 */
#include "core/platform/same_file.h"

#include <algorithm>

namespace voluminar {

FileSet::FileSet(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) Add(path);
}

void FileSet::Add(const std::string& path) {
  struct stat st {};
  if (!path.empty() && ::stat(path.c_str(), &st) == 0) Add(st, path);
}

void FileSet::Add(int fd, const std::string& name) {
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0) Add(st, name);
}

void FileSet::Add(const struct stat& st, const std::string& name) {
  if (Find(st).empty()) members_.push_back({st.st_dev, st.st_ino, st.st_size, name});
}

// Compares sizes as they were when each member was added; later growth is not seen.
bool FileSet::MayHoldSize(off_t size) const {
  return std::any_of(members_.begin(), members_.end(), [size](const Member& m) { return m.size == size; });
}

std::string FileSet::Find(const std::string& path) const {
  struct stat st {};
  if (members_.empty() || path.empty() || ::stat(path.c_str(), &st) != 0) return "";
  return Find(st);
}

std::string FileSet::Find(const struct stat& st) const {
  for (const Member& member : members_)
    if (member.device == st.st_dev && member.inode == st.st_ino) return member.name;
  return "";
}

}  // namespace voluminar
