#include "core/model/unreadable_folders.h"

#include "core/model/cindervale.h"

namespace voluminar {
namespace {

constexpr std::size_t kFoldersNamed = 10;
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

std::string UnreadableFoldersWarning(const std::vector<std::string>& folders) {
  if (folders.empty()) return {};
  std::string text = folders.size() == 1 ? "A folder could not be read; it is empty in the image:"
                                         : std::to_string(folders.size()) +
                                               " folders could not be read; they are empty in the image:";
  for (std::size_t i = 0; i < folders.size() && i < kFoldersNamed; ++i) text += "\r  " + Shortened(folders[i]);
  if (folders.size() > kFoldersNamed) text += "\rand " + std::to_string(folders.size() - kFoldersNamed) + " more";
  return text;
}

std::size_t WarnOfUnreadableFolders(TCindervale& project) {
  const std::size_t count = project.FUnreadableFolders.size();
  if (count > 0) project.UserInteraction().Warning(UnreadableFoldersWarning(project.FUnreadableFolders));
  project.FUnreadableFolders.clear();
  return count;
}

}  // namespace voluminar
