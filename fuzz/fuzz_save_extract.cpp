// An opened image from anywhere is saved again and extracted: whatever its records say (files
// past its end, sizes of 4 GiB, folders in each other's blocks), the save and the extraction
// end in a whole output or a clean refusal, never outside a buffer, in an endless copy or in a
// leak, and nothing is written outside the chosen folder.
//
// Seeds in corpus/save_extract/: the same images as corpus/read_directory/ (see
// fuzz_read_directory.cpp for how they were made).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/model/cindervale.h"
#include "core/platform/interaction.h"
#include "fuzz_support.h"

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Answers every question Yes, so the overwrite and replace paths run too.
class YesInteraction final : public voluminar::Interaction {
 public:
  void Error(const std::string&) override {}
  void Warning(const std::string&) override {}
  void Information(const std::string&) override {}
  voluminar::Answer AskYesNo(const std::string&) override { return voluminar::Answer::Yes; }
  voluminar::Answer AskYesNoCancel(const std::string&) override { return voluminar::Answer::Yes; }
  int SelectTrack(const std::vector<voluminar::TrackChoice>&) override { return -1; }
  void Progress(int) override {}
  void ProgressText(const std::string&) override {}
  void ProcessEvents() override {}
};

void SaveAndExtract(const voluminar::fuzz::FuzzFolder& folder, const std::string& image, bool asPair) {
  YesInteraction yes;
  voluminar::TCindervale project(yes);
  project.NewProject(voluminar::kKindData);
  if (!project.OpenImage(image) || !project.Root() || project.FKind == voluminar::kKindAudio) return;
  const std::string out = folder.Path() + "out";
  std::filesystem::remove_all(out);
  std::filesystem::create_directory(out);
  project.ExtractTree(project.Root(), out, 1);
  // Twice into the same folder: every file then replaces one.
  project.ExtractTree(project.Root(), out, 1);
  if (project.FCanSave) project.SaveImage(out + (asPair ? "/saved.cue" : "/saved.iso"));
  std::filesystem::remove_all(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const voluminar::fuzz::FuzzFolder folder;
  const bool asPair = size % 2 == 1;
  SaveAndExtract(folder, folder.Write("in.iso", data, size), asPair);
  if (size >= sizeof kSync && std::memcmp(data, kSync, sizeof kSync) == 0)
    SaveAndExtract(folder, folder.Write("in.img", data, size), asPair);
  return 0;
}
