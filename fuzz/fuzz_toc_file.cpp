// cdrdao track lists come from anywhere: whatever the bytes, reading one must end in a track
// list or a refusal, never outside a buffer, in an overflow or in a leak.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/model/cindervale.h"
#include "core/platform/interaction.h"
#include "fuzz_support.h"

namespace {

// The data file the seeds name: raw sectors, found without regard to case too.
struct TocFolder : voluminar::fuzz::FuzzFolder {
  TocFolder() { Sized("x.bin", 600 * 2352); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TocFolder folder;
  const std::string toc = folder.Write("in.toc", data, size);
  voluminar::SilentInteraction silent;
  voluminar::TCindervale project(silent);
  project.OpenCueSheet(toc);
  return 0;
}
