#include "core/boot/boot_tree_file.h"

#include "core/platform/same_file.h"

namespace voluminar {
namespace {

bool SizedAsTheBootImage(const TDirRec& node, const TBootSetting& boot) {
  return !IsDirectory(node) && boot.ImageSize > 0 && node.DataSize == static_cast<uint64_t>(boot.ImageSize);
}

// Bytes the writer copies as they are read, so the file's extent is exactly the boot image.
bool StoredPlainly(const TDirRec& node) {
  return !node.Zisofs && !node.Form2 && node.SourceParts.empty() && node.EmbeddedData.empty();
}

const TDirRec* LocalTreeFile(const TCindervale& project, const TBootSetting& boot) {
  const FileSet bootFile({boot.ImageFile});
  if (bootFile.Empty()) return nullptr;
  for (const auto& node : project.Nodes()) {
    // Sizes first: only a file of the very same size can be the same file.
    if (node->SourcePath.empty() || !SizedAsTheBootImage(*node, boot)) continue;
    if (!bootFile.Find(node->SourcePath).empty()) return node.get();
  }
  return nullptr;
}

const TDirRec* OpenedTreeFile(const TCindervale& project, const TBootSetting& boot, uint32_t sourceLba) {
  for (const auto& node : project.Nodes()) {
    if (!node->SourcePath.empty() || !SizedAsTheBootImage(*node, boot) || !StoredPlainly(*node)) continue;
    if (node->IsoEntry.Extent() == sourceLba) return node.get();
  }
  return nullptr;
}

}  // namespace

const TDirRec* BootTreeFile(const TCindervale& project, const TBootSetting& boot, uint32_t sourceLba) {
  if (!boot.ImageFile.empty()) return LocalTreeFile(project, boot);
  if (sourceLba == 0 || project.FImageFile.empty()) return nullptr;
  return OpenedTreeFile(project, boot, sourceLba);
}

}  // namespace voluminar
