// The burner reads cue sheets from anywhere: whatever the bytes, reading one must end in tracks
// that add up to the total it reports or in a refusal, never outside a buffer, in an overflow
// or in a leak.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/burn/burn_cue.h"
#include "core/platform/interaction.h"
#include "fuzz_support.h"

namespace {

// Raw sectors alternating Form 1 and Form 2 every ten, so the sub-mode byte decides.
std::string RawSectors(int count) {
  std::string bytes(static_cast<std::size_t>(count) * 2352, '\0');
  for (int i = 0; i < count; ++i) bytes[static_cast<std::size_t>(i) * 2352 + 18] = (i / 10) % 2 ? 0x20 : 0x08;
  return bytes;
}

// The data files the seed sheets name: real sectors, a sparse disc-sized file, an empty one and
// a name with a blank.
struct BurnCueFolder : voluminar::fuzz::FuzzFolder {
  BurnCueFolder() {
    const std::string sectors = RawSectors(40);
    Write("x.bin", reinterpret_cast<const uint8_t*>(sectors.data()), sectors.size());
    Sized("big.bin", 360000ull * 2352);
    Sized("My Disc.bin", 100 * 2048 + 1);
    Sized("empty.bin", 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const BurnCueFolder folder;
  const std::string cue = folder.Write("in.cue", data, size);

  voluminar::SilentInteraction silent;
  std::vector<voluminar::burn::TMyTrack> tracks;
  uint32_t total = 0;
  if (voluminar::burn::LoadBurnCue(cue, tracks, total, silent)) {
    uint64_t sum = 0;
    for (const auto& track : tracks) {
      // Every track read has sectors to write and a way to write them.
      if (track.Length == 0) std::abort();
      voluminar::burn::WriteLayout(track);
      sum += track.Length;
    }
    if (tracks.empty() || sum != total) std::abort();
  }

  return 0;
}
