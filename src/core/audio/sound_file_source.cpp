/*
 * Turns a sound file into 16-bit stereo CD bytes on demand. Read empties pending_ and calls
 * Convert when it runs dry; Convert gets a piece from ReadMixed, sends it through the resampler if
 * there is one, and Emit makes bytes of the result. remaining_ starts at the announced frame count
 * and falls as frames are converted or replaced by silence, so a surplus is cut and a shortfall
 * filled.
 */
#include "core/audio/sound_file_source.h"

#include <algorithm>
#include <cstring>

#include "core/audio/audio_source_error.h"

namespace voluminar {
namespace {

constexpr double kCdRate = 44100;
constexpr std::size_t kCdFrameBytes = 4;
// Floats read from the file at a time, whatever its channel count: a few hundred kilobytes
// for each of the two tracks converted at once.
constexpr std::size_t kPieceSamples = 1 << 16;

// Stereo gives 65,536 / 2 = 32,768 frames; at least one frame is read however many channels there
// are.
std::size_t PieceFrames(int channels) { return std::max<std::size_t>(1, kPieceSamples / static_cast<std::size_t>(channels)); }

}  // namespace

// mix_, writer_ and remaining_ are all built from file_, so it must stay declared before them.
SoundFileSource::SoundFileSource(const std::string& fileName)
    : fileName_(fileName),
      file_(fileName),
      mix_(file_.ChannelMap()),
      writer_(file_.WiderThan16Bits() || mix_.Blends() || file_.Rate() != static_cast<int>(kCdRate)),
      remaining_(file_.CdFrames()) {
  const std::size_t frames = PieceFrames(file_.Channels());
  input_.resize(frames * static_cast<std::size_t>(file_.Channels()));
  stereo_.resize(frames * 2);
  if (file_.Rate() == static_cast<int>(kCdRate)) return;
  // High quality, linear phase, one thread: libsoxr's defaults.
  soxr_error_t error = nullptr;
  resampler_.reset(soxr_create(file_.Rate(), kCdRate, 2, &error, nullptr, nullptr, nullptr));
  if (!resampler_ || error)
    throw AudioSourceError("'" + fileName + "' could not be resampled: " + (error ? error : "no resampler"));
  // 32,768 frames at 48,000 Hz make 30,105, plus 4096 to spare.
  const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) * kCdRate / file_.Rate()) + 4096;
  resampled_.resize(outFrames * 2);
}

SoundFileSource::~SoundFileSource() = default;

std::size_t SoundFileSource::ReadMixed() {
  const std::size_t got = file_.Read(input_.data(), stereo_.size() / 2);
  mix_.Mix(input_.data(), got, stereo_.data());
  return got;
}

void SoundFileSource::Emit(const float* stereo, std::size_t frames) {
  // Overwrites pending_, so it may run only once Read has given out everything in it.
  frames = static_cast<std::size_t>(std::min<uint64_t>(frames, remaining_));
  pending_.resize(frames * kCdFrameBytes);
  pendingAt_ = 0;
  writer_.Write(stereo, frames * 2, pending_.data());
  remaining_ -= frames;
}

bool SoundFileSource::Convert() {
  if (remaining_ == 0) return false;
  if (!resampler_) {
    const std::size_t got = ReadMixed();
    if (got == 0) return false;
    Emit(stereo_.data(), got);
    return true;
  }
  // The resampler may take a piece over several calls; refilling stereo_ sooner would lose the
  // frames it hasn't taken.
  if (stereoAt_ == stereoFrames_ && !fileEnded_) {
    stereoFrames_ = ReadMixed();
    stereoAt_ = 0;
    fileEnded_ = stereoFrames_ == 0;
  }
  // With no input left, libsoxr gives out what its filter still holds.
  std::size_t used = 0;
  std::size_t made = 0;
  const soxr_error_t error =
      fileEnded_ ? soxr_process(resampler_.get(), nullptr, 0, nullptr, resampled_.data(), resampled_.size() / 2, &made)
                 : soxr_process(resampler_.get(), stereo_.data() + 2 * stereoAt_, stereoFrames_ - stereoAt_, &used,
                                resampled_.data(), resampled_.size() / 2, &made);
  if (error) throw AudioSourceError("'" + fileName_ + "' could not be resampled: " + error);
  stereoAt_ += used;
  // Before the end, zero frames only mean that the filter wants more input: Emit leaves pending_
  // empty and Read calls again.
  if (fileEnded_ && made == 0) return false;
  Emit(resampled_.data(), made);
  return true;
}

std::size_t SoundFileSource::Read(uint8_t* buffer, std::size_t size) {
  // Whole frames only: a size of 10 becomes 8.
  size -= size % kCdFrameBytes;
  std::size_t filled = 0;
  while (filled < size) {
    if (pendingAt_ < pending_.size()) {
      const std::size_t take = std::min(size - filled, pending_.size() - pendingAt_);
      std::memcpy(buffer + filled, pending_.data() + pendingAt_, take);
      pendingAt_ += take;
      filled += take;
    } else if (!Convert()) {
      break;
    }
  }
  // A file that gives fewer frames than its header promised ends in silence.
  const auto silence = static_cast<std::size_t>(std::min<uint64_t>(size - filled, remaining_ * kCdFrameBytes));
  std::memset(buffer + filled, 0, silence);
  remaining_ -= silence / kCdFrameBytes;
  return filled + silence;
}

}  // namespace voluminar
