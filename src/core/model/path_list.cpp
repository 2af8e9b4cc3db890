#include "core/model/path_list.h"

namespace voluminar {
namespace {

constexpr std::size_t kPathsNamed = 10;
// A path beyond PATH_MAX is shown by its start, where it was added from, and its end, the
// names that tell it apart.
constexpr std::size_t kHeadBytes = 60;
constexpr std::size_t kTailBytes = 100;

bool InsideCharacter(const std::string& text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

std::string Shortened(const std::string& path) {
  if (path.size() <= kHeadBytes + kTailBytes + 3) return path;
  std::size_t head = kHeadBytes;
  while (head > 0 && InsideCharacter(path, head)) --head;
  std::size_t tail = path.size() - kTailBytes;
  while (InsideCharacter(path, tail)) ++tail;
  return path.substr(0, head) + "..." + path.substr(tail);
}

}  // namespace

std::string PathListText(const std::vector<std::string>& paths) {
  std::string text;
  for (std::size_t i = 0; i < paths.size() && i < kPathsNamed; ++i) text += "\r  " + Shortened(paths[i]);
  if (paths.size() > kPathsNamed) text += "\rand " + std::to_string(paths.size() - kPathsNamed) + " more";
  return text;
}

}  // namespace voluminar
