#pragma once
// A temporary folder for one test, removed with everything in it when the test ends.

#include <cstddef>
#include <filesystem>
#include <string>

namespace voluminar::test {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& Path() const { return root_; }
  // Creates a file (and its folders) under the tree; content defaults to the file's name.
  std::filesystem::path File(const std::string& relative, const std::string& content);
  std::filesystem::path FileOfSize(const std::string& relative, std::size_t size);
  std::filesystem::path Folder(const std::string& relative);

 private:
  std::filesystem::path root_;
};

}  // namespace voluminar::test
