// Reading local folders into the tree.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/model/cindervale.h"

namespace voluminar {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::string Canonical(const std::string& path) {
  std::error_code error;
  const auto canonical = std::filesystem::canonical(path, error);
  return error ? std::string() : canonical.string();
}

}  // namespace

bool TCindervale::GetFileInfo(const std::string& path, FileInfo& info) {
  struct stat st {};
  if (path.empty() || path.find_first_not_of('/') == std::string::npos) return false;
  if (stat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return false;
  info.isDirectory = S_ISDIR(st.st_mode);
  info.size = info.isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
  info.time = ToUtc(st.st_mtime);
  return true;
}

bool TCindervale::LeadsBackToAddedFolder(const TDirRec* folder, const std::string& path) const {
  const std::string target = Canonical(path);
  if (target.empty()) return true;
  for (const TDirRec* node = folder; node; node = node->Parent)
    if (!node->SourcePath.empty() && Canonical(node->SourcePath) == target) return true;
  return false;
}

void TCindervale::ScanFolder(TDirRec* node, const std::string& folderPath, const ScanCallback& callback) {
  std::string folder = folderPath;
  if (folder.empty() || folder.back() != '/') folder += '/';

  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  // An unreadable folder (no permission, a path beyond PATH_MAX) counts as empty; the caller
  // learns which ones were, to say so.
  if (!dir) {
    FUnreadableFolders.push_back(folderPath);
    return;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (!entry) {
      // What was listed before the error stays.
      if (errno != 0) FUnreadableFolders.push_back(folderPath);
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int dirFd = dirfd(dir.get());
  // With Rock Ridge a link goes on the disc as a link; without, what it leads to goes on.
  const bool keepLinks = (FFileSystems & kFsRockRidge) != 0;
  // File systems return entries in hash order; sorted names make the same folder give the
  // same image every time.
  std::sort(names.begin(), names.end());
  interaction_.ProcessEvents();

  for (const std::string& name : names) {
    const std::string path = folder + name;
    struct stat st {};
    if (keepLinks && fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      callback(*this, node, path, ToUtc(st.st_mtime), 0, false);
      continue;
    }
    // Relative to the open folder: no walk down the whole path for every entry.
    if (fstatat(dirFd, name.c_str(), &st, 0) != 0) continue;  // vanished, or a dangling link
    const CalendarTime time = ToUtc(st.st_mtime);
    if (S_ISREG(st.st_mode)) {
      callback(*this, node, path, time, static_cast<uint64_t>(st.st_size), false);
    } else if (S_ISDIR(st.st_mode) && name.front() != '.') {
      struct stat link {};
      const bool isLink = fstatat(dirFd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode);
      if (isLink && LeadsBackToAddedFolder(node, path)) continue;
      callback(*this, node, path, time, 0, true);
    }
    // Sockets, pipes and devices have no content to put on a disc.
  }
}

}  // namespace voluminar
