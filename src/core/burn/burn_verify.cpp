// The read-back after a burn. Data tracks are read as the drive gives their user data:
// READ(10) where it is 2048 bytes a block (Mode 1, Mode 2 on a DVD), which every drive has;
// whole 2352-byte sectors through READ CD where it is not (Mode 2 written formless), since
// drives differ in what they count as the user data of those; audio through READ CD.

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <span>
#include <system_error>
#include <vector>

#include "core/burn/burn_image.h"
#include "core/burn/burn_log_line.h"
#include "core/burn/burn_messages.h"
#include "core/platform/file_io.h"
#include "core/platform/interaction.h"

namespace voluminar {

using burn::BurnMode;

namespace {

constexpr uint32_t kSectorsPerRead = 20;
constexpr uint32_t kRawBlock = 2352;
constexpr uint8_t kReadCdUserData = 0x10;
constexpr uint8_t kReadCdWholeSector = 0xF8;

// How the blocks of one track come back from the drive and where, in each, the bytes the
// burn wrote lie.
struct ReadBack {
  bool read10 = false;
  uint32_t blockSize = kRawBlock;
  uint8_t readCdFlags = kReadCdUserData;
  uint32_t writtenAt = 0;
};

ReadBack ReadBackOf(const burn::TMyTrack& track, const burn::TrackWriteLayout& layout) {
  if (track.Mode == BurnMode::Audio) return {};
  if (layout.bytesWritten == 2048) return {true, 2048, 0, 0};
  // The 2336 bytes of formless Mode 2 follow the header.
  return {false, kRawBlock, kReadCdWholeSector, 16};
}

class TrackVerifier {
 public:
  TrackVerifier(MmcContext& quiet, const TDeviceEntry& device, bool onDvd, BurnLog* log)
      : quiet_(quiet), device_(device), onDvd_(onDvd), log_(log) {}

  // False after the log line naming the first block that differs or cannot be read.
  bool Check(const WrittenTrack& written, std::size_t trackNumber, const std::function<bool(uint32_t)>& between) {
    const std::string& imageName = written.track.DataFile;
    const FileDescriptor image(::open(imageName.c_str(), O_RDONLY | O_CLOEXEC));
    if (image.Get() < 0) throw std::system_error(errno, std::generic_category(), imageName);
    const burn::TrackWriteLayout layout = burn::WriteLayout(written.track, onDvd_);
    const ReadBack back = ReadBackOf(written.track, layout);
    image_buffer_.resize(std::size_t{kSectorsPerRead} * layout.bytesRead);
    disc_buffer_.resize(std::size_t{kSectorsPerRead} * back.blockSize);
    uint64_t at = written.fileOffset;
    for (uint32_t done = 0; done < written.track.Length;) {
      if (!between(done)) return false;
      const uint32_t count = std::min(written.track.Length - done, kSectorsPerRead);
      const uint32_t lba = written.startLba + done;
      std::fill(image_buffer_.begin(), image_buffer_.end(), uint8_t{0});
      ReadAt(image.Get(), at, image_buffer_.data(), std::size_t{count} * layout.bytesRead, imageName);
      at += std::size_t{count} * layout.bytesRead;
      if (!Read(back, lba, count)) {
        // Which block failed: the first the drive will not give alone.
        for (uint32_t i = 0; i < count; ++i)
          if (!Read(back, lba + i, 1)) return Fail(burn::VerifyUnreadableMessage(lba + i, trackNumber));
      }
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* fromImage = image_buffer_.data() + std::size_t{i} * layout.bytesRead + layout.userDataOffset;
        const uint8_t* fromDisc = disc_buffer_.data() + std::size_t{i} * back.blockSize + back.writtenAt;
        if (std::memcmp(fromImage, fromDisc, layout.bytesWritten) != 0)
          return Fail(burn::VerifyDiffersMessage(lba + i, trackNumber));
      }
      done += count;
    }
    return true;
  }

 private:
  bool Read(const ReadBack& back, uint32_t lba, uint32_t count) {
    const std::span<uint8_t> into(disc_buffer_.data(), std::size_t{count} * back.blockSize);
    if (back.read10) return Read10(quiet_, device_, into, lba, static_cast<uint16_t>(count));
    return ReadCD(quiet_, device_, into, lba, count, back.blockSize, back.readCdFlags);
  }

  bool Fail(const std::string& text) {
    burn::LogLine(log_, LogKind::Error, text);
    return false;
  }

  MmcContext& quiet_;
  const TDeviceEntry& device_;
  bool onDvd_;
  BurnLog* log_;
  std::vector<uint8_t> image_buffer_;
  std::vector<uint8_t> disc_buffer_;
};

}  // namespace

bool Burner::Verify() {
  Interaction& interaction = ctx_.interaction;
  burn::LogLine(log_, LogKind::Information, burn::kVerifying);
  try {
    DeviceHandle handle = ctx_.transport.OpenDevice(entry_);
    if (!handle) {
      interaction.Error(burn::CannotOpenDriveMessage(entry_.DevicePath));
      return false;
    }
    TDeviceEntry device = entry_;
    device.Handle = handle.Value();
    // A block that will not read is told in the log line, not in a box per command.
    SilentInteraction silent;
    MmcContext quiet{ctx_.transport, silent, ctx_.pause};
    TrackVerifier verifier(quiet, device, onDvd_, log_);

    uint64_t total = 0;
    for (const WrittenTrack& written : written_) total += written.track.Length;
    uint64_t before = 0;
    int shown = -1;
    bool cancelled = false;
    for (std::size_t i = 0; i < written_.size(); ++i) {
      const auto between = [&](uint32_t done) {
        const int percent = total == 0 ? 100 : static_cast<int>(std::llround(100.0 * static_cast<double>(before + done) / static_cast<double>(total)));
        if (percent != shown) bar_.SetPosition(percent);
        shown = percent;
        interaction.ProcessEvents();
        cancelled = interaction.Cancelled();
        return !cancelled;
      };
      if (!verifier.Check(written_[i], i + 1, between)) {
        if (cancelled) burn::LogLine(log_, LogKind::Error, burn::kVerifyCancelled);
        return false;
      }
      before += written_[i].track.Length;
    }
    burn::LogLine(log_, LogKind::Information, burn::kVerifyPassed);
    return true;
  } catch (const std::exception& failure) {
    interaction.Error(failure.what());
    return false;
  }
}

}  // namespace voluminar
