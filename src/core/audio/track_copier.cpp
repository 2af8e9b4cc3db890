/*
 * Copies audio sectors from open descriptors into the output image at its current position. A
 * WAV's samples go through a step loop and are then padded to a whole sector; an image track takes
 * the same loop when its sectors are bare, or a memory buffer when more data follow each one. Both
 * helpers return the output bytes they got, and the callers compare that with what the track
 * promised to choose between zeros and an exception. Progress is counted in output bytes, padding
 * included.
 */
#include "core/audio/track_copier.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "core/audio/audio_source_error.h"
#include "core/audio/save_progress.h"
#include "core/platform/file_io.h"
#include "core/writer/output_file.h"

namespace voluminar {
namespace {

constexpr uint64_t kSectorBytes = 2352;
// Copies end on these boundaries of the output, so the kernel's copies start on whole pages;
// between two of them the progress is shown and a cancel is seen.
constexpr uint64_t kCopyStep = 8 << 20;

void PadToSector(OutputFile& bin, uint64_t written, SaveProgress& progress) {
  // The outer remainder turns a full sector into none: 5000 bytes leave 296 over and need 2056,
  // while 4704 bytes would give 2352 and so an extra silent sector.
  const uint64_t rest = (kSectorBytes - written % kSectorBytes) % kSectorBytes;
  bin.WriteZeros(static_cast<std::size_t>(rest));
  progress.Add(rest);
}

// Copies size bytes from offset on in steps; returns the bytes copied, fewer only when the
// file ends.
uint64_t CopyInSteps(OutputFile& bin, int fd, uint64_t offset, uint64_t size, const std::string& name,
                     SaveProgress& progress) {
  uint64_t copied = 0;
  while (copied < size) {
    // From an output position of 3 MiB the first step is 5 MiB, the next ones 8 MiB. The step is
    // at least one byte, so the loop moves on.
    const uint64_t step = std::min(size - copied, kCopyStep - bin.Position() % kCopyStep);
    const uint64_t got = bin.CopyFrom(fd, offset + copied, step, name);
    copied += got;
    progress.Add(got);
    progress.Show();
    if (got < step) break;
  }
  return copied;
}

uint64_t FileSize(int fd, const std::string& name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw std::system_error(errno, std::generic_category(), name);
  return static_cast<uint64_t>(st.st_size);
}

[[noreturn]] void EndsEarly(const ImageTrackSource& track, uint64_t missing) {
  throw std::runtime_error("'" + track.fileName + "' ends " + std::to_string(missing) + " bytes before the end of track " +
                           std::to_string(track.trackNumber) +
                           ", so the track cannot be copied whole: the file is damaged or was cut short since the image was opened.");
}

// Sectors with sub-channel data after their 2352 bytes: each one through memory.
uint64_t CopySectorStarts(OutputFile& bin, const ImageTrackSource& track, SaveProgress& progress) {
  constexpr uint64_t kBatch = 64;
  const auto buffer = std::make_unique<uint8_t[]>(kBatch * track.sectorBytes);
  uint64_t copied = 0;  // bytes of the output
  for (uint64_t sector = 0; sector < track.sectors; sector += kBatch) {
    const uint64_t count = std::min(kBatch, track.sectors - sector);
    const std::size_t want = static_cast<std::size_t>(count * track.sectorBytes);
    const std::size_t got = ReadAt(track.fd, track.firstByte + sector * track.sectorBytes, buffer.get(), want, track.fileName);
    for (std::size_t at = 0; at < got; at += track.sectorBytes) {
      // A file ending inside a sector leaves a shorter last piece; only bytes really read may be
      // written, as the rest of the buffer is stale.
      const std::size_t take = std::min<std::size_t>(kSectorBytes, got - at);
      bin.Write(buffer.get() + at, take);
      copied += take;
    }
    // Counts the whole batch even when the read fell short, so CopyImageTrack adds missing bytes
    // to the progress only for bare sectors.
    progress.Add(count * kSectorBytes);
    progress.Show();
    if (got < want) break;
  }
  return copied;
}

}  // namespace

void CopyWaveData(OutputFile& bin, const WaveTrackSource& wave, SaveProgress& progress) {
  const uint64_t copied = CopyInSteps(bin, wave.fd, wave.dataOffset, wave.dataSize, wave.fileName, progress);
  if (copied < wave.dataSize)
    throw AudioSourceError("'" + wave.fileName + "' ends " + std::to_string(wave.dataSize - copied) +
                           " bytes before the end of its samples: it was changed since it was added. Add it again.");
  PadToSector(bin, copied, progress);
}

void CopyImageTrack(OutputFile& bin, const ImageTrackSource& track, SaveProgress& progress) {
  if (track.sectorBytes < kSectorBytes)
    throw std::runtime_error("Track " + std::to_string(track.trackNumber) + " of '" + track.fileName + "' has sectors of " +
                             std::to_string(track.sectorBytes) + " bytes; an audio sector has 2352.");
  const uint64_t want = track.sectors * kSectorBytes;
  const uint64_t copied = track.sectorBytes == kSectorBytes
                              ? CopyInSteps(bin, track.fd, track.firstByte, want, track.fileName, progress)
                              : CopySectorStarts(bin, track, progress);
  if (copied == want) return;
  // Only a file that ends inside the last sector is taken, that sector filled with silence.
  const uint64_t missing = want - copied;
  // The place in the file just after the last byte used. With 2448-byte sectors from byte 0 and
  // 4804 bytes copied, that is 2 * 2448 + 100 = 4996. A larger file did not end there, so silence
  // must not stand in for data it still holds.
  const uint64_t readEnd = track.firstByte + (copied / kSectorBytes) * track.sectorBytes + copied % kSectorBytes;
  if (missing >= kSectorBytes || FileSize(track.fd, track.fileName) > readEnd) EndsEarly(track, missing);
  bin.WriteZeros(static_cast<std::size_t>(missing));
  if (track.sectorBytes == kSectorBytes) progress.Add(missing);
}

}  // namespace voluminar
