#include "core/reader/udf_reader.h"

#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/name_fitting.h"
#include "core/model/names.h"
#include "core/reader/udf_entries.h"
#include "core/reader/udf_volume.h"

namespace voluminar {
namespace {

constexpr uint64_t kMaxDirectoryBytes = 64u << 20;  // far beyond any real folder
constexpr uint16_t kMaxDepth = 1000;
constexpr uint8_t kHiddenFlag = 0x01;

// The problems met on the way; the first is told, with how many more there were.
class Problems {
 public:
  void Add(const std::string& text) {
    if (count_++ == 0) first_ = text;
  }
  void Report(TCindervale& project) const {
    if (count_ == 0) return;
    project.FTreeIncomplete = true;
    project.FTreeProblem = first_ + (count_ > 1 ? " (" + std::to_string(count_ - 1) + " more problems like it)" : "");
    project.UserInteraction().Warning(project.FTreeProblem);
  }

 private:
  int count_ = 0;
  std::string first_;
};

void SetEntryHalves(TDirRec& node, const UdfEntry& entry, bool directory) {
  TDirEntry& iso = node.IsoEntry;
  std::memcpy(iso.RecDate, entry.recDate, sizeof iso.RecDate);
  if (directory) iso.FileFlags |= kDirectoryFlag;
  iso.SetVolSeq(1);
  const uint8_t isoLength = iso.NameLen;
  const uint8_t jolietLength = node.JolietEntry.NameLen;
  node.JolietEntry = iso;
  iso.NameLen = isoLength;
  node.JolietEntry.NameLen = jolietLength;
}

void SetNames(const TextCodec& codec, TDirRec& node, std::u16string units) {
  for (char16_t& unit : units)
    if (unit == u'\0') unit = u'_';
  if (units.size() > kMaxTextToJolietChars) units.resize(kMaxTextToJolietChars);
  if (units.empty()) units.push_back(u'_');
  node.JolietName = Utf16ToBigEndian(units);
  if (!JolietToIsoName(codec, node.JolietName, node.IsoName) || node.IsoName.empty()) node.IsoName = "_";
  node.IsoEntry.NameLen = NameLenOf(node.IsoName);
  node.JolietEntry.NameLen = NameLenOf(node.JolietName);
}

// Puts where a file's bytes lie into the node, in the form every reader of an opened image
// takes: runs of blocks (one run in the entries, several as parts, or parts that start inside
// a block), or the bytes themselves when the entry holds them. False, with the reason, when
// the file's data has another form.
bool PlaceData(TDirRec& node, const UdfEntry& entry, uint32_t blockSize, bool plainImage, std::string& why) {
  node.DataSize = entry.size;
  if (entry.size == 0) return true;
  if (entry.embedded) {
    node.EmbeddedData = entry.data;
    return true;
  }
  std::vector<TFileExtent> parts;
  for (const UdfExtent& extent : entry.extents) {
    if (!extent.recorded) {
      why = "extents that hold no recorded data";
      return false;
    }
    const uint64_t byte = extent.block * blockSize;
    if ((byte + extent.bytes) / kLogicalBlock >= 0xFFFFFFFFull) {
      why = "data beyond block 2^32";
      return false;
    }
    const auto block = static_cast<uint32_t>(byte / kLogicalBlock);
    const auto skip = static_cast<uint16_t>(byte % kLogicalBlock);
    if (skip != 0 && !plainImage) {
      why = "data inside 2048-byte sectors of a raw image";
      return false;
    }
    // Extents that follow each other on the disc are one run, as long as 32 bits count it.
    if (!parts.empty()) {
      TFileExtent& run = parts.back();
      if (uint64_t{run.Block} * kLogicalBlock + run.Skip + run.Length == byte &&
          uint64_t{run.Length} + extent.bytes <= 0xFFFFFFFFull) {
        run.Length += extent.bytes;
        continue;
      }
    }
    parts.push_back({block, extent.bytes, skip});
  }
  for (TDirEntry* half : {&node.IsoEntry, &node.JolietEntry}) {
    half->SetExtent(parts.front().Block);
    half->SetDataLength(parts.front().Length);
  }
  if (parts.size() > 1 || parts.front().Skip != 0) node.SourceParts = std::move(parts);
  return true;
}

void TakeVolumeTexts(TCindervale& project, const UdfVolume& volume) {
  project.ResetVolumeSettings();
  VolumeProperties properties = project.ReadVolumeProperties();
  const std::string label = project.Codec().FromUtf16(volume.VolumeId());
  if (!label.empty()) properties.texts[kVolumeId] = label;
  const std::string set = project.Codec().FromUtf16(volume.VolumeSetId());
  if (!set.empty()) properties.texts[kVolumeSetId] = set;
  // Names from UDF are Unicode: Joliet keeps them, and the image stays a UDF image.
  properties.joliet = true;
  properties.udf = true;
  project.ApplyVolumeProperties(properties);
  project.FHasJolietSvd = true;
}

// Reads the folders depth first, in the order of their identifiers, as the ISO 9660 import does.
class TreeImport {
 public:
  TreeImport(TCindervale& project, UdfVolume& volume) : project_(project), volume_(volume) {
    budget_ = volume.Image().FileSize() + kMaxDirectoryBytes;
    embeddedBudget_ = volume.Image().FileSize();
  }

  void Run(TDirRec* root) {
    std::vector<std::pair<TDirRec*, UdfAddress>> pending{{root, volume_.RootFolder()}};
    while (!pending.empty()) {
      auto [dir, at] = pending.back();
      pending.pop_back();
      const std::size_t first = project_.NodeCount();
      std::vector<UdfAddress> subfolders;
      ReadFolder(dir, at, subfolders);
      const std::size_t last = project_.NodeCount();
      if (first == last) continue;
      dir->FirstChild = project_.Node(first);
      for (std::size_t i = first; i + 1 < last; ++i) project_.Node(i)->NextSibling = project_.Node(i + 1);
      std::size_t folder = subfolders.size();
      for (std::size_t i = last; i-- > first;) {
        TDirRec* child = project_.Node(i);
        if (IsDirectory(*child)) pending.push_back({child, subfolders[--folder]});
        else project_.FTotalSize += static_cast<int64_t>(child->DataSize);
      }
      project_.UserInteraction().ProcessEvents();
    }
    problems_.Report(project_);
  }

 private:
  void ReadFolder(TDirRec* dir, const UdfAddress& at, std::vector<UdfAddress>& subfolders) {
    if (dir->Level >= kMaxDepth) {
      problems_.Add("Folders nested deeper than " + std::to_string(kMaxDepth) + " levels were left out.");
      return;
    }
    std::vector<uint8_t> data;
    try {
      const UdfEntry entry = ReadUdfEntry(volume_, at);
      if (!readFolders_.insert(entry.entryBlock).second) {
        problems_.Add("A folder of the image points at a folder read before; it was left empty.");
        return;
      }
      if (entry.size > budget_) throw std::runtime_error("The image's UDF folders hold more than the image itself.");
      budget_ -= entry.size;
      data = ReadUdfData(volume_, entry, kMaxDirectoryBytes);
    } catch (const std::exception& failure) {
      problems_.Add(failure.what());
      return;
    }
    bool damaged = false;
    const std::vector<UdfChild> children = ParseFileIdentifiers(data, damaged);
    if (damaged) problems_.Add("A folder of the image's UDF tree is damaged; the entries after the damage were left out.");
    for (const UdfChild& child : children) AddChild(dir, child, subfolders);
  }

  void AddChild(TDirRec* dir, const UdfChild& child, std::vector<UdfAddress>& subfolders) {
    UdfEntry entry;
    try {
      entry = ReadUdfEntry(volume_, child.entry);
    } catch (const std::exception& failure) {
      problems_.Add(failure.what());
      return;
    }
    auto node = std::make_unique<TDirRec>();
    SetNames(project_.Codec(), *node, child.name);
    const bool directory = child.directory || entry.directory;
    if (child.hidden) node->IsoEntry.FileFlags |= kHiddenFlag;
    SetEntryHalves(*node, entry, directory);
    if (entry.embedded) {
      // Each such file's bytes stand once in the image; names sharing the entry cost more.
      if (entry.data.size() > embeddedBudget_) {
        problems_.Add("The image's UDF tree names its small files far more often than the image holds them; the rest was left out.");
        return;
      }
      embeddedBudget_ -= entry.data.size();
    }
    if (!directory) {
      std::string why;
      if (!PlaceData(*node, entry, volume_.BlockSize(), volume_.Image().PlainBlockOffset(0).has_value(), why)) {
        std::string name;
        NameToString(project_.Codec(), node->JolietName, kNameModeJoliet, name);
        problems_.Add("The file \"" + name + "\" was left out: its UDF entry has " + why + ", which is not read.");
        return;
      }
    }
    node->Parent = dir;
    node->Origin = 0;
    node->Level = static_cast<uint16_t>(dir->Level + 1);
    project_.AppendNode(std::move(node));
    if (directory) subfolders.push_back(child.entry);
  }

  TCindervale& project_;
  UdfVolume& volume_;
  Problems problems_;
  std::set<uint64_t> readFolders_;
  uint64_t budget_ = 0;          // bytes of folder data still to be read
  uint64_t embeddedBudget_ = 0;  // bytes of in-entry file data still to be kept
};

}  // namespace

void ImportUdfTree(TCindervale& project, ImageSectors& image) {
  UdfVolume volume(image);
  const UdfEntry rootEntry = ReadUdfEntry(volume, volume.RootFolder());
  if (!rootEntry.directory) throw std::runtime_error("The image's UDF file system cannot be read: its root is not a folder.");
  TakeVolumeTexts(project, volume);

  auto root = std::make_unique<TDirRec>();
  root->IsoEntry.NameLen = 1;
  root->JolietEntry.NameLen = 2;
  SetEntryHalves(*root, rootEntry, true);
  root->IsoName.assign(1, '\0');
  root->JolietName.assign(2, '\0');
  root->Level = 1;
  TDirRec* rootNode = project.AppendNode(std::move(root));

  project.FTotalSize = 0;
  project.FTreeIncomplete = false;
  project.FTreeProblem.clear();
  TreeImport(project, volume).Run(rootNode);
  // UDF names run to 254 characters: Joliet keeps as many as it can when the image is saved.
  for (std::size_t i = 1; i < project.NodeCount(); ++i)
    if (project.Node(i)->JolietName.size() / 2 > kJolietStandardLength) project.FJolietNameLevel = kJolietExtended;
}

}  // namespace voluminar
