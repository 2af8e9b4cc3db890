#pragma once
// Folders nested until their path is longer than PATH_MAX: what no path call can list.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace voluminar::test {

// A chain of folders under base whose full path grows beyond PATH_MAX, made and removed
// through descriptors, as no path call can reach its end. The deepest folder holds leaf.txt.
class DeepChain {
 public:
  explicit DeepChain(const std::filesystem::path& base) {
    fds_.push_back(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    path_ = base.string();
    for (int level = 0; path_.size() <= PATH_MAX + 300; ++level) {
      const std::string name = "level" + std::to_string(level) + std::string(200, 'x');
      mkdirat(fds_.back(), name.c_str(), 0700);
      fds_.push_back(openat(fds_.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      names_.push_back(name);
      path_ += "/" + name;
    }
    close(openat(fds_.back(), "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
  ~DeepChain() {
    unlinkat(fds_.back(), "leaf.txt", 0);
    for (std::size_t i = names_.size(); i-- > 0;) {
      close(fds_[i + 1]);
      unlinkat(fds_[i], names_[i].c_str(), AT_REMOVEDIR);
    }
    close(fds_.front());
  }
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;

  bool Made() const {
    for (const int fd : fds_)
      if (fd < 0) return false;
    return true;
  }

 private:
  std::vector<int> fds_;
  std::vector<std::string> names_;
  std::string path_;
};

}  // namespace voluminar::test
