/*
 * Builds Medium descriptions: blank ones from a type and capacity, pressed ones from a disc image
 * or a cue sheet. For a pressed medium the file extension picks AddCueTracks or AddIsoTrack, which
 * fill in the tracks; type, status and capacity are then derived from these. The result goes
 * through FormatMedium and ParseMedium before it is returned. Input that cannot become a disc ends
 * in a std::runtime_error.
 */
#include "core/drive/medium_create.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/drive/emulated_disc.h"
#include "core/model/dir_rec.h"
#include "core/reader/cue_sheet.h"

namespace voluminar {
namespace {

constexpr uint32_t kLargestCdBlocks = 360000;  // 80 minutes; larger images are DVDs
constexpr uint32_t kFirstSessionGap = 11400;
constexpr uint32_t kLaterSessionGap = 6900;

bool EndsWithCue(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // std::tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".cue";
}

// How the medium file names a data file: relative when it lies in the medium file's folder.
std::string DataFileName(const std::string& mediumFile, const std::string& dataFile) {
  namespace fs = std::filesystem;
  // Both paths are made absolute and normalised as text, so /d/sub/../a.bin counts as lying in /d
  // and is stored as a.bin. Symbolic links are not resolved.
  const fs::path data = fs::absolute(dataFile).lexically_normal();
  const fs::path folder = fs::absolute(mediumFile).lexically_normal().parent_path();
  if (data.parent_path() == folder) return data.filename().string();
  return data.string();
}

void AddIsoTrack(Medium& medium, const std::string& mediumFile, const std::string& image) {
  const std::uintmax_t size = std::filesystem::file_size(image);
  // Rounds up, so a trailing partial sector still gets a block: 2049 bytes give (2049 + 2047) /
  // 2048 = 2.
  const std::uintmax_t blocks = (size + 2047) / 2048;
  if (blocks == 0) throw std::runtime_error(image + " is empty");
  // Must come before the length is narrowed to 32 bits below, where a huge size would wrap.
  if (blocks > kMaxMediumBlocks) throw std::runtime_error(image + " is larger than any disc");
  MediumTrack track;
  track.length = static_cast<uint32_t>(blocks);
  track.dataFile = DataFileName(mediumFile, image);
  track.sectorSize = 2048;
  medium.tracks.push_back(track);
}

void AddCueTracks(Medium& medium, const std::string& mediumFile, const std::string& sheet) {
  std::vector<std::unique_ptr<TMyTrack>> tracks;
  ReadCueSheet(sheet, tracks);
  if (tracks.empty()) throw std::runtime_error(sheet + " holds no track");
  if (tracks.size() > kMaxMediumTracks) throw std::runtime_error(sheet + " holds more than 99 tracks");
  // The next free block address. It is 64 bits wide so that adding a gap, a pregap and a length
  // cannot wrap before the limit check that ends each round.
  uint64_t next = 0;
  uint32_t session = 1;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const TMyTrack& from = *tracks[i];
    MediumTrack track;
    track.number = static_cast<uint32_t>(i + 1);
    const uint32_t wanted = std::max<uint32_t>(from.Session, 1);
    // Sessions only move forward: a track naming a lower session than the current one stays in the
    // current one.
    if (i != 0 && wanted > session) {
      // The gap depends on the session being left, so session is updated afterwards. With session
      // 1 ending at block 20000 and a pregap of 150, the next track starts at 20000 + 11400 + 150
      // = 31550.
      next += session == 1 ? kFirstSessionGap : kLaterSessionGap;
      session = wanted;
    }
    track.session = i == 0 ? 1 : session;
    switch (from.Mode) {
      case kModeAudio: track.mode = SectorMode::Audio; break;
      case kModeMode1_2048:
      case kModeMode1_2352: track.mode = SectorMode::Mode1; break;
      default: track.mode = SectorMode::Mode2; break;
    }
    if (from.SectorBytes != 2048 && from.SectorBytes != 2336 && from.SectorBytes != 2352)
      throw std::runtime_error(sheet + ": track " + std::to_string(i + 1) + " has sectors of " +
                               std::to_string(from.SectorBytes) + " bytes, which a disc does not");
    track.sectorSize = from.SectorBytes;
    // Track 1's gap lies before block 0, in the lead-in: a disc has no address for it.
    track.pregap = i == 0 ? 0 : static_cast<uint32_t>(std::max(from.Pregap, 0));
    // The pregap is counted before start is taken, so start is the first block after it.
    next += track.pregap;
    track.start = static_cast<uint32_t>(next);
    track.length = static_cast<uint32_t>(std::max(from.Length, 0));
    track.dataFile = DataFileName(mediumFile, from.DataFile);
    track.offset = from.FileOffset;
    next += track.length;
    // The 32-bit start and length above may already be cut short here, but the throw keeps such a
    // track out of the medium.
    if (next > kMaxMediumBlocks) throw std::runtime_error(sheet + " is larger than any disc");
    medium.tracks.push_back(track);
  }
}

}  // namespace

uint32_t DefaultCapacity(MediumType type) {
  switch (type) {
    case MediumType::CdR:
    case MediumType::CdRw:
    case MediumType::CdRom: return CdCapacityForMinutes(80);
    case MediumType::DvdMinusR: return 2298496;
    case MediumType::DvdPlusR:
    case MediumType::DvdPlusRw:
    case MediumType::DvdRom: return 2295104;
    case MediumType::None: return 0;
  }
  return 0;
}

Medium MakeBlankMedium(MediumType type, uint32_t capacity) {
  Medium medium;
  medium.type = type;
  // Type None gets capacity 0 whatever was asked; for the other types 0 asks for the default.
  medium.capacity = type == MediumType::None ? 0 : capacity != 0 ? capacity : DefaultCapacity(type);
  return medium;
}

Medium MakePressedMedium(const std::string& mediumFile, const std::string& image, std::optional<MediumType> type) {
  Medium medium;
  if (EndsWithCue(image)) {
    if (type && *type != MediumType::CdRom) throw std::runtime_error("a cue sheet makes a CD-ROM");
    AddCueTracks(medium, mediumFile, image);
    medium.type = MediumType::CdRom;
  } else {
    AddIsoTrack(medium, mediumFile, image);
    if (type && !IsPressed(*type)) throw std::runtime_error("an image makes a CD-ROM or a DVD-ROM");
    // A type the caller gave wins over the size. Otherwise an image of exactly 360000 blocks is
    // still a CD-ROM and 360001 makes a DVD-ROM.
    medium.type = type ? *type : medium.tracks.front().length > kLargestCdBlocks ? MediumType::DvdRom : MediumType::CdRom;
  }
  medium.status = DiscStatus::Complete;
  // Tracks are in ascending session order, so the last one's session number stands for the
  // sessions closed.
  medium.closedSessions = medium.tracks.back().session;
  medium.capacity = medium.tracks.back().End();
  // Checked as a medium file read back would be.
  return ParseMedium(FormatMedium(medium));
}

}  // namespace voluminar
