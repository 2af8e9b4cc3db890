#include "core/burn/burn_cue.h"
#include "core/burn/burn_dao.h"
#include "core/burn/burn_messages.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/model/dir_rec.h"
#include "core/platform/interaction.h"
#include "core/reader/cue_sheet.h"

namespace voluminar::burn {

namespace {

BurnMode BurnModeOf(const voluminar::TMyTrack& read) {
  switch (read.Mode) {
    case kModeAudio: return BurnMode::Audio;
    case kModeMode1_2048: return BurnMode::Mode1_2048;
    case kModeMode1_2352: return BurnMode::Mode1_2352;
    case kModeMode2_2336: return BurnMode::Mode2_2336;
    case kModeMode2_2352: return BurnMode::Mode2_2352;
    default: throw std::invalid_argument("track mode " + std::to_string(read.Mode) + " is not one a disc is written in");
  }
}

// The sheet's own gap when it gives one (INDEX 00 in the same file, PREGAP), else the usual.
uint16_t AudioPauseOf(const voluminar::TMyTrack& read) {
  const int64_t gap = int64_t{std::max(read.Pregap, 0)} + std::max(read.PregapNotInFile, 0);
  if (gap == 0) return kDefaultAudioPause;
  // The write parameters hold 16 bits; no disc has a gap of 14 minutes.
  return static_cast<uint16_t>(std::min<int64_t>(gap, std::numeric_limits<uint16_t>::max()));
}

// Whether the gap in front of an audio track, as its file holds it, is anything but digital
// silence (a hidden track, applause running on): a pause the drive writes would lose it.
uint64_t GapBytes(const voluminar::TMyTrack& read) {
  const uint64_t sectorBytes = read.SectorBytes != 0 ? read.SectorBytes : 2352;
  return uint64_t{static_cast<uint32_t>(std::max(read.Pregap, 0))} * sectorBytes;
}

bool GapHoldsSound(const voluminar::TMyTrack& read) {
  const uint64_t gapBytes = GapBytes(read);
  if (gapBytes == 0) return false;
  if (read.FileOffset < gapBytes) return false;
  std::ifstream in(read.DataFile, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(read.FileOffset - gapBytes));
  std::array<char, 64 * 1024> buffer;
  for (uint64_t left = gapBytes; left > 0 && in;) {
    const auto wanted = static_cast<std::streamsize>(std::min<uint64_t>(left, buffer.size()));
    in.read(buffer.data(), wanted);
    const auto got = in.gcount();
    if (std::any_of(buffer.data(), buffer.data() + got, [](char c) { return c != 0; })) return true;
    left -= static_cast<uint64_t>(got);
  }
  return false;
}

TMyTrack BurnTrackOf(const voluminar::TMyTrack& read) {
  TMyTrack track;
  track.Session = read.Session;
  track.Mode = BurnModeOf(read);
  track.StartMinute = read.StartMinute;
  track.StartSecond = read.StartSecond;
  track.StartFrame = read.StartFrame;
  track.Length = static_cast<uint32_t>(std::max(read.Length, 0));
  track.DataFile = read.DataFile;
  track.FileOffset = read.FileOffset;
  if (track.Mode != BurnMode::Audio) return track;
  if (GapHoldsSound(read)) {
    // Its sound is burned as the track's first sectors: every byte of the image reaches the disc.
    track.FileOffset -= GapBytes(read);
    track.Length += static_cast<uint32_t>(read.Pregap);
  } else {
    track.AudioPause = AudioPauseOf(read);
  }
  return track;
}

// The box for a sheet that is not burned: what the reader says, and in which sheet.
std::string RefusalText(const CueSheetError& error, const std::string& cueFile) {
  const std::string message =
      error.MissingFile().empty() ? error.Message() : "File '" + error.MissingFile() + "' does not exist.";
  return message + "\r" + cueFile + (error.Where().empty() ? "" : ": " + error.Where());
}

// read's result; a sheet that is refused or cannot be read is told, naming the sheet, and
// gives false.
template <typename Read>
bool ReadTellingRefusals(const std::string& cueFile, Interaction& interaction, Read read) {
  try {
    return read();
  } catch (const CueSheetError& error) {
    interaction.Error(RefusalText(error, cueFile));
  } catch (const std::exception& error) {
    // A sheet or data file that cannot be read.
    interaction.Error(error.what());
  }
  return false;
}

}  // namespace

bool LoadBurnCue(const std::string& cueFile, std::vector<TMyTrack>& tracks, uint32_t& totalSectors,
                 Interaction& interaction) {
  tracks.clear();
  totalSectors = 0;
  return ReadTellingRefusals(cueFile, interaction, [&] {
    std::vector<std::unique_ptr<voluminar::TMyTrack>> read;
    ReadCueSheet(cueFile, read);
    uint64_t total = 0;
    std::vector<TMyTrack> burned;
    for (const auto& track : read) {
      burned.push_back(BurnTrackOf(*track));
      total += burned.back().Length;
    }
    // No disc holds 2^32 sectors; sparse files can claim it.
    if (total > std::numeric_limits<uint32_t>::max())
      throw CueSheetError("Operation aborted", "its tracks hold more sectors than any disc");
    tracks = std::move(burned);
    totalSectors = static_cast<uint32_t>(total);
    return true;
  });
}

namespace {

DaoTrack DaoTrackOf(const voluminar::TMyTrack& read) {
  DaoTrack track;
  track.mode = BurnModeOf(read);
  track.dataFile = read.DataFile;
  track.fileOffset = read.FileOffset;
  track.length = static_cast<uint32_t>(std::max(read.Length, 0));
  track.gapInFile = static_cast<uint32_t>(std::max(read.Pregap, 0));
  track.gapSilence = static_cast<uint32_t>(std::max(read.PregapNotInFile, 0));
  return track;
}

// Fits the first track's gap to the blocks in front of it on every disc.
void FitFirstGap(DaoTrack& first, const std::string& cueFile) {
  if (first.Gap() > kFirstTrackGap)
    throw CueSheetError("Operation aborted", "track 01's gap is " + std::to_string(first.Gap()) +
                                                 " sectors; Disc-At-Once puts " + std::to_string(kFirstTrackGap) +
                                                 " in front of the first track (" + cueFile + ")");
  first.gapSilence = kFirstTrackGap - first.gapInFile;
}

}  // namespace

bool LoadDaoCue(const std::string& cueFile, DaoSession& session, Interaction& interaction) {
  session = {};
  return ReadTellingRefusals(cueFile, interaction, [&] {
    std::vector<std::unique_ptr<voluminar::TMyTrack>> read;
    CueAlbumTexts album;
    ReadCueSheet(cueFile, read, &album);
    session.text.album = {album.title, album.performer};
    uint64_t total = kFirstTrackGap;
    for (const auto& track : read) {
      if (track->Session > 1) {
        interaction.Error(kMultiSession);
        return false;
      }
      session.tracks.push_back(DaoTrackOf(*track));
      session.text.tracks.push_back({track->Title, track->Performer});
      total += session.tracks.back().Gap() + session.tracks.back().length;
    }
    FitFirstGap(session.tracks.front(), cueFile);
    if (total > std::numeric_limits<int32_t>::max())
      throw CueSheetError("Operation aborted", "its tracks hold more sectors than any disc");
    return true;
  });
}

}  // namespace voluminar::burn
