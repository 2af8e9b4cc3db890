/*
 * Turns the project's list of unlisted folders into one warning text and shows it, emptying the
 * list afterwards so that a later call reports only folders gathered since.
 */
#include "core/model/unreadable_folders.h"

#include "core/model/cindervale.h"
#include "core/model/path_list.h"

namespace voluminar {

std::string UnreadableFoldersWarning(const std::vector<std::string>& folders) {
  if (folders.empty()) return {};
  std::string text = folders.size() == 1 ? "A folder could not be read; it is empty in the image:"
                                         : std::to_string(folders.size()) +
                                               " folders could not be read; they are empty in the image:";
  return text + PathListText(folders);
}

std::size_t WarnOfUnreadableFolders(TCindervale& project) {
  const std::size_t count = project.FUnreadableFolders.size();
  if (count > 0) project.UserInteraction().Warning(UnreadableFoldersWarning(project.FUnreadableFolders));
  // Cleared only after the text is built and shown, as the warning reads this list.
  project.FUnreadableFolders.clear();
  return count;
}

}  // namespace voluminar
