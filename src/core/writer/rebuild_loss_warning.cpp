/*
 * Gathers one sentence for each part of an opened image that a save will not carry over, and joins
 * them with line breaks in the order of the checks. The checks are independent of each other and
 * only read the project.
 */
#include "core/writer/rebuild_loss_warning.h"

#include <vector>

#include "core/boot/system_area_warning.h"

namespace voluminar {
namespace {

std::string Joined(const std::vector<std::string>& items, const std::string& separator) {
  std::string text;
  // The separator goes in front of an item once there is text, so none trails at the end and an
  // empty list gives an empty string.
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

}  // namespace

std::string RebuildLossWarning(const TCindervale& project) {
  if (project.FDataFile.empty()) return {};
  std::vector<std::string> lost;
  // An empty warning is left out, as it would otherwise add a blank line.
  if (const std::string systemArea = SystemAreaLossWarning(project); !systemArea.empty()) lost.push_back(systemArea);
  const TCindervale::OpenedExtras& extras = project.FOpenedExtras;
  if (extras.appleHybrid)
    lost.push_back("The image's Apple partition map and HFS+ tree (for Macs) are not kept; Macs read the ISO 9660 "
                   "or Joliet tree.");
  if (extras.iso1999)
    lost.push_back("The image's ISO 9660:1999 descriptor and tree are not kept.");
  if (!extras.relocationFolders.empty())
    lost.push_back("The Rock Ridge relocation folder " + Joined(extras.relocationFolders, ", ") +
                   " is not kept; the folders moved into it stay where they belong in the tree.");
  // Names of a Joliet image's ISO tree are made anew on opening; only names read from the
  // ISO records are lost when shortened.
  if (!project.FHasJolietSvd && project.FShortenedNames.iso > 0)
    lost.push_back(std::to_string(project.FShortenedNames.iso) + " ISO 9660 names are longer than level " +
                   (project.FIsoNameLevel == kIsoLevel2 ? "2" : "1") + " allows and are shortened.");
  return Joined(lost, "\n");
}

}  // namespace voluminar
