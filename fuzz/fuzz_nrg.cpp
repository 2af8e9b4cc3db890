// NRG files come from anywhere: whatever their footer and chunk table say, reading one must end
// in a track list or a refusal, and opening it in a tree, an audio image or a refusal, never
// outside a buffer, in an overflow or in a leak.
//
// Seeds in corpus/nrg/, written by the fixture writer of tests/core/reader/nrg_image_test.cpp
// around a.iso (genisoimage -quiet -no-pad -o a.iso src, src holding a.txt):
//   dao_v2.nrg      disc-at-once, version 2: a.iso as MODE1/2048, then 4 audio sectors
//   dao_v1_raw.nrg  disc-at-once, version 1: a.iso as MODE1/2352 sectors
//   tao_v1.nrg      track-at-once, version 1: a.iso as MODE1/2048
//   audio_v2.nrg    disc-at-once, version 2: two audio tracks of 3 and 2 sectors, two sessions

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "core/model/cindervale.h"
#include "core/platform/interaction.h"
#include "core/reader/image_sectors.h"
#include "core/reader/nrg_image.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const voluminar::fuzz::FuzzFolder folder;
  const std::string nrg = folder.Write("in.nrg", data, size);

  // The table on its own, with every track's list entry and geometry.
  try {
    voluminar::ImageSectors file(nrg, {});
    if (const auto layout = voluminar::ReadNrgLayout(file)) {
      voluminar::NrgTrackList(*layout);
      for (const voluminar::NrgTrack& track : layout->tracks) {
        voluminar::ImageSectors sectors(nrg, voluminar::NrgTrackGeometry(track));
        uint8_t block[2048];
        sectors.ReadBlocks(static_cast<uint64_t>(track.startLba) + 16, 1, block);
      }
    }
  } catch (const std::exception&) {
  }

  // And the whole opening: the first data track's tree, or the audio image.
  voluminar::SilentInteraction silent;
  voluminar::TCindervale project(silent);
  project.NewProject(voluminar::kKindData);
  project.OpenImage(nrg);
  return 0;
}
