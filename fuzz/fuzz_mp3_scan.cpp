// Files added as MP3 tracks come from anywhere: the frame search must end, over any bytes, in
// one of its results with a frame that decodes, never outside a buffer or in an overflow; the
// place the decoder starts from lies in the file and is found exactly when the scan finds
// frames; and every 32-bit header decodes to a frame of a length the standards allow, or to none.
//
// Seeds in corpus/mp3_scan/, made by lame from sox's "-n synth 0.05 sine 440":
//   cbr.mp3        -b 128, 44.1 kHz stereo (MPEG-1 layer III with its info frame)
//   low_rate.mp3   -b 32 from 22,050 Hz mono (MPEG-2 layer III)
//   tagged.mp3     -b 64 --id3v2-only --tt with a title: an ID3v2 tag before the frames
//   marked.dat     a file that starts with the "MP3DATA" mark

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/audio/mp3_scan.h"
#include "core/platform/file_io.h"
#include "fuzz_support.h"

namespace {

void CheckFrame(const voluminar::TMp3Info& info) {
  // The longest frame: MPEG-2 layer II at 160 kbit/s and 8 kHz, padded.
  if (info.FrameLength == 0 || info.FrameLength > 2881) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const voluminar::fuzz::FuzzFolder folder;
  // A new file each time: truncating the old one makes the file system write it out on close.
  std::remove((folder.Path() + "in.mp3").c_str());
  const std::string mp3 = folder.Write("in.mp3", data, size);

  voluminar::TMp3Info info;
  const int result = voluminar::ScanMp3(mp3, info);
  if (result < voluminar::kMp3Unreadable || result > voluminar::kMp3PlsPlaylist) std::abort();
  if (result == voluminar::kMp3Frames) {
    if (!voluminar::IsValidFrame(info)) std::abort();
    CheckFrame(info);
  }

  if (result != voluminar::kMp3DataFile && result != voluminar::kMp3Unreadable) {
    const voluminar::FileDescriptor file(open(mp3.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) std::abort();
    const voluminar::Mp3Start start = voluminar::FindMp3Start(file.Get(), mp3);
    if (start.afterTags > size || (start.firstFrame && *start.firstFrame >= size)) std::abort();
    if (start.firstFrame.has_value() != (result == voluminar::kMp3Frames)) std::abort();
  }

  for (std::size_t i = 0; i + 4 <= size && i < 64; ++i) {
    const uint32_t header = (uint32_t{data[i]} << 24) | (uint32_t{data[i + 1]} << 16) |
                            (uint32_t{data[i + 2]} << 8) | data[i + 3];
    voluminar::TMp3Info frame;
    frame.FileSize = static_cast<uint32_t>(size);
    if (voluminar::DecodeFrameHeader(header, frame)) CheckFrame(frame);
  }
  return 0;
}
