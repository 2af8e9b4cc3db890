/*
 * Turns an opened project's boot settings into an ImageMove and runs UpdateSystemArea with it,
 * either to get the bytes a save writes or to find out beforehand what the save will drop. Both
 * uses go through the same helper, so the warning follows the rules the save applies. They differ
 * in one point: for the save the boot images have their new places, for the warning they are taken
 * to stay put. A project without a data file counts as having no system area.
 */
#include "core/boot/system_area_warning.h"

#include <algorithm>
#include <span>
#include <vector>

namespace voluminar {
namespace {

// laidOut: the boot settings hold the saved image's places; otherwise every image stays put.
ImageMove SavedImageMove(const TCindervale& project, uint64_t endSectors, bool laidOut) {
  ImageMove move{{}, project.FSourceEndSectors, laidOut ? endSectors : project.FSourceEndSectors};
  const bool bootable = project.FKind == kKindBootableData;
  const auto add = [&](const TBootSetting& source, const TBootSetting* saved) {
    // An entry without a size or a place has no sectors that a partition could refer to, so it
    // adds no move.
    if (source.ImageSize <= 0 || source.ImageLba < 0) return;
    BootImageMove image;
    image.oldSector = static_cast<uint64_t>(source.ImageLba) * kSectorsPerBlock;
    // Rounded up to whole 2048-byte blocks: a size of 2049 bytes takes 2 blocks.
    image.sectors = (static_cast<uint64_t>(source.ImageSize) + 2047) / 2048 * kSectorsPerBlock;
    image.bios = source.Platform == 0;
    // Carried needs three things: the project is still bootable data, an entry exists at the same
    // position, and that entry names no image file of its own.
    image.carried = bootable && saved != nullptr && saved->ImageFile.empty();
    image.newSector = image.carried && laidOut ? static_cast<uint64_t>(saved->ImageLba) * kSectorsPerBlock
                                               : image.oldSector;
    move.bootImages.push_back(image);
  };
  add(project.FSourceBoot, &project.FBoot);
  // Entries are paired by index; a source entry beyond the end of FMoreBoot gets null and so
  // counts as not carried.
  for (std::size_t i = 0; i < project.FSourceMoreBoot.size(); ++i)
    add(project.FSourceMoreBoot[i], i < project.FMoreBoot.size() ? &project.FMoreBoot[i] : nullptr);
  return move;
}

SystemAreaUpdate Update(const TCindervale& project, uint64_t endSectors, bool laidOut) {
  // An empty area passes as all zeros, so the result has nothing lost and keptNothing stays false.
  if (project.FDataFile.empty()) return UpdateSystemArea({}, {}, false);
  return UpdateSystemArea(project.FSystemAreaBytes, SavedImageMove(project, endSectors, laidOut),
                          project.FOpenedExtras.appleHybrid);
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
  return text;
}

}  // namespace

uint64_t SystemAreaTailBlocks(const TCindervale& project) {
  return project.FDataFile.empty() ? 0 : SystemAreaTailBlocks(project.FSystemAreaBytes);
}

SystemAreaUpdate SystemAreaForSave(const TCindervale& project, uint64_t endSectors) {
  return Update(project, endSectors, true);
}

std::string SystemAreaLossWarning(const TCindervale& project) {
  if (project.FSystemArea.empty() || project.FDataFile.empty()) return {};
  if (project.FSystemArea == "data")
    return "The image's system area (its first 16 blocks, which hold data) is not kept; the saved image has "
           "zeros there.";
  // The 0 is not used: with laidOut false the source's own end is taken as the new end.
  const SystemAreaUpdate update = Update(project, 0, false);
  if (update.keptNothing)
    return "The image's system area (MBR/GPT for USB boot) is not kept; the saved image boots from CD/DVD only." +
           (update.lost.empty() ? std::string() : " Cause: " + Joined(update.lost) + ".");
  if (update.lost.empty()) return {};
  return "Parts of the image's system area (MBR/GPT for USB boot) cannot be brought up to date for the new layout "
         "and are left out: " + Joined(update.lost) + ".";
}

bool SaveLosesSystemArea(const TCindervale& project) {
  if (project.FDataFile.empty()) return false;
  // The Apple map needs its own test, as clearing it adds nothing to the update's lost list.
  return project.FOpenedExtras.appleHybrid || !SystemAreaLossWarning(project).empty();
}

}  // namespace voluminar
