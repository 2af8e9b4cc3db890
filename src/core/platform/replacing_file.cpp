#include "core/platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

namespace voluminar {
namespace {

// Room for the temporary's prefix and suffix in a name of at most NAME_MAX bytes.
constexpr std::size_t kKeptNameBytes = NAME_MAX - 16;

[[noreturn]] void Fail(int error, const std::string& path) {
  throw std::system_error(error, std::generic_category(), path);
}

std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NamesNoFile(const std::string& name) { return name.empty() || name == "." || name == ".."; }

// A link at the final name stands for the file it leads to (as for any program writing to it).
std::string FollowLinks(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path;  // a dangling link is replaced by the file itself
  std::string target = resolved;
  std::free(resolved);
  return target;
}

std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kLetters[device() % (sizeof kLetters - 1)];
  return suffix;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& finalPath) : shownPath_(finalPath) {
  if (NamesNoFile(LastComponent(finalPath))) Fail(EISDIR, finalPath);
  const std::string target = FollowLinks(finalPath);
  name_ = LastComponent(target);
  if (NamesNoFile(name_)) Fail(EISDIR, finalPath);
  // O_PATH: a folder one may write in but not list still takes the file.
  folderFd_ = ::open(Folder(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) Fail(errno, finalPath);
  ownsFolder_ = true;
  try {
    Create(false, false);
  } catch (...) {
    ::close(folderFd_);
    throw;
  }
}

ReplacingFile::ReplacingFile(int folderFd, const std::string& name, const std::string& shownPath, bool knownAbsent)
    : folderFd_(folderFd), name_(name), shownPath_(shownPath) {
  if (NamesNoFile(name_) || name_.find('/') != std::string::npos) Fail(EINVAL, shownPath_);
  Create(knownAbsent, true);
}

void ReplacingFile::Create(bool knownAbsent, bool mayBeUnnamed) {
  struct stat st {};
  if (!knownAbsent && ::fstatat(folderFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(EISDIR, shownPath_);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) Fail(EINVAL, shownPath_ + " is not a regular file");
    replaces_ = true;
  } else if (!knownAbsent && errno != ENOENT) {
    Fail(errno, shownPath_);
  }
  // Linking a nameless file in goes through /proc/self/fd; without it, or on file systems
  // without O_TMPFILE, the file gets a temporary name.
  static const bool canLinkByDescriptor = ::access("/proc/self/fd", X_OK) == 0;
  if (mayBeUnnamed && !replaces_ && canLinkByDescriptor) {
    fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    unnamed_ = fd_ >= 0;
    if (unnamed_) return;
  }
  CreateNamed();
  // A replaced file keeps its owner where we may give it, and its permissions. The owner goes
  // first: a change of owner clears the set-id bits.
  if (replaces_ && S_ISREG(st.st_mode)) {
    (void)::fchown(fd_, st.st_uid, st.st_gid);
    (void)::fchmod(fd_, st.st_mode & 07777);
  }
}

void ReplacingFile::CreateNamed() {
  const std::string stem = "." + name_.substr(0, kKeptNameBytes) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = stem + RandomSuffix() + ".part";
    fd_ = ::openat(folderFd_, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) {
      temporary_.clear();
      Fail(errno, shownPath_);
    }
  }
  if (fd_ < 0) {
    temporary_.clear();
    Fail(EEXIST, shownPath_);
  }
}

ReplacingFile::~ReplacingFile() {
  Discard();
  if (ownsFolder_) ::close(folderFd_);
}

void ReplacingFile::Close() {
  if (fd_ < 0 || unnamed_) return;
  const int fd = fd_;
  fd_ = -1;
  // No fsync: what this guards against is a failing or stopped process, and the page cache
  // holds the data as surely under either name.
  if (::close(fd) != 0) Fail(errno, shownPath_);
}

void ReplacingFile::Commit() {
  if (unnamed_) {
    LinkUnnamed();
    return;
  }
  if (temporary_.empty()) Fail(EBADF, shownPath_);  // discarded or committed already
  try {
    Close();
  } catch (...) {
    Discard();
    throw;
  }
  if (::renameat(folderFd_, temporary_.c_str(), folderFd_, name_.c_str()) != 0) {
    const int error = errno;
    Discard();
    Fail(error, shownPath_);
  }
  temporary_.clear();
}

void ReplacingFile::LinkUnnamed() {
  if (fd_ < 0) Fail(EBADF, shownPath_);  // discarded or committed already
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), folderFd_, name_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    // Something took the name meanwhile: the whole file replaces it as a named one would.
    const int error = errno;
    if (error != EEXIST) {
      Discard();
      Fail(error, shownPath_);
    }
    for (int attempt = 0; temporary_.empty() && attempt < 100; ++attempt) {
      const std::string name = "." + name_.substr(0, kKeptNameBytes) + "." + RandomSuffix() + ".part";
      if (::linkat(AT_FDCWD, self.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) temporary_ = name;
      else if (errno != EEXIST) break;
    }
    if (temporary_.empty()) {
      Discard();
      Fail(error, shownPath_);
    }
    unnamed_ = false;
    Commit();
    return;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlinkat(folderFd_, name_.c_str(), 0);
    Fail(error, shownPath_);
  }
}

void ReplacingFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlinkat(folderFd_, temporary_.c_str(), 0);
  temporary_.clear();
}

}  // namespace voluminar
