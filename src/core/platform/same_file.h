#pragma once
// Whether a file about to be written is one that is read: two names are the same file when
// they lead, links followed, to the same inode of the same device, whatever their spelling
// and however many hard links the file has.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace voluminar {

class FileSet {
 public:
  // Each file that exists, links followed; a name where nothing stands is no member.
  explicit FileSet(const std::vector<std::string>& paths = {});

  void Add(const std::string& path);
  // The file open as fd, named as given, even when its name has gone or been taken since.
  void Add(int fd, const std::string& name);

  bool Empty() const { return members_.empty(); }
  // Only a member could have that size: lets a caller skip looking at most candidates.
  bool MayHoldSize(off_t size) const;
  // The name the member at path was added under (links followed); "" when none is there.
  std::string Find(const std::string& path) const;
  // The same for the file fstatat found at a name.
  std::string Find(const struct stat& st) const;

 private:
  struct Member {
    dev_t device;
    ino_t inode;
    off_t size;
    std::string name;
  };
  void Add(const struct stat& st, const std::string& name);

  std::vector<Member> members_;
};

}  // namespace voluminar
