/*
 * Opens an image for reading and remembers which file it was. The kind is checked on the
 * descriptor just opened, not on the path, so the file checked is the file returned. The
 * constructor then takes device and inode from that same descriptor, and StillAt compares them
 * with what a path names later.
 */
#include "core/reader/opened_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace voluminar {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

}  // namespace

int OpenRegularFileForReading(const std::string& path) {
  // O_NONBLOCK: opening a pipe nobody writes to would otherwise wait for ever. It changes
  // nothing for the regular files that pass.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
  struct stat st {};
  // errno is kept here because ::close below may overwrite it.
  const int error = ::fstat(fd, &st) != 0 ? errno : 0;
  if (error == 0 && S_ISREG(st.st_mode)) return fd;
  ::close(fd);
  if (error != 0) throw std::system_error(error, std::generic_category(), path);
  if (S_ISDIR(st.st_mode)) throw std::system_error(EISDIR, std::generic_category(), path);
  throw std::runtime_error("\"" + path + "\" is " + KindOf(st.st_mode) +
                           ", not a regular file: only regular files can be read.");
}

OpenedImage::OpenedImage(const std::string& path) : path_(path), file_(OpenRegularFileForReading(path)) {
  struct stat st {};
  if (::fstat(file_.Get(), &st) != 0) throw std::system_error(errno, std::generic_category(), path);
  device_ = st.st_dev;
  inode_ = st.st_ino;
}

bool OpenedImage::StillAt(const std::string& path) const {
  struct stat st {};
  // A path that cannot be examined, such as a deleted one, counts as no longer this file.
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

}  // namespace voluminar
