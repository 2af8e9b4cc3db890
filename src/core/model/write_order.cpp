// The order of FNodes in which an image is written: the root, every directory by depth,
// grouped by its parent's position and then by name, then every file grouped the same way.

#include <algorithm>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/names.h"

namespace voluminar {
namespace {

const char* const kPreparingTexts[] = {
    "Preparing data for CDFS file system ... 25%", "Preparing data for CDFS file system ... 50%",
    "Preparing data for CDFS file system ... 75%", "Preparing data for CDFS file system ... 100%"};

std::string SortKey(const TextCodec& codec, const TDirRec& node) {
  std::string key;
  JolietNameToUpperText(codec, node.JolietName, key);
  return key;
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

int TCindervale::CompareNodes(const TDirRec& a, const TDirRec& b) const {
  const bool aDir = IsDirectory(a), bDir = IsDirectory(b);
  if (aDir != bDir) return aDir ? -1 : 1;
  if (aDir && a.Level != b.Level) return a.Level < b.Level ? -1 : 1;
  if (a.Parent == b.Parent) return Sign(SortKey(*codec_, a).compare(SortKey(*codec_, b)));
  const std::size_t aParent = PositionOf(a.Parent), bParent = PositionOf(b.Parent);
  return aParent == bParent ? 0 : (aParent < bParent ? -1 : 1);
}

// Builds the order CompareNodes describes once it has settled, at any depth: directories
// level by level (each parent's children follow the parents' order), then files by folder.
// Equal names keep their child-chain order.
void TCindervale::ShowPreparing() {
  if (FNodes.empty()) return;
  std::vector<std::string> keys;  // by position in FNodes
  keys.reserve(FNodes.size());
  for (const auto& node : FNodes) keys.push_back(SortKey(*codec_, *node));
  interaction_.ProgressText(kPreparingTexts[0]);
  interaction_.ProcessEvents();

  const auto byKey = [&](const TDirRec* x, const TDirRec* y) { return keys[PositionOf(x)] < keys[PositionOf(y)]; };
  const auto sortedChildren = [&](const TDirRec* folder, bool directories) {
    std::vector<TDirRec*> children;
    for (TDirRec* child = folder->FirstChild; child; child = child->NextSibling)
      if (IsDirectory(*child) == directories) children.push_back(child);
    std::stable_sort(children.begin(), children.end(), byKey);
    return children;
  };

  std::vector<TDirRec*> order{Root()};
  order.reserve(FNodes.size());
  // Breadth first over directories: a level's directories end up grouped by parent position.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto children = sortedChildren(order[i], true);
    order.insert(order.end(), children.begin(), children.end());
  }
  interaction_.ProgressText(kPreparingTexts[1]);
  interaction_.ProcessEvents();

  const std::size_t directoryCount = order.size();
  for (std::size_t i = 0; i < directoryCount; ++i) {
    const auto files = sortedChildren(order[i], false);
    order.insert(order.end(), files.begin(), files.end());
  }
  interaction_.ProgressText(kPreparingTexts[2]);
  interaction_.ProcessEvents();

  keys.clear();
  keys.shrink_to_fit();
  std::vector<std::unique_ptr<TDirRec>> sorted;
  sorted.reserve(FNodes.size());
  for (TDirRec* node : order) sorted.push_back(std::move(FNodes[PositionOf(node)]));
  // Nodes outside the root's tree cannot be written; they keep their place after it.
  for (auto& node : FNodes)
    if (node) sorted.push_back(std::move(node));
  FNodes = std::move(sorted);
  ReindexFrom(0);
  interaction_.ProgressText(kPreparingTexts[3]);
  interaction_.ProcessEvents();
}

}  // namespace voluminar
