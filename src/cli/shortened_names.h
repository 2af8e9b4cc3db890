#pragma once
// The warning after a save that names were shortened to fit the image's limits.

#include <string>

#include "core/model/cindervale.h"

namespace voluminar::cli {

// Which options of the command keep longer names; empty when it has none.
struct LongerNameOptions {
  std::string isoLevel2;    // e.g. "--iso-level 2"
  std::string jolietLong;   // e.g. "--joliet-long"
};

// One line, or "" when nothing that readers will show was shortened. The names people see
// are the Joliet ones (UDF takes the same) when the image has them; ISO 9660 names are then
// cut to 8.3 as a matter of course, and are worth a word only when they are all there is.
std::string ShortenedNamesWarning(const TCindervale& project, const LongerNameOptions& options);

// Says ShortenedNamesWarning's line, if any, as a warning.
void WarnOfShortenedNames(const TCindervale& project, const LongerNameOptions& options);

}  // namespace voluminar::cli
