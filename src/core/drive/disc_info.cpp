#include "core/drive/disc_info.h"

#include <algorithm>

#include "core/drive/byte_order.h"

namespace voluminar {

const std::array<const char*, kDiscTypeCount> DiscTypeNames{
    "No Current Profile", "Non Removable Disk", "Removable Disk", "Magneto Optical Erasable", "Optical Write Once",
    "AS-MO", "CD-ROM", "CD-R", "CD-RW", "DVD-ROM", "DVD-R", "DVD-RAM", "DVD-RW", "DVD-RW Sequential Recording",
    "DVD+RW", "DVD+R", "DDCD-ROM", "DDCD-R", "DDCD-RW", "UNKNOWN"};

namespace {

constexpr int32_t kCdRom = 6, kCdR = 7, kCdRw = 8, kDvdRom = 9, kDvdPlusR = 15, kUnknown = 19;

bool IsDvdProfile(int index) { return index >= kDvdRom && index <= kDvdPlusR; }

// The drive took the command and answered it: through the pass-through a refusal still counts
// as a call that went through, so its sense bytes are looked at too.
bool Answered(const MmcContext& ctx, bool called) {
  return called && ctx.last.status == 0 && ctx.last.sense[0] == 0;
}

// Free blocks of track 1 from READ TRACK INFORMATION, when the drive has the command and its
// reply reaches bytes 16-19.
bool TrackOneFreeBlocks(MmcContext& ctx, const TDeviceEntry& entry, uint32_t& freeBlocks) {
  std::array<uint8_t, kTrackInformationLength> track{};
  if (!Answered(ctx, ReadTrackInformation(ctx, entry, 1, track))) return false;
  if (2u + ReadBigEndian16(track.data()) < 20) return false;
  freeBlocks = ReadBigEndian32(&track[16]);
  return true;
}

// Without track information: a written disc is taken as full (nothing here says where an open
// session could go on); a blank one is free up to its capacity, which drives report with READ
// CAPACITY once formatted (rewritable DVDs) and in the ATIP's last possible lead-out (CD-R/RW).
uint32_t FreeBlocksWithoutTrackInformation(MmcContext& ctx, const TDeviceEntry& entry, bool blank) {
  if (!blank) return 0;
  uint32_t lastLba = 0, blockLength = 0;
  if (CDROMCapacity(ctx, entry, lastLba, blockLength) && lastLba != 0 && lastLba != 0xFFFFFFFFu) return lastLba + 1;
  std::array<uint8_t, kAtipLength> atip{};
  if (!Answered(ctx, ReadTOC(ctx, entry, atip, 4)) || 2u + ReadBigEndian16(atip.data()) < 15) return 0;
  const uint32_t leadOut = atip[12] * 4500u + atip[13] * 75u + atip[14];
  return leadOut > 150 ? leadOut - 150 : 0;
}

}  // namespace

int32_t DvdDiscType(uint8_t bookType, bool erasable) {
  switch (bookType) {
    case 0: return erasable ? 14 : kDvdRom;
    case 1: return 11;
    case 2: return 10;
    case 3: return 12;
    case 9: return 14;
    case 10: return kDvdPlusR;
    default: return kUnknown;
  }
}

bool GetDiscInfo(MmcContext& ctx, const TDeviceEntry& entry, TDiscInfo& info) {
  const int profile = GetProfile(ctx, entry);
  if (profile == 0 || profile == -1) {
    info.DiscType = -1;
    return false;
  }
  std::array<uint8_t, kDiscInformationLength> disc{};
  if (!ReadDiscInformation(ctx, entry, disc)) return false;
  info.Blank = (disc[2] & 0x03) == 0;
  const bool erasable = (disc[2] & 0x10) != 0;

  if (IsDvdProfile(profile)) {
    std::array<uint8_t, kDvdStructureLength> structure{};
    if (!ReadDvdStructure(ctx, entry, structure)) return false;
    info.DiscType = DvdDiscType(static_cast<uint8_t>(structure[4] >> 4), erasable);
  } else {
    info.DiscType = erasable ? kCdRw : info.Blank ? kCdR : kCdRom;
  }

  uint32_t freeBlocks = 0;
  if (!TrackOneFreeBlocks(ctx, entry, freeBlocks)) freeBlocks = FreeBlocksWithoutTrackInformation(ctx, entry, info.Blank);
  info.FreeBlocks = freeBlocks;
  return true;
}

bool IsDvdDiscType(int32_t discType) { return IsDvdProfile(discType) || discType == kUnknown; }

std::vector<TocTrack> TocTracks(std::span<const uint8_t> toc, TocAddressing addressing) {
  std::vector<TocTrack> tracks;
  if (toc.size() < 4) return tracks;
  const std::size_t end = std::min<std::size_t>(toc.size(), 2u + ReadBigEndian16(toc.data()));
  auto lbaOf = [&](std::size_t at) {
    if (addressing == TocAddressing::Lba) return ReadBigEndian32(&toc[at + 4]);
    // MSF with the 150-frame offset; a drive's nonsense below it is taken as block 0.
    const uint32_t frames = toc[at + 5] * 4500u + toc[at + 6] * 75u + toc[at + 7];
    return frames >= 150 ? frames - 150 : 0u;
  };
  for (std::size_t at = 4; at + 8 <= end; at += 8) {
    const uint32_t start = lbaOf(at);
    // Whatever follows a track (the next one or the lead-out) ends it.
    if (!tracks.empty() && tracks.back().length == 0 && start > tracks.back().start)
      tracks.back().length = start - tracks.back().start;
    const uint8_t number = toc[at + 2];
    if (number == 0xAA) break;  // the lead-out ends the list, whatever the length claims
    if (number == 0 || number > 99) continue;
    tracks.push_back({number, static_cast<uint8_t>(toc[at + 1] & 0x0F), start, 0});
  }
  return tracks;
}

std::vector<TocTrack> ReadTocTracks(MmcContext& ctx, const TDeviceEntry& entry, bool dvd) {
  const TocAddressing addressing = dvd ? TocAddressing::Lba : TocAddressing::Msf;
  std::array<uint8_t, kTocLength> toc{};
  if (!Answered(ctx, ReadTOC(ctx, entry, toc, 0, addressing))) return {};
  return TocTracks(toc, addressing);
}

}  // namespace voluminar
