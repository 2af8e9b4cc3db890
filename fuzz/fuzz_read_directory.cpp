// Images come from anywhere: whatever their bytes, opening one must end in a tree (perhaps a
// partial one) or a refusal, never outside a buffer, in an endless walk or in a leak; looking
// for a UDF volume in it likewise.
//
// Seeds in corpus/read_directory/, made from a folder src holding a.txt, Sub/b.txt and
// Sub/Deeper/c.txt:
//   joliet.iso  genisoimage -quiet -J -no-pad -o joliet.iso src
//   plain.iso   genisoimage -quiet -no-pad -o plain.iso src
//   loop.iso    joliet.iso with the extent of the Joliet record of Sub/Deeper set to the root's
//   raw.img     joliet.iso as MODE1/2352 sectors (sync, header, EDC, ECC), which an .img with
//               the sync pattern in front is read as

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "core/model/cindervale.h"
#include "core/platform/interaction.h"
#include "core/reader/image_sectors.h"
#include "core/reader/udf_probe.h"
#include "fuzz_support.h"

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

void Open(const std::string& image) {
  voluminar::SilentInteraction silent;
  voluminar::TCindervale project(silent);
  project.NewProject(voluminar::kKindData);
  if (!project.OpenImage(image) || project.FDataFile.empty()) return;
  try {
    voluminar::ImageSectors sectors(project.FDataFile, project.Geometry());
    voluminar::HasUdfVolume(sectors);
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const voluminar::fuzz::FuzzFolder folder;
  // As 2048-byte blocks; and, when the bytes start like a raw sector, as raw sectors too.
  Open(folder.Write("in.iso", data, size));
  if (size >= sizeof kSync && std::memcmp(data, kSync, sizeof kSync) == 0) Open(folder.Write("in.img", data, size));
  return 0;
}
