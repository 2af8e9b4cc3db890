/*
 * Builds the MMC cue sheet of a session and burns the session Disc-At-Once. WriteAtOnce loads the
 * sheet, plans the tracks' addresses, checks the disc, sets the write parameters and sends the cue
 * sheet, in that order, before the first block goes out. Then it writes the CD-TEXT lead-in if
 * there are texts, and each track's silence, file gap and data at rising addresses without holes.
 * The current address passes by reference through the writing methods, so each one goes on where
 * the last stopped.
 */
#include "core/burn/burn_dao.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "core/burn/burn_image.h"
#include "core/burn/burn_log_line.h"
#include "core/burn/burn_messages.h"
#include "core/burn/drive_ready_wait.h"
#include "core/drive/byte_order.h"
#include "core/drive/sense_text.h"
#include "core/platform/file_io.h"
#include "core/platform/interaction.h"

namespace voluminar {

namespace burn {

namespace {

constexpr uint8_t kLeadInDataForm = 0x01;      // the drive makes the lead-in alone
constexpr uint8_t kLeadInTextDataForm = 0x41;  // with the R-W sub-channel from the host
constexpr uint8_t kLeadOutAudio = 0x01;
constexpr uint8_t kLeadOutData = 0x14;

// Tens go in the high four bits, units in the low four: 12 becomes 0x12. Holds for values up to
// 99.
uint8_t Bcd(uint32_t value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

// The low four bits are ADR 1 (a position entry); control bit 4 in the high four marks a data
// track.
uint8_t ControlAdr(BurnMode mode) { return mode == BurnMode::Audio ? 0x01 : 0x41; }

void PutEntry(std::vector<uint8_t>& sheet, uint8_t controlAdr, uint8_t track, uint8_t index, uint8_t form, int32_t lba) {
  // Disc time runs 150 frames ahead of the block address, so -150 is 00:00:00 and block 16 is 166
  // frames, 00:02:16. An lba below -150 would wrap in the unsigned cast. The three time bytes are
  // plain binary, unlike the track number, which the caller passes in BCD.
  const auto frames = static_cast<uint32_t>(lba + 150);
  sheet.insert(sheet.end(), {controlAdr, track, index, form, 0, static_cast<uint8_t>(frames / 4500),
                             static_cast<uint8_t>(frames / 75 % 60), static_cast<uint8_t>(frames % 75)});
}

}  // namespace

uint8_t DaoDataForm(BurnMode mode) {
  switch (mode) {
    case BurnMode::Audio: return 0x00;
    case BurnMode::Mode1_2048:
    case BurnMode::Mode1_2352: return 0x10;
    case BurnMode::Mode2_2336:
    case BurnMode::Mode2_2352: return 0x30;
  }
  return 0x00;
}

// Asks the WriteLayout that the burn itself uses, so the size matches the blocks SendBlocks sends;
// only the mode is filled in.
uint32_t DaoBlockBytes(BurnMode mode) {
  TMyTrack track;
  track.Mode = mode;
  return WriteLayout(track).bytesWritten;
}

// Walks the tracks with a running address that grows by each gap and length. The session must hold
// at least one track, as the first and last ones set the lead-in's and lead-out's entries.
std::vector<uint8_t> DaoCueSheet(const DaoSession& session, bool withText) {
  std::vector<uint8_t> sheet;
  const BurnMode first = session.tracks.front().mode;
  PutEntry(sheet, ControlAdr(first), 0, 0, withText ? kLeadInTextDataForm : kLeadInDataForm, -150);
  // LoadDaoCue fits the first gap to 150 blocks, so starting at -150 puts the first track's INDEX
  // 01 at block 0. If that track has 1000 sectors and the second a gap of 150, the second gets
  // INDEX 00 at 1000 and INDEX 01 at 1150.
  int32_t lba = -static_cast<int32_t>(kFirstTrackGap);
  for (std::size_t i = 0; i < session.tracks.size(); ++i) {
    const DaoTrack& track = session.tracks[i];
    const uint8_t number = Bcd(static_cast<uint32_t>(i + 1));
    if (track.Gap() != 0) PutEntry(sheet, ControlAdr(track.mode), number, 0x00, DaoDataForm(track.mode), lba);
    lba += static_cast<int32_t>(track.Gap());
    PutEntry(sheet, ControlAdr(track.mode), number, 0x01, DaoDataForm(track.mode), lba);
    lba += static_cast<int32_t>(track.length);
  }
  const BurnMode last = session.tracks.back().mode;
  // lba is now the block after the last track's last sector, which is where the lead-out begins.
  PutEntry(sheet, ControlAdr(last), 0xAA, 0x01, last == BurnMode::Audio ? kLeadOutAudio : kLeadOutData, lba);
  // The lead-in's own entry starts at 00:00:00 of the lead-in, not of the program area.
  std::fill(sheet.begin() + 5, sheet.begin() + 8, uint8_t{0});
  return sheet;
}

}  // namespace burn

using burn::DaoSession;
using burn::DaoTrack;

namespace {

constexpr uint32_t kBlocksPerWrite = 20;
constexpr uint32_t kLeadInBlocksPerWrite = 64;

// A call counts as answered only if it was made, reached the drive, and came back with good status
// and no sense data; ctx.last must still be that call's result.
bool DriveAnswered(const MmcContext& ctx, bool called) {
  return called && ctx.last.delivered && ctx.last.status == 0 && ctx.last.sense[0] == 0;
}

// The first block of the lead-in, from the ATIP's start time (minutes 90 and on count back
// from the program area).
std::optional<int32_t> LeadInStart(MmcContext& ctx, const TDeviceEntry& entry) {
  std::array<uint8_t, kAtipLength> atip{};
  // The length field does not count its own two bytes, so 10 means that the start time in bytes 8
  // to 10 is there.
  if (!DriveAnswered(ctx, ReadTOC(ctx, entry, atip, 4)) || ReadBigEndian16(atip.data()) < 10) return std::nullopt;
  const int32_t frames = (atip[8] * 60 + atip[9]) * 75 + atip[10];
  if (atip[8] < 90 || atip[9] >= 60 || atip[10] >= 75) return std::nullopt;
  // 450150 is 100 minutes of frames (450000) plus the 150 frames between disc time and block
  // address. A start of 97:26:00 is 438450 frames and gives block -11700.
  return frames - 450150;
}

// Throws with errno and the file's name instead of showing a box; WriteAtOnce does not catch it,
// so it passes on to the caller.
int OpenForReading(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), name);
  return fd;
}

}  // namespace

bool Burner::WriteAtOnce(const std::string& fileName, bool testWrite) {
  Interaction& interaction = ctx_.interaction;
  tracks_.clear();
  written_.clear();
  std::string extension = std::filesystem::path(fileName).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".cue") {
    interaction.Error(burn::DaoNeedsCueSheetMessage(fileName));
    return false;
  }
  DaoSession session;
  if (!burn::LoadDaoCue(fileName, session, interaction)) return false;
  // Packed before the drive is asked for anything, so texts that do not fit stop the burn early.
  std::vector<CdTextPack> packs;
  try {
    packs = MakeCdTextPacks(session.text);
  } catch (const CdTextTooLong& tooLong) {
    interaction.Error("Can not burn '" + fileName + "' with CD-TEXT: " + tooLong.what() + ".");
    return false;
  }

  // The burner's own record of the tracks, for the track list and the verify.
  uint64_t total = 0;
  int32_t lba = -static_cast<int32_t>(burn::kFirstTrackGap);
  for (const DaoTrack& track : session.tracks) {
    burn::TMyTrack record;
    record.Mode = track.mode;
    record.Length = track.length;
    record.DataFile = track.dataFile;
    record.FileOffset = track.fileOffset;
    // Capped to the record's 16 bits; the blocks written come from the session's own gap fields,
    // not from here.
    record.AudioPause = static_cast<uint16_t>(std::min<uint32_t>(track.Gap(), UINT16_MAX));
    tracks_.push_back(record);
    lba += static_cast<int32_t>(track.Gap());
    // The gap has been added already, so the recorded start is INDEX 01.
    written_.push_back({record, static_cast<uint32_t>(lba), track.fileOffset});
    lba += static_cast<int32_t>(track.length);
    total += track.Gap() + track.length;
  }
  // Takes the plan out and leaves written_ empty, so that a burn that stops early records no
  // written tracks.
  const std::vector<WrittenTrack> planned = std::exchange(written_, {});
  // After the loop lba is the end of the last track, counted from block 0; the first track's 150
  // gap blocks lie below zero and are not in it.
  if (!CheckDisc(static_cast<uint32_t>(lba))) return false;
  if (onDvd_) {
    interaction.Error(burn::DaoOnDvdMessage(entry_.DevicePath));
    return false;
  }

  // The drive gets one set of write parameters for the session, taken from the first track; the
  // other tracks' forms reach it through the cue sheet.
  const burn::TrackWriteLayout firstLayout = burn::WriteLayout(tracks_.front());
  WriteParameterChoice parameters;
  parameters.writeType = 2;
  parameters.dataBlockType = firstLayout.dataBlockType;
  parameters.trackMode = firstLayout.trackMode;
  parameters.sessionFormat = firstLayout.sessionFormat;
  parameters.testWrite = testWrite;
  parameters.inLastSession = true;
  if (!DriveAnswered(ctx_, SetWriteParameters(ctx_, entry_, parameters))) {
    interaction.Error(burn::DaoRefusedMessage(entry_.DevicePath, FailureCause(ctx_.last)));
    return false;
  }
  std::optional<int32_t> leadIn;
  // The lead-in's start is needed only when the host sends the text. Without packs leadIn stays
  // empty and the drive makes the lead-in alone, as the sheet's first entry then says.
  if (!packs.empty() && !(leadIn = LeadInStart(ctx_, entry_))) {
    interaction.Error(burn::CannotReadAtipMessage(entry_.DevicePath));
    return false;
  }
  const std::vector<uint8_t> sheet = burn::DaoCueSheet(session, !packs.empty());
  if (!SendCueSheet(ctx_, entry_, sheet)) {
    interaction.Error(burn::CueSheetRefusedMessage(entry_.DevicePath, FailureCause(ctx_.last)));
    return false;
  }

  int32_t at = 0;
  uint64_t done = 0;
  {
    // The writing handle lives only in this block, so it is gone before the cache is synchronised
    // through entry_.
    DeviceHandle handle = OpenForWriting();
    if (!handle) return false;
    TDeviceEntry device = entry_;
    device.Handle = handle.Value();
    if (leadIn) {
      at = *leadIn;
      if (!WriteLeadInText(device, packs, at)) return false;
    }
    at = -static_cast<int32_t>(burn::kFirstTrackGap);
    for (std::size_t i = 0; i < session.tracks.size(); ++i) {
      const DaoTrack& track = session.tracks[i];
      const burn::TrackWriteLayout layout = burn::WriteLayout(tracks_[i]);
      const FileDescriptor file(OpenForReading(track.dataFile));
      // The file's gap lies directly in front of INDEX 01: 150 gap sectors of 2352 bytes start
      // 352800 bytes before fileOffset.
      const uint64_t gapOffset = track.fileOffset - uint64_t{track.gapInFile} * layout.bytesRead;
      // Silence, file gap, data: the order must match the cue sheet, where INDEX 00 covers both
      // kinds of gap and INDEX 01 follows them. A count of 0 sends nothing.
      if (!SendBlocks(device, -1, track.dataFile, 0, track.gapSilence, layout, at, done, total) ||
          !SendBlocks(device, file.Get(), track.dataFile, gapOffset, track.gapInFile, layout, at, done, total) ||
          !SendBlocks(device, file.Get(), track.dataFile, track.fileOffset, track.length, layout, at, done, total))
        return false;
    }
  }
  // The drive writes the lead-out and closes the session once its cache is out.
  if (!SyncCache(ctx_, entry_, true, 0, 0)) return false;
  burn::WaitUntilDriveReady(ctx_, entry_);
  if (!testWrite) burn::LogLine(log_, LogKind::Information, burn::kLeadInAndLeadOut);
  written_ = planned;
  return true;
}

// Four packs a block, the whole set again and again until the program area.
bool Burner::WriteLeadInText(const TDeviceEntry& device, const std::vector<CdTextPack>& packs, int32_t& lba) {
  const int32_t end = -static_cast<int32_t>(burn::kFirstTrackGap);
  std::vector<uint8_t> blocks(std::size_t{kLeadInBlocksPerWrite} * kSubchannelBytes);
  std::size_t next = 0;
  // Ends exactly at -150, where the first track's gap begins. From -11700 that is 11550 blocks:
  // 180 writes of 64 and a last one of 30.
  while (lba < end) {
    const auto count = static_cast<uint16_t>(std::min<int32_t>(end - lba, kLeadInBlocksPerWrite));
    for (uint32_t b = 0; b < count; ++b) {
      std::array<CdTextPack, kCdTextPacksPerBlock> four;
      // next runs on across blocks and writes, so the set repeats without a break: with 6 packs
      // the first block holds 0 to 3, the second 4, 5, 0, 1. packs must not be empty; WriteAtOnce
      // calls this only when there are some.
      for (CdTextPack& pack : four) pack = packs[next++ % packs.size()];
      const auto symbols = SubchannelOfPacks(four);
      std::copy(symbols.begin(), symbols.end(), blocks.begin() + static_cast<std::ptrdiff_t>(b * kSubchannelBytes));
    }
    ctx_.interaction.ProcessEvents();
    if (ctx_.interaction.Cancelled()) {
      burn::LogLine(log_, LogKind::Error, burn::kBurningCancelled);
      return false;
    }
    // The negative address goes out as its 32-bit two's complement: -150 is sent as 0xFFFFFF6A.
    if (!Write10(ctx_, device, std::span(blocks.data(), std::size_t{count} * kSubchannelBytes),
                 static_cast<uint32_t>(lba), count, kSubchannelBytes))
      return false;
    lba += count;
  }
  return true;
}

// count blocks from the file at offset, or silence (zeros) when fd is -1.
bool Burner::SendBlocks(const TDeviceEntry& device, int fd, const std::string& dataFile, uint64_t offset,
                        uint32_t count, const burn::TrackWriteLayout& layout, int32_t& lba, uint64_t& done,
                        uint64_t total) {
  std::vector<uint8_t> read(std::size_t{kBlocksPerWrite} * layout.bytesRead);
  // Starts as zeros and is filled only from a file, so with fd -1 each write sends silence.
  std::vector<uint8_t> sent(std::size_t{kBlocksPerWrite} * layout.bytesWritten);
  int shown = -1;
  for (uint32_t left = count; left > 0;) {
    // The last write takes what is left: a gap of 150 blocks goes out as seven writes of 20 and
    // one of 10.
    const auto n = static_cast<uint16_t>(std::min(left, kBlocksPerWrite));
    if (fd >= 0) {
      const std::size_t want = std::size_t{n} * layout.bytesRead;
      const std::size_t got = ReadAt(fd, offset, read.data(), want, dataFile);
      // The end of the image pads its last sector with zeros.
      std::fill(read.begin() + static_cast<std::ptrdiff_t>(got), read.begin() + static_cast<std::ptrdiff_t>(want), uint8_t{0});
      // Picks the part the drive wants out of each sector read: bytesWritten bytes from
      // userDataOffset on, packed without the bytes around them.
      for (uint32_t i = 0; i < n; ++i)
        std::memcpy(sent.data() + std::size_t{i} * layout.bytesWritten,
                    read.data() + std::size_t{i} * layout.bytesRead + layout.userDataOffset, layout.bytesWritten);
      offset += want;
    }
    ctx_.interaction.ProcessEvents();
    if (ctx_.interaction.Cancelled()) {
      burn::LogLine(log_, LogKind::Error, burn::kBurningCancelled);
      return false;
    }
    if (!Write10(ctx_, device, std::span(sent.data(), std::size_t{n} * layout.bytesWritten), static_cast<uint32_t>(lba), n,
                 layout.bytesWritten))
      return false;
    lba += n;
    left -= n;
    done += n;
    // done and total cover the gaps and data of the whole session, so the bar runs on from track
    // to track. With 3000 blocks in total, 30 done shows 1 percent.
    const int percent = total == 0 ? 100 : static_cast<int>(std::min<uint64_t>(100, done * 100 / total));
    if (percent != shown) bar_.SetPosition(percent);
    shown = percent;
  }
  return true;
}

}  // namespace voluminar
