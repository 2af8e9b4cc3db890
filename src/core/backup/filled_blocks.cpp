#include "core/backup/filled_blocks.h"

#include <algorithm>
#include <exception>

#include "core/model/cindervale.h"
#include "core/reader/extract.h"
#include "core/reader/image_sectors.h"

namespace voluminar {

namespace {

constexpr std::size_t kRangesNamed = 20;
constexpr std::size_t kOwnersNamed = 5;

struct BlockRun {
  uint64_t first = 0;
  uint64_t end = 0;  // one past the last
};

std::vector<BlockRun> RunsOf(const TDirRec& node) {
  const auto run = [](uint64_t block, uint64_t bytes) {
    return BlockRun{block, block + (bytes + kLogicalBlock - 1) / kLogicalBlock};
  };
  if (IsDirectory(node)) return {run(node.IsoEntry.Extent(), node.IsoEntry.DataLength())};
  if (!node.EmbeddedData.empty()) return {};
  if (node.SourceParts.empty()) return {run(node.IsoEntry.Extent(), node.DataSize)};
  std::vector<BlockRun> runs;
  for (const TFileExtent& part : node.SourceParts) runs.push_back(run(part.Block, part.Length));
  return runs;
}

std::string PathOf(const TCindervale& project, const TDirRec& node) {
  std::string path = IsDirectory(node) ? "/" : "";
  for (const TDirRec* at = &node; at->Parent != nullptr; at = at->Parent)
    path.insert(0, "/" + (at == &node && !IsDirectory(node) ? ExtractedFileName(project, *at)
                                                            : ExtractedFolderName(project, *at)));
  return path;
}

}  // namespace

BlockOwners OwnersOfBlocks(const std::string& image, const std::vector<LbaRange>& ranges) {
  BlockOwners owners;
  owners.paths.resize(ranges.size());
  // The image is whole already: not telling its files must not turn the backup into a failure.
  try {
    SilentInteraction silent;
    TCindervale project(silent);
    if (!project.OpenImage(image)) return owners;
    for (const auto& node : project.Nodes())
      for (const BlockRun& run : RunsOf(*node)) {
        if (run.end == run.first) continue;  // an empty file owns no block
        // The first range that ends at or after the run's first block.
        auto range = std::lower_bound(ranges.begin(), ranges.end(), run.first,
                                      [](const LbaRange& r, uint64_t block) { return r.last < block; });
        for (; range != ranges.end() && range->first < run.end; ++range) {
          std::vector<std::string>& paths = owners.paths[static_cast<std::size_t>(range - ranges.begin())];
          std::string path = PathOf(project, *node);
          if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
        }
      }
    owners.treeRead = true;
  } catch (const std::exception&) {
    owners.paths.assign(ranges.size(), {});
  }
  return owners;
}

std::string FilledBlocksReport(const std::vector<LbaRange>& ranges, const BlockOwners& owners) {
  std::string text = "Unreadable blocks were filled: ";
  for (std::size_t i = 0; i < ranges.size() && i < kRangesNamed; ++i) {
    if (i != 0) text += "; ";
    text += "LBA " + LbaRangesText({ranges[i]}, 1);
    if (!owners.treeRead) continue;
    const std::vector<std::string>& paths = owners.paths[i];
    if (paths.empty()) {
      text += " (no file)";
      continue;
    }
    text += " (";
    for (std::size_t p = 0; p < paths.size() && p < kOwnersNamed; ++p) text += (p == 0 ? "" : ", ") + paths[p];
    if (paths.size() > kOwnersNamed) text += " and " + std::to_string(paths.size() - kOwnersNamed) + " more";
    text += ")";
  }
  if (ranges.size() > kRangesNamed) text += "; and " + std::to_string(ranges.size() - kRangesNamed) + " more ranges";
  text += ".";
  if (!owners.treeRead) text += " The image's file tree could not be read to tell which files they hold.";
  return text;
}

}  // namespace voluminar
