#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

#include "core/burn/burn_cue.h"
#include "core/burn/burn_image.h"
#include "core/burn/burn_log_line.h"
#include "core/burn/burn_messages.h"
#include "core/burn/drive_ready_wait.h"
#include "core/drive/byte_order.h"
#include "core/drive/disc_info.h"
#include "core/platform/file_io.h"
#include "core/platform/interaction.h"

namespace voluminar {

using burn::BurnMode;
using burn::TMyTrack;

namespace {

constexpr uint32_t kSectorsPerWrite = 20;
constexpr std::size_t kReadSpanBytes = std::size_t{1} << 20;
constexpr std::array<uint8_t, 12> kSyncPattern{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};

std::string LowerExtension(const std::string& name) {
  std::string extension = std::filesystem::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// ASPI leaves the sense bytes alone, so they say nothing there unless the drive filled them.
bool DriveAnswered(const MmcContext& ctx, bool called) {
  return called && ctx.last.delivered && ctx.last.status == 0 && ctx.last.sense[0] == 0;
}

// Sectors of `bytes` bytes an image of fileSize bytes fills, the last one padded; so many
// that no disc holds them when they do not fit the count.
uint32_t SectorsOf(uint64_t fileSize, uint64_t bytes) {
  const uint64_t sectors = fileSize / bytes + (fileSize % bytes != 0 ? 1 : 0);
  return static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX));
}

// A descriptor for FileDescriptor to own.
int OpenForReading(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), name);
  return fd;
}

// The mode of a .bin image without a sheet: raw sectors when it starts with a sync pattern,
// Mode 2 ones when the header's mode byte says so; user data otherwise.
BurnMode BinMode(const std::string& fileName) {
  constexpr std::size_t kModeByte = 15;
  std::array<uint8_t, kModeByte + 1> start{};
  const FileDescriptor file(OpenForReading(fileName));
  const std::size_t got = ReadAt(file.Get(), 0, start.data(), start.size(), fileName);
  if (got < kSyncPattern.size() || !std::equal(kSyncPattern.begin(), kSyncPattern.end(), start.begin()))
    return BurnMode::Mode1_2048;
  return got == start.size() && start[kModeByte] == 2 ? BurnMode::Mode2_2352 : BurnMode::Mode1_2352;
}

const char* BinModeQuestion(BurnMode mode) {
  switch (mode) {
    case BurnMode::Mode1_2352: return burn::kRawBinQuestion;
    case BurnMode::Mode2_2352: return burn::kRawMode2BinQuestion;
    default: return burn::kPlainBinQuestion;
  }
}

// The mode a .bin image is written in, as the person confirmed it. Nothing when the answer
// was No.
std::optional<BurnMode> ConfirmBinMode(const std::string& fileName, Interaction& interaction) {
  const BurnMode mode = BinMode(fileName);
  if (interaction.AskYesNo(BinModeQuestion(mode)) != Answer::Yes) return std::nullopt;
  return mode;
}

}  // namespace

Burner::Burner(MmcContext& ctx, const TDeviceEntry& entry, std::vector<TMyTrack>& trackList, BurnLog* log, Gauge& bar)
    : ctx_(ctx), entry_(entry), tracks_(trackList), log_(log), bar_(bar) {}

DeviceHandle Burner::OpenForWriting() {
  DeviceHandle handle = ctx_.transport.OpenDevice(entry_);
  if (!handle) {
    ctx_.interaction.Error(burn::CannotOpenDriveMessage(entry_.DevicePath));
    return handle;
  }
  writingBegan_ = true;
  return handle;
}

bool Burner::BurnImage(const std::string& fileName, const BurnOptions& options) {
  Interaction& interaction = ctx_.interaction;
  if (!TestUnitReady(ctx_, entry_)) {
    interaction.Error(burn::kDeviceNotReady);
    return false;
  }
  Lock_Unlock(ctx_, entry_, true);
  writingBegan_ = false;
  bool done = false;
  try {
    done = options.discAtOnce ? WriteAtOnce(fileName, options.testWrite) : WriteImageFile(fileName, options.testWrite);
    // A test write recorded nothing to compare.
    if (done && options.verify && !options.testWrite) done = Verify();
  } catch (const std::exception& failure) {
    interaction.Error(failure.what());
    done = false;
  }
  LetTrayGo(options.eject);
  return done;
}

void Burner::LetTrayGo(bool eject) {
  // A burn refused before its first write leaves the drive as it found it: ready, and the tray
  // where it was, so that the next try does not meet an open tray.
  if (writingBegan_) burn::WaitUntilDriveReady(ctx_, entry_);
  // Let go on every way out, whatever the wait ended with.
  Lock_Unlock(ctx_, entry_, false);
  bar_.SetPosition(0);
  if (eject && writingBegan_) Load_Unload(ctx_, entry_, false);
}

bool Burner::WriteImageFile(const std::string& fileName, bool testWrite) {
  Interaction& interaction = ctx_.interaction;
  try {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) return false;
    tracks_.clear();
    written_.clear();
    const std::string extension = LowerExtension(fileName);

    if (extension == ".iso" || extension == ".bin") {
      BurnMode mode = BurnMode::Mode1_2048;
      if (extension == ".bin") {
        const std::optional<BurnMode> confirmed = ConfirmBinMode(fileName, interaction);
        if (!confirmed) return false;
        mode = *confirmed;
      }
      const uint64_t size = std::filesystem::file_size(fileName);
      const uint32_t sectors = SectorsOf(size, burn::BytesPerSector(mode));
      if (!CheckDisc(sectors)) return false;
      TMyTrack track;
      track.Session = 1;
      track.Mode = mode;
      track.Length = sectors;
      track.DataFile = fileName;
      tracks_.push_back(track);
      return WriteTrack(fileName, 0, 0, sectors, testWrite);
    }

    if (extension != ".cue") return false;
    return WriteCueSheet(fileName, testWrite);
  } catch (const std::exception& failure) {
    interaction.Error(failure.what());
    return false;
  }
}

// The tracks of a cue sheet, each from its own file and byte, one disc check for them all.
bool Burner::WriteCueSheet(const std::string& fileName, bool testWrite) {
  Interaction& interaction = ctx_.interaction;
  uint32_t totalSectors = 0;
  if (!burn::LoadBurnCue(fileName, tracks_, totalSectors, interaction)) return false;
  if (std::any_of(tracks_.begin(), tracks_.end(), [](const TMyTrack& track) { return track.Session > 1; })) {
    interaction.Error(burn::kMultiSession);
    return false;
  }
  if (!CheckDisc(totalSectors)) return false;
  for (std::size_t i = 0; i < tracks_.size(); ++i)
    if (!WriteTrack(tracks_[i].DataFile, i, tracks_[i].FileOffset, totalSectors, testWrite)) return false;
  return true;
}

bool Burner::CheckDisc(uint32_t sectors) {
  TDiscInfo info;
  if (!GetDiscInfo(ctx_, entry_, info)) {
    // A drive that names no profile has said nothing yet; the other failures spoke for themselves.
    if (info.DiscType == -1) ctx_.interaction.Error(burn::kCannotReadDiscInformation);
    return false;
  }
  if (!info.Blank) {
    ctx_.interaction.Error(burn::kDiscNotEmpty);
    return false;
  }
  onDvd_ = info.DiscType >= 9 && info.DiscType <= 18;
  if (onDvd_ && !CheckDvdTracks()) return false;
  if (sectors >= info.FreeBlocks) {
    ctx_.interaction.Error(burn::kInsufficientSpace);
    return false;
  }
  return true;
}

bool Burner::CheckDvdTracks() {
  for (const TMyTrack& track : tracks_)
    if (track.Mode == BurnMode::Audio || track.Mode == BurnMode::Mode2_2336) {
      ctx_.interaction.Error(burn::kDvdTrackKinds);
      return false;
    }
  return true;
}

bool Burner::WriteTrack(const std::string& dataFile, std::size_t trackIndex, uint64_t offset, uint32_t totalSectors,
                        bool testWrite) {
  Interaction& interaction = ctx_.interaction;
  if (trackIndex >= tracks_.size()) return false;
  const TMyTrack track = tracks_[trackIndex];
  const auto trackNumber = static_cast<uint16_t>(trackIndex + 1);
  const bool inLastSession = tracks_.back().Session == track.Session;
  const bool lastOfSession = trackIndex + 1 == tracks_.size() || tracks_[trackIndex + 1].Session != track.Session;
  const burn::TrackWriteLayout layout = burn::WriteLayout(track, onDvd_);

  const FileDescriptor file(OpenForReading(dataFile));
  WriteParameterChoice parameters;
  parameters.writeType = 1;
  parameters.dataBlockType = layout.dataBlockType;
  parameters.trackMode = layout.trackMode;
  parameters.sessionFormat = layout.sessionFormat;
  parameters.testWrite = testWrite;
  parameters.audioPauseLength = layout.audioPause;
  parameters.inLastSession = inLastSession;
  if (!SetWriteParameters(ctx_, entry_, parameters)) return false;

  // The drive says where the track goes: after a track-at-once track it leaves run-out
  // blocks, in front of an audio track a pregap, as it sees fit. Its next writable address
  // where it gives one, else the track's start.
  std::array<uint8_t, kTrackInformationLength> information{};
  // The call reports only a command that never reached the drive; a refusal is said here.
  const bool answered = DriveAnswered(ctx_, ReadTrackInformation(ctx_, entry_, trackNumber, information));
  const std::size_t stated = 2u + ReadBigEndian16(information.data());
  if (!answered || stated < 12) {
    interaction.Error(burn::kCannotReadTrackInformation);
    return false;
  }
  const bool nextWritableGiven = stated >= 16 && (information[7] & 0x01) != 0;
  const uint32_t startLba = ReadBigEndian32(&information[nextWritableGiven ? 12 : 8]);
  uint32_t nextLba = startLba;

  // Sectors of the image already on the disc before this track, for the gauge.
  uint64_t sectorsBefore = 0;
  for (const WrittenTrack& done : written_) sectorsBefore += done.track.Length;

  const bool extract = layout.bytesRead != layout.bytesWritten;
  // The image is read a span of whole writes at a time: a read per write costs more in
  // system calls than the bytes it moves.
  const std::size_t chunkBytes = std::size_t{kSectorsPerWrite} * layout.bytesRead;
  const uint32_t spanSectors = kSectorsPerWrite * static_cast<uint32_t>(std::max<std::size_t>(1, kReadSpanBytes / chunkBytes));
  std::vector<uint8_t> readBuffer(std::size_t{spanSectors} * layout.bytesRead);
  std::vector<uint8_t> writeBuffer(extract ? std::size_t{kSectorsPerWrite} * layout.bytesWritten : 0);
  std::size_t spanHeld = 0;  // bytes of readBuffer filled from the image
  std::size_t spanUsed = 0;  // of them, already sent to the drive
  uint16_t lastCount = 0;
  bool cancelled = false;
  {
    DeviceHandle handle = OpenForWriting();
    if (!handle) return false;
    TDeviceEntry device = entry_;
    device.Handle = handle.Value();
    uint64_t at = offset;
    int shown = -1;
    for (uint32_t left = track.Length; left > 0;) {
      interaction.ProcessEvents();
      if (interaction.Cancelled()) {
        burn::LogLine(log_, LogKind::Error, burn::kBurningCancelled);
        cancelled = true;
        break;
      }
      const auto count = static_cast<uint16_t>(std::min(left, kSectorsPerWrite));
      if (spanUsed == spanHeld) {
        spanHeld = std::size_t{std::min(left, spanSectors)} * layout.bytesRead;
        spanUsed = 0;
        const std::size_t got = ReadAt(file.Get(), at, readBuffer.data(), spanHeld, dataFile);
        // The end of the image pads its last sector with zeros.
        std::fill(readBuffer.begin() + static_cast<std::ptrdiff_t>(got),
                  readBuffer.begin() + static_cast<std::ptrdiff_t>(spanHeld), uint8_t{0});
        at += spanHeld;
      }
      const uint8_t* chunk = readBuffer.data() + spanUsed;
      spanUsed += std::size_t{count} * layout.bytesRead;
      const uint8_t* data = chunk;
      if (extract) {
        for (uint32_t i = 0; i < count; ++i)
          std::memcpy(writeBuffer.data() + std::size_t{i} * layout.bytesWritten,
                      chunk + std::size_t{i} * layout.bytesRead + layout.userDataOffset, layout.bytesWritten);
        data = writeBuffer.data();
      }
      if (!Write10(ctx_, device, std::span(data, std::size_t{count} * layout.bytesWritten), nextLba, count,
                   layout.bytesWritten))
        return false;
      nextLba += count;
      left -= count;
      lastCount = count;
      const uint64_t done = sectorsBefore + (track.Length - left);
      const int percent =
          totalSectors == 0 ? 100 : static_cast<int>(std::min<uint64_t>(100, std::llround(100.0 * static_cast<double>(done) / totalSectors)));
      if (percent != shown) bar_.SetPosition(percent);
      shown = percent;
    }
  }
  if (!SyncCache(ctx_, entry_, true, nextLba, lastCount)) return false;
  if (cancelled) return false;
  written_.push_back({track, startLba, offset});
  written_.back().track.DataFile = dataFile;

  // A test write closes its tracks and session too: the drive places a track only after the
  // last one is closed, and the session's close ends its simulation, the disc still blank.
  burn::WaitUntilDriveReady(ctx_, entry_);
  if (!CloseSession(ctx_, entry_, false, trackNumber)) return false;
  if (lastOfSession) {
    if (!testWrite) burn::LogLine(log_, LogKind::Information, burn::kLeadInAndLeadOut);
    if (!CloseSession(ctx_, entry_, true, 1)) return false;
  }
  return true;
}

}  // namespace voluminar
