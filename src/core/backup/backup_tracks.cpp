#include "core/backup/backup_tracks.h"

#include <algorithm>
#include <array>

#include "core/drive/byte_order.h"
#include "core/writer/edc_ecc.h"

namespace voluminar {

namespace {

// One track as the drive describes it, before the tracks are fitted to each other and the disc.
struct ReportedTrack {
  BackupTrack track;    // number, tocStart, audio and dataMode
  uint64_t first = 0;   // its first block: the start of its pregap where the drive gives one
  uint64_t blocks = 0;  // from first on
};

ReportedTrack AskTrack(MmcContext& quiet, const TDeviceEntry& entry, const TocTrack& listed, uint64_t discEnd,
                       bool last) {
  ReportedTrack reported;
  BackupTrack& track = reported.track;
  track.number = listed.number;
  track.tocStart = listed.start;
  std::array<uint8_t, kTrackInformationLength> info{};
  if (CommandWentWell(quiet, ReadTrackInformation(quiet, entry, listed.number, info))) {
    // The track's own start and size: a pregap in front of INDEX 01 belongs to it.
    reported.first = ReadBigEndian32(&info[8]);
    reported.blocks = ReadBigEndian32(&info[24]);
    track.audio = (info[5] & 0x0C) == 0;
    track.dataMode = (info[6] & 0x0F) == 2 ? 2 : 1;
    return reported;
  }
  // The TOC knows no pregaps; the last track runs to the end READ CAPACITY reports.
  reported.first = listed.start;
  reported.blocks = last ? discEnd - listed.start : listed.length;
  track.audio = (listed.control & 0x04) == 0;
  if (!track.audio) track.dataMode = ProbeDataMode(quiet, entry, listed.start);
  return reported;
}

// Where each track's INDEX 01 and first block lie, cut to the disc and to the track before: every
// track begins after the INDEX 01 of the one before it, its pregap never reaches past its own
// INDEX 01, and a track that would begin at the disc's end ends the list.
void PlaceTracks(std::vector<ReportedTrack>& reported, uint64_t discEnd) {
  uint64_t floor = 0;
  for (std::size_t i = 0; i < reported.size(); ++i) {
    BackupTrack& track = reported[i].track;
    const uint64_t indexOne = std::clamp<uint64_t>(track.tocStart, floor, discEnd);
    if (indexOne >= discEnd) {
      reported.resize(i);
      return;
    }
    track.tocStart = static_cast<uint32_t>(indexOne);
    track.start = static_cast<uint32_t>(std::clamp<uint64_t>(reported[i].first, floor, indexOne));
    track.pregap = track.tocStart - track.start;
    floor = indexOne + 1;
  }
}

}  // namespace

bool CommandWentWell(const MmcContext& ctx, bool result) {
  return result && ctx.last.delivered && ctx.last.status == 0 && ctx.last.sense[0] == 0;
}

uint8_t ProbeDataMode(MmcContext& quiet, const TDeviceEntry& entry, uint32_t lba) {
  std::array<uint8_t, kRawSectorSize> sector{};
  if (!CommandWentWell(quiet, ReadCD(quiet, entry, sector, lba, 1, kRawSectorSize, 0xF8))) return 1;
  return sector[15] == 2 ? 2 : 1;
}

std::vector<BackupTrack> ReadBackupTracks(MmcContext& quiet, const TDeviceEntry& entry,
                                          std::span<const TocTrack> listed, uint32_t lastLba) {
  const uint64_t discEnd = uint64_t{lastLba} + 1;
  std::vector<ReportedTrack> reported;
  for (std::size_t i = 0; i < listed.size() && listed[i].start < discEnd; ++i)
    reported.push_back(AskTrack(quiet, entry, listed[i], discEnd, i + 1 == listed.size()));
  PlaceTracks(reported, discEnd);

  std::vector<BackupTrack> tracks;
  for (std::size_t i = 0; i < reported.size(); ++i) {
    BackupTrack track = reported[i].track;
    const bool last = i + 1 == reported.size();
    // Blocks the drive gives beyond the next track's first one, or beyond the disc, would put
    // blocks at the wrong place in the image; blocks it leaves out up to there are filled.
    const uint64_t end = last ? discEnd : reported[i + 1].track.start;
    const uint64_t readEnd = std::clamp<uint64_t>(reported[i].first + reported[i].blocks, track.start, end);
    track.size = static_cast<uint32_t>(readEnd - track.start);
    track.end = static_cast<uint32_t>(last ? readEnd : end);
    tracks.push_back(track);
  }
  return tracks;
}

}  // namespace voluminar
