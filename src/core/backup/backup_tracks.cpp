#include "core/backup/backup_tracks.h"

#include <algorithm>
#include <array>

#include "core/drive/byte_order.h"
#include "core/drive/disc_info.h"
#include "core/writer/edc_ecc.h"

namespace voluminar {

bool CommandWentWell(const MmcContext& ctx, bool result) {
  return result && ctx.last.delivered && ctx.last.status == 0 && ctx.last.sense[0] == 0;
}

uint8_t ProbeDataMode(MmcContext& quiet, const TDeviceEntry& entry, uint32_t lba) {
  std::array<uint8_t, kRawSectorSize> sector{};
  if (!CommandWentWell(quiet, ReadCD(quiet, entry, sector, lba, 1, kRawSectorSize, 0xF8))) return 1;
  return sector[15] == 2 ? 2 : 1;
}

std::vector<BackupTrack> ReadBackupTracks(MmcContext& quiet, const TDeviceEntry& entry, std::span<const uint8_t> toc,
                                          uint32_t lastLba) {
  const uint64_t discEnd = uint64_t{lastLba} + 1;
  std::vector<BackupTrack> tracks;
  const std::vector<TocTrack> listed = TocTracks(toc);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const TocTrack& t = listed[i];
    if (t.start >= discEnd) break;
    BackupTrack track;
    track.number = t.number;
    track.tocStart = t.start;
    track.start = t.start;
    track.audio = (t.control & 0x04) == 0;
    const uint64_t next = i + 1 < listed.size() ? std::min<uint64_t>(listed[i + 1].start, discEnd) : discEnd;
    uint64_t size = t.length;
    std::array<uint8_t, kTrackInformationLength> info{};
    if (CommandWentWell(quiet, ReadTrackInformation(quiet, entry, t.number, info))) {
      track.start = ReadBigEndian32(&info[8]);
      size = ReadBigEndian32(&info[24]);
      track.audio = (info[5] & 0x0C) == 0;
      track.dataMode = (info[6] & 0x0F) == 2 ? 2 : 1;
    } else {
      // The last track runs to the end READ CAPACITY reports.
      if (i + 1 == listed.size()) size = discEnd - t.start;
      if (!track.audio) track.dataMode = ProbeDataMode(quiet, entry, t.start);
    }
    // A track read from before the previous one's end, or sizes past the next track, would put
    // blocks at the wrong place in the image.
    const uint64_t previousEnd = tracks.empty() ? 0 : tracks.back().end;
    const uint64_t limit = std::max(next, previousEnd);
    const uint64_t start = std::clamp<uint64_t>(track.start, previousEnd, limit);
    track.start = static_cast<uint32_t>(start);
    track.size = static_cast<uint32_t>(std::min<uint64_t>(size, limit - start));
    track.end = static_cast<uint32_t>(i + 1 < listed.size() ? limit : start + track.size);
    tracks.push_back(track);
  }
  return tracks;
}

}  // namespace voluminar
