/*
 * Makes a uniquely named folder, fills it with files on request and deletes it in the destructor.
 */
#include "support/temp_tree.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/platform/temp_folder.h"

namespace voluminar::test {

TempTree::TempTree() {
  std::string pattern = voluminar::TempFolder() + "voluminar-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  root_ = buffer.data();
}

TempTree::~TempTree() {
  std::error_code ignored;
  // Gives the owner access to the root again in case a test took it away; the error_code keeps the
  // destructor from throwing.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path TempTree::File(const std::string& relative, const std::string& content) {
  const auto path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::filesystem::path TempTree::FileOfSize(const std::string& relative, std::size_t size) {
  std::string content(size, '\0');
  // Adding the block number makes neighbouring 2048-byte blocks differ: byte 0 is 0, byte 2048 is
  // 1.
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + i / 2048) & 0xFF);
  return File(relative, content);
}

std::filesystem::path TempTree::Folder(const std::string& relative) {
  const auto path = root_ / relative;
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace voluminar::test
