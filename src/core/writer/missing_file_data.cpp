/*
 * Finds the files of an opened image whose blocks lie past its end and puts them into words.
 * FindMissingFileData checks each run of a file with MissingBlocks and merges the gaps into one
 * span per file. Files without SourceParts are looked up by their ISO extent, so the search must
 * run while that still holds the source block: before LayoutExtents, or after RestoreExtents.
 */
#include "core/writer/missing_file_data.h"

#include <algorithm>
#include <optional>

#include "core/model/cindervale.h"
#include "core/model/not_utf8_names.h"
#include "core/reader/image_sectors.h"

namespace voluminar {
namespace {

constexpr std::size_t kFilesNamed = 20;

// The blocks of one run of a file that the image does not hold whole.
std::optional<std::pair<uint64_t, uint64_t>> MissingBlocks(const ImageSectors& image, uint64_t block, uint64_t skip,
                                                           uint64_t bytes) {
  // Without this, bytes - 1 below could wrap around.
  if (bytes == 0) return std::nullopt;
  const uint64_t last = block + (skip + bytes - 1) / kLogicalBlock;
  // Plain blocks are copied as bytes, so a file that ends inside the image's last, partial
  // block is whole.
  if (const std::optional<uint64_t> start = image.PlainBlockOffset(block)) {
    if (*start + skip + bytes <= image.FileSize()) return std::nullopt;
    // Counts only blocks held whole, so a block cut in the middle is reported as missing. An image
    // that ends before the run starts holds none of it, and the test keeps the unsigned difference
    // from wrapping.
    const uint64_t held = image.FileSize() > *start ? (image.FileSize() - *start) / kLogicalBlock : 0;
    return std::pair{block + held, last};
  }
  // Signed arithmetic, because the track offset may exceed the sector count and make heldEnd
  // negative.
  const int64_t offset = image.Geometry().trackOffset;
  const int64_t heldEnd = static_cast<int64_t>(image.SectorCount()) - offset;  // first block not held
  if (static_cast<int64_t>(last) < heldEnd) return std::nullopt;
  // A run starting past the end is missing from its own first block. If blocks below 500 are held,
  // a run over 490 to 509 yields 500 to 509, and one over 600 to 609 is returned whole.
  return std::pair{std::max<uint64_t>(block, static_cast<uint64_t>(std::max<int64_t>(heldEnd, 0))), last};
}

}  // namespace

std::vector<MissingFileData> FindMissingFileData(const TCindervale& project) {
  std::vector<MissingFileData> missing;
  if (!project.OpenedFile()) return missing;
  const std::unique_ptr<ImageSectors> image = OpenedImageSectors(project);
  for (std::size_t i = 0; i < project.NodeCount(); ++i) {
    const TDirRec& node = *project.Node(i);
    // Only data that a save would copy from the image matters here, not local files, embedded data
    // or empty files.
    if (IsDirectory(node) || !node.SourcePath.empty() || !node.EmbeddedData.empty() || node.DataSize == 0) continue;
    std::vector<TFileExtent> runs = node.SourceParts;
    // The run's length has 32 bits, so a larger size is capped.
    if (runs.empty()) runs.push_back({node.IsoEntry.Extent(), static_cast<uint32_t>(std::min<uint64_t>(node.DataSize, 0xFFFFFFFFu))});
    std::optional<MissingFileData> file;
    for (const TFileExtent& run : runs) {
      const auto blocks = MissingBlocks(*image, run.Block, run.Skip, run.Length);
      if (!blocks) continue;
      if (!file) file = MissingFileData{JolietPathOf(project, node), blocks->first, blocks->second};
      // The span is the outer hull: gaps at 40-49 and 90-99 are reported as 40-99, even if blocks
      // between them are held.
      file->firstLba = std::min(file->firstLba, blocks->first);
      file->lastLba = std::max(file->lastLba, blocks->second);
    }
    if (file) missing.push_back(std::move(*file));
  }
  return missing;
}

std::string MissingFileDataText(const std::vector<MissingFileData>& files) {
  std::string text;
  for (std::size_t i = 0; i < files.size() && i < kFilesNamed; ++i) {
    const MissingFileData& file = files[i];
    if (i > 0) text += ", ";
    text += file.path + " (LBA " + std::to_string(file.firstLba);
    if (file.lastLba != file.firstLba) text += "-" + std::to_string(file.lastLba);
    text += ")";
  }
  // With 23 files, twenty are named and " and 3 more" follows.
  if (files.size() > kFilesNamed) text += " and " + std::to_string(files.size() - kFilesNamed) + " more";
  return text;
}

}  // namespace voluminar
