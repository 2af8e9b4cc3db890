#pragma once
// Saying which local folders could not be listed while files were added: they went into the
// project empty (TCindervale::FUnreadableFolders), and the person should know before the
// disc is made of them.

#include <string>
#include <vector>

namespace voluminar {

class TCindervale;

// The one warning naming the folders, the first ten of them and how many more; empty when
// there are none.
std::string UnreadableFoldersWarning(const std::vector<std::string>& folders);

// Shows that warning once for what the project gathered, then forgets those folders. Returns
// how many there were.
std::size_t WarnOfUnreadableFolders(TCindervale& project);

}  // namespace voluminar
