// Cue sheets come from anywhere: whatever the bytes, reading one must end in a track list or a
// refusal, never outside a buffer, in an overflow or in a leak.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/platform/interaction.h"
#include "core/reader/cue_sheet.h"
#include "fuzz_support.h"

namespace {

// The data files the seed sheets name: raw sectors, and a name to be found without case.
struct CueFolder : voluminar::fuzz::FuzzFolder {
  CueFolder() {
    Sized("x.bin", 1000 * 2352);
    Sized("My Disc.bin", 100 * 2048 + 1);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const CueFolder folder;
  const std::string cue = folder.Write("in.cue", data, size);

  voluminar::SilentInteraction silent;
  voluminar::TCindervale project(silent);
  project.OpenCueSheet(cue);

  // Every line on its own too, also those after the point where the sheet was refused.
  std::vector<std::string> lines;
  if (voluminar::ReadCueLines(cue, lines)) {
    voluminar::TrimLines(lines);
    std::string a1, a2, a3, a4;
    for (const std::string& line : lines) {
      voluminar::ParseCueLine(line, a1, a2, a3, a4, folder.Path(), silent);
      voluminar::WhyCueLineIsInvalid(line);
    }
  }
  return 0;
}
