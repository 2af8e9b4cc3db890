// Fitting every folder's names to the project's limits before a save.

#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/joliet_forbidden.h"
#include "core/model/name_fitting.h"
#include "core/model/names.h"
#include "core/model/not_utf8_names.h"

namespace voluminar {
namespace {

// Only a name read from an image's ISO 9660 or Joliet records can carry a version suffix; in a
// Rock Ridge name or a name from disk, ";1" is part of the name.
bool MayCarryVersion(const TDirRec& node) {
  const bool posixName = (node.RockRidge && !node.RockRidge->Name.empty()) || node.Origin == 2;
  return !posixName;
}

}  // namespace

bool TCindervale::FitNames() {
  FShortenedNames = {};
  const bool textNames = (FFileSystems & (kFsJoliet | kFsUdf)) != 0;
  try {
    for (const auto& folder : FNodes) {
      if (!IsDirectory(*folder)) continue;
      std::vector<std::string> isoNames, jolietNames;
      for (const TDirRec* child = folder->FirstChild; child; child = child->NextSibling) {
        std::string iso, joliet;
        if (!NameToString(*codec_, child->IsoName, kNameModeIso, iso) ||
            !NameToString(*codec_, child->JolietName, kNameModeJoliet, joliet))
          return false;
        if (textNames && HasStandInName(*this, *child)) FShortenedNames.notUtf8.push_back(JolietPathOf(*this, *child));
        isoNames.push_back(std::move(iso));
        jolietNames.push_back(WithoutJolietForbidden(joliet, MayCarryVersion(*child)));
      }
      if (isoNames.empty()) continue;
      FShortenedNames.iso += FitIsoNames(*codec_, isoNames, FIsoNameLevel);
      FShortenedNames.joliet += FitJolietNames(*codec_, jolietNames, FJolietNameLevel);

      std::size_t i = 0;
      for (TDirRec* child = folder->FirstChild; child; child = child->NextSibling, ++i) {
        // A name that reads as no text (a zero first unit from an image) stays as it is.
        if (!isoNames[i].empty() && TextToIsoName(isoNames[i], child->IsoName))
          child->IsoEntry.NameLen = NameLenOf(child->IsoName);
        if (!jolietNames[i].empty() && TextToJolietName(*codec_, jolietNames[i], child->JolietName))
          child->JolietEntry.NameLen = NameLenOf(child->JolietName);
      }
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace voluminar
