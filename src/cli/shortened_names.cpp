/*
 * Words the warnings about names that did not fit the image. ShortenedNamesWarning reads the
 * project's counts and picks one set of names to speak of, Joliet ahead of ISO 9660;
 * WarnOfShortenedNames passes its line to the project's interaction.
 */
#include "cli/shortened_names.h"

#include <cstddef>

#include "core/model/name_fitting.h"
#include "core/model/not_utf8_names.h"

namespace voluminar::cli {
namespace {

// A count of 1 gives "1 Joliet name was", 2 gives "2 Joliet names were"; callers continue with
// "shortened to".
std::string Count(std::size_t count, const char* kind) {
  return std::to_string(count) + " " + kind + (count == 1 ? " name was" : " names were");
}

}  // namespace

std::string ShortenedNamesWarning(const TCindervale& project, const LongerNameOptions& options) {
  const ShortenedNameCounts& shortened = project.FShortenedNames;
  const bool longNamesShown = (project.FFileSystems & (kFsJoliet | kFsUdf)) != 0;
  if (longNamesShown) {
    if (shortened.joliet == 0) return {};
    const bool standard = project.FJolietNameLevel == kJolietStandard;
    std::string line = Count(shortened.joliet, "Joliet") + " shortened to " +
                       std::to_string(standard ? kJolietStandardLength : kJolietExtendedLength) + " characters";
    // The hint needs both a longer level to move to and an option of this command that selects it.
    if (standard && !options.jolietLong.empty())
      line += "; " + options.jolietLong + " keeps up to " + std::to_string(kJolietExtendedLength);
    return line;
  }
  if (shortened.iso == 0) return {};
  if (project.FIsoNameLevel == kIsoLevel2)
    return Count(shortened.iso, "ISO 9660") + " shortened to " + std::to_string(kIsoLevel2Length) + " characters";
  std::string line = Count(shortened.iso, "ISO 9660") + " shortened to 8.3 (DOS) form";
  if (!options.isoLevel2.empty())
    line += "; " + options.isoLevel2 + " keeps up to " + std::to_string(kIsoLevel2Length) + " characters";
  return line;
}

void WarnOfShortenedNames(const TCindervale& project, const LongerNameOptions& options) {
  if (const std::string line = ShortenedNamesWarning(project, options); !line.empty())
    project.UserInteraction().Warning(line);
  // Independent of the first warning: a save can bring both, either or neither.
  if (const std::string names = NotUtf8NamesWarning(project.FShortenedNames.notUtf8); !names.empty())
    project.UserInteraction().Warning(names);
}

}  // namespace voluminar::cli
