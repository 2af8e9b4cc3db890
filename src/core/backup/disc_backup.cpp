#include "core/backup/disc_backup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "core/backup/backup_cue.h"
#include "core/drive/disc_cd_text.h"
#include "core/backup/filled_blocks.h"
#include "core/backup/read_error_policy.h"
#include "core/backup/sector_framing.h"
#include "core/drive/cd_lib.h"
#include "core/platform/interaction.h"
#include "core/writer/edc_ecc.h"
#include "core/writer/output_file.h"

namespace voluminar {

namespace {

std::string LowerExtension(const std::string& name) {
  std::string extension = std::filesystem::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

std::string WithExtension(const std::string& name, const char* extension) {
  return std::filesystem::path(name).replace_extension(extension).string();
}

bool IsDvdType(int32_t discType) { return discType >= 9 && discType <= 15; }

// Chunks gathered before they go to the file: one write of several hundred KiB goes straight
// from here to the file, without a copy through its buffer and a system call per chunk.
constexpr uint32_t kChunksPerWrite = 8;
// Reads of one block of a request that failed before the block counts as unreadable.
constexpr int kBlockAttempts = 3;
// Sectors at a track's start that show whether the drive makes its raw sectors up.
constexpr uint32_t kProbeSectors = 4;

// One run of the read loop over the disc's tracks.
class DiscReader {
 public:
  DiscReader(MmcContext& ctx, const TDeviceEntry& entry, ReadErrorPolicy& policy, uint32_t lastLba, bool dvd)
      : ctx_(ctx), quiet_{ctx.transport, silent_, ctx.pause}, entry_(entry), policy_(policy), lastLba_(lastLba),
        dvd_(dvd) {}

  void Run(OutputFile& out, BackupKind kind, const std::vector<BackupTrack>& tracks) {
    raw_ = kind == BackupKind::Raw;
    blockSize_ = raw_ ? kRawSectorSize : kUserDataSize;
    buffer_.assign(std::size_t{kChunksPerWrite} * kBackupChunkBlocks * blockSize_, 0);
    useRead10_ = dvd_ || (!tracks.empty() && LacksReadCd(tracks.front()));
    DeviceHandle handle = ctx_.transport.OpenDevice(entry_);
    if (!handle) throw BackupStopped("Can not open drive " + entry_.DevicePath);
    entry_.Handle = handle.Value();
    for (const BackupTrack& track : tracks) {
      fakesRawSectors_ = CommandFor(track) == ReadCommand::ReadCD && raw_ && !track.audio && FakesRawSectors(track);
      ReadTrack(out, track);
      FillGap(out, track);
    }
  }

 private:
  // Drives without READ CD: their data are read with READ(10) (and framed by us when raw).
  bool LacksReadCd(const BackupTrack& first) {
    if (first.audio || first.size == 0) return false;
    std::array<uint8_t, kRawSectorSize> sector{};
    if (CommandWentWell(quiet_, ReadCD(quiet_, entry_, sector, first.start, 1, kUserDataSize, 0x10))) return false;
    return CommandWentWell(quiet_, Read10(quiet_, entry_, std::span(sector).first(kUserDataSize), first.start, 1));
  }

  // Some drives answer a raw READ CD with sectors they make up around the user data (a binary
  // address, no EDC or ECC). Theirs are rebuilt; an honest drive's are kept as they come.
  bool FakesRawSectors(const BackupTrack& track) {
    std::array<uint8_t, kRawSectorSize> sector{};
    bool faked = false;
    for (uint32_t i = 0; i < std::min(track.size, kProbeSectors); ++i) {
      if (!CommandWentWell(quiet_, ReadCD(quiet_, entry_, sector, track.start + i, 1, kRawSectorSize, 0xF8))) continue;
      const RawSectorSign sign = SignOfRawSector(sector.data(), track.start + i);
      if (sign == RawSectorSign::Genuine) return false;
      faked = faked || sign == RawSectorSign::Faked;
    }
    return faked;
  }

  void ShowProgress(uint32_t lba) {
    ctx_.interaction.Progress(lastLba_ == 0 ? 0 : static_cast<int>(std::lround(100.0 * lba / lastLba_)));
  }

  void Pump() {
    ctx_.interaction.ProcessEvents();
    if (ctx_.interaction.Cancelled()) throw BackupStopped("");
  }

  void ReadTrack(OutputFile& out, const BackupTrack& track) {
    uint32_t lba = track.start;
    uint32_t left = track.size;
    std::size_t gathered = 0;
    while (left > 0) {
      ShowProgress(lba);
      const uint32_t count = std::min(left, kBackupChunkBlocks);
      uint8_t* data = buffer_.data() + gathered;
      if (!ReadBlocks(track, lba, count, data)) ReadBlockByBlock(track, lba, count, data);
      gathered += std::size_t{count} * blockSize_;
      lba += count;
      left -= count;
      if (left == 0 || buffer_.size() - gathered < std::size_t{kBackupChunkBlocks} * blockSize_) {
        out.Write(buffer_.data(), gathered);
        gathered = 0;
      }
      Pump();
    }
  }

  // One bad block fails the whole request: each block is asked for alone, so that only those
  // that still fail are counted and filled.
  void ReadBlockByBlock(const BackupTrack& track, uint32_t lba, uint32_t count, uint8_t* data) {
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* block = data + std::size_t{i} * blockSize_;
      bool read = false;
      for (int attempt = 0; attempt < kBlockAttempts && !read; ++attempt) read = ReadBlocks(track, lba + i, 1, block);
      if (read) continue;
      policy_.Failed(lba + i, CommandFor(track));
      FillBlock(track, lba + i, block);
    }
  }

  ReadCommand CommandFor(const BackupTrack& track) const {
    return useRead10_ && (!raw_ || !track.audio) ? ReadCommand::Read10 : ReadCommand::ReadCD;
  }

  // Reads count blocks at lba to data; false when the drive failed them or, raw, a sector it
  // gave does not check.
  bool ReadBlocks(const BackupTrack& track, uint32_t lba, uint32_t count, uint8_t* data) {
    const std::span<uint8_t> buffer(data, std::size_t{count} * blockSize_);
    const bool read10 = CommandFor(track) == ReadCommand::Read10;
    if (!raw_) {
      if (read10) return CommandWentWell(quiet_, Read10(quiet_, entry_, buffer, lba, static_cast<uint16_t>(count)));
      return CommandWentWell(quiet_, ReadCD(quiet_, entry_, buffer, lba, count, kUserDataSize, 0x10));
    }
    if (read10) {
      std::vector<uint8_t>& user = scratch_;
      user.resize(std::size_t{count} * kUserDataSize);
      if (!CommandWentWell(quiet_, Read10(quiet_, entry_, user, lba, static_cast<uint16_t>(count)))) return false;
      for (uint32_t i = 0; i < count; ++i)
        FrameUserData(buffer.data() + i * kRawSectorSize, lba + i, track.dataMode, user.data() + i * kUserDataSize);
      return true;
    }
    if (!CommandWentWell(quiet_, ReadCD(quiet_, entry_, buffer, lba, count, kRawSectorSize, 0xF8))) return false;
    if (track.audio) return true;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* sector = buffer.data() + i * kRawSectorSize;
      if (fakesRawSectors_)
        RebuildFakedSector(sector, lba + i, track.dataMode);
      else if (!RawSectorChecks(sector, lba + i))
        return false;
    }
    return true;
  }

  void FillBlock(const BackupTrack& track, uint32_t lba, uint8_t* block) {
    if (track.audio || !raw_)
      std::fill(block, block + blockSize_, 0);
    else
      GenerateSectors(nullptr, block, lba, 1, track.dataMode);
  }

  void FillGap(OutputFile& out, const BackupTrack& track) {
    uint32_t lba = track.start + track.size;
    if (track.end <= lba) return;
    if (track.audio || !raw_)
      out.WriteZeros(std::size_t{track.end - lba} * blockSize_);
    else
      GenerateSectors(&out, nullptr, lba, track.end - lba, track.dataMode);
  }

  MmcContext& ctx_;
  SilentInteraction silent_;
  // Reads report through the error policy, not through a box per failed command.
  MmcContext quiet_;
  TDeviceEntry entry_;
  ReadErrorPolicy& policy_;
  uint32_t lastLba_;
  bool dvd_;
  bool raw_ = false;
  bool useRead10_ = false;
  bool fakesRawSectors_ = false;
  std::size_t blockSize_ = kUserDataSize;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> scratch_;
};

struct BackupRun {
  MmcContext& ctx;
  const TDeviceEntry& entry;
  ReadErrorPolicy policy;
  uint32_t lastLba = 0;
  bool dvd = false;
  std::vector<BackupTrack> tracks;
  CdTextContent text;
};

// The image written (the .iso, or the cue sheet of a .bin); nullopt when a question was
// answered No.
std::optional<std::string> BackupIso(BackupRun& run, std::string fileName) {
  if (LowerExtension(fileName) != ".iso") {
    const std::string changed = WithExtension(fileName, ".iso");
    if (run.ctx.interaction.AskYesNo("Must change output name to '" + changed + "'. Continue?") != Answer::Yes)
      return std::nullopt;
    fileName = changed;
  }
  OutputFile iso(fileName);
  DiscReader(run.ctx, run.entry, run.policy, run.lastLba, run.dvd).Run(iso, BackupKind::Iso, run.tracks);
  iso.Publish();
  return fileName;
}

std::optional<std::string> BackupCueBin(BackupRun& run, const std::string& fileName) {
  const std::string extension = LowerExtension(fileName);
  if (extension != ".cue" && extension != ".bin" &&
      run.ctx.interaction.AskYesNo("Must change output file type to 'cue/bin'. Continue?") != Answer::Yes)
    return std::nullopt;
  const std::string binName = WithExtension(fileName, ".bin");
  // Both files are finished before either replaces anything.
  OutputFile cue(WithExtension(fileName, ".cue"));
  const std::string text = BackupCueText(std::filesystem::path(binName).filename().string(), run.tracks, run.text);
  cue.Write(text.data(), text.size());
  cue.Close();
  OutputFile bin(binName);
  DiscReader(run.ctx, run.entry, run.policy, run.lastLba, false).Run(bin, BackupKind::Raw, run.tracks);
  bin.Close();
  bin.Publish();
  cue.Publish();
  return cue.Path();
}

// The count on the label gets the filled ranges after it; a warning names the files in them.
void ReportFilledBlocks(Interaction& interaction, const ReadErrorPolicy& policy, const std::string& image) {
  constexpr std::size_t kRangesOnLabel = 5;
  if (policy.Filled().empty()) return;
  interaction.ProgressText(ErrorCountText(policy.Count()) + " Filled: LBA " +
                           LbaRangesText(policy.Filled(), kRangesOnLabel) + ".");
  interaction.Warning(FilledBlocksReport(policy.Filled(), OwnersOfBlocks(image, policy.Filled())));
}

// A DVD whose drive gives no TOC: one track, READ CAPACITY long.
std::vector<BackupTrack> WholeDisc(uint32_t lastLba) {
  BackupTrack track;
  track.number = 1;
  track.size = lastLba + 1;
  track.end = track.size;
  return {track};
}

// The tracks to copy, CDs and DVDs alike track by track; empty when a CD's cannot be read.
std::vector<BackupTrack> DiscTracks(MmcContext& ctx, const TDeviceEntry& entry, bool dvd, uint32_t lastLba) {
  SilentInteraction silent;
  MmcContext quiet{ctx.transport, silent, ctx.pause};
  const std::vector<TocTrack> listed = ReadTocTracks(quiet, entry, dvd);
  std::vector<BackupTrack> tracks = ReadBackupTracks(quiet, entry, listed, lastLba);
  if (tracks.empty() && dvd) return WholeDisc(lastLba);
  return tracks;
}

}  // namespace

BackupKind ChooseBackupKind(int32_t discType, uint8_t discFormat, const std::vector<BackupTrack>& tracks,
                            const std::string& fileName) {
  if (IsDvdType(discType)) return BackupKind::Iso;
  if (tracks.size() != 1 || discFormat == 0x10 || discFormat == 0x20) return BackupKind::Raw;
  const std::string extension = LowerExtension(fileName);
  if (tracks.front().audio || tracks.front().dataMode != 1 || extension == ".bin" || extension == ".cue")
    return BackupKind::Raw;
  return BackupKind::Iso;
}

bool BackupToFile(MmcContext& ctx, const TDeviceEntry& entry, const TDiscInfo& info, const std::string& fileName,
                  bool ignoreErrors) {
  Interaction& interaction = ctx.interaction;
  BackupRun run{ctx, entry, ReadErrorPolicy(interaction, ignoreErrors), 0, false, {}, {}};
  try {
    if (!TestUnitReady(ctx, entry)) {
      interaction.Error("Device '" + DeviceDisplayName(entry) + "' not ready.");
      throw BackupStopped("Operation aborted");
    }
    std::array<uint8_t, kDiscInformationLength> discInformation{};
    if (!ReadDiscInformation(ctx, entry, discInformation)) throw BackupStopped("Operation aborted");
    uint32_t blockLength = 0;
    if (info.Blank || !CDROMCapacity(ctx, entry, run.lastLba, blockLength) || run.lastLba < 1) {
      interaction.Error("Can not backup blank disc.");
      return false;
    }
    run.dvd = IsDvdType(info.DiscType);
    run.tracks = DiscTracks(ctx, entry, IsDvdDiscType(info.DiscType), run.lastLba);
    if (run.tracks.empty()) {
      interaction.Error("Read track information error.");
      return false;
    }
    const BackupKind kind = ChooseBackupKind(info.DiscType, discInformation[8], run.tracks, fileName);
    if (!run.dvd) {
      // Many drives do not give CD-TEXT: asked without a message.
      SilentInteraction silent;
      MmcContext quiet{ctx.transport, silent, ctx.pause};
      run.text = ReadDiscCdText(quiet, entry);
    }
    const std::optional<std::string> image =
        kind == BackupKind::Iso ? BackupIso(run, fileName) : BackupCueBin(run, fileName);
    interaction.Progress(0);
    if (image) ReportFilledBlocks(interaction, run.policy, *image);
    return image.has_value();
  } catch (const BackupStopped& stop) {
    if (stop.what()[0] != '\0') interaction.Error(stop.what());
  } catch (const std::exception& failure) {
    interaction.Error(failure.what());
  }
  interaction.Progress(0);
  return false;
}

bool TCDLib::BackupDisc(const std::string& fileName, bool ignoreErrors) {
  if (FCurrent == nullptr || !FContext) return false;
  const std::optional<DriveBusy::Token> busy = BeginLongOperation();
  if (!busy) return false;
  if (!TestUnitReady(*FContext, *FCurrent)) {
    FInteraction.Error("Device not ready.");
    return false;
  }
  TDiscInfo info;
  if (!GetDiscInfo(*FCurrent, info)) return false;
  return BackupToFile(*FContext, *FCurrent, info, fileName, ignoreErrors);
}

}  // namespace voluminar
