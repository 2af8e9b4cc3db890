// Importing an image's directory hierarchy into the tree. Every length, offset and count in
// the records is outside input: bounded, and a bad one only costs its own directory or record.

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/rec_date.h"
#include "core/model/names.h"
#include "core/model/not_utf8_names.h"
#include "core/reader/image_sectors.h"
#include "core/reader/rock_ridge_image.h"

namespace voluminar {
namespace {

constexpr uint32_t kMaxDirectoryBytes = 64u << 20;  // far beyond any real directory
constexpr uint16_t kMaxDepth = 1000;
const char* const kUnnamed = "_";

// Both names from the identifier of the tree being read.
void SetNamesFromRecord(const TextCodec& codec, TDirRec& node, int tree, const uint8_t* identifier,
                        std::size_t length) {
  if (tree == 0) {
    node.IsoName.assign(reinterpret_cast<const char*>(identifier), length);
    if (node.IsoName.empty()) node.IsoName = kUnnamed;
    if (!IsoToJolietName(codec, node.IsoName, node.JolietName)) TextToJolietName(codec, kUnnamed, node.JolietName);
  } else {
    // A UTF-16 name has whole 2-byte units; a stray last byte is dropped.
    node.JolietName.assign(reinterpret_cast<const char*>(identifier), length - length % 2);
    if (node.JolietName.empty()) TextToJolietName(codec, kUnnamed, node.JolietName);
    if (!JolietToIsoName(codec, node.JolietName, node.IsoName) || node.IsoName.empty()) node.IsoName = kUnnamed;
  }
  node.IsoEntry.NameLen = NameLenOf(node.IsoName);
  node.JolietEntry.NameLen = NameLenOf(node.JolietName);
}

// One date for the listing, extraction and a re-save alike: Rock Ridge's modify time where the
// record has one, else the record's own date.
void TakeRockRidgeDate(TDirRec& node) {
  if (!node.RockRidge || !node.RockRidge->HasModified) return;
  if (TimeToRecDate(static_cast<std::time_t>(node.RockRidge->Modified.seconds), node.IsoEntry.RecDate))
    std::memcpy(node.JolietEntry.RecDate, node.IsoEntry.RecDate, sizeof node.JolietEntry.RecDate);
}

// The blocks read as folder records so far, as disjoint runs. No block is read as records
// twice, so however a crafted image lets its folders overlap, the tree it gives is no larger
// than the records its blocks can hold.
class ClaimedBlocks {
 public:
  // Of the run [first, first + count), how many leading blocks no folder claimed yet.
  uint64_t FreeLead(uint64_t first, uint64_t count) const {
    auto next = runs_.upper_bound(first);
    if (next != runs_.begin() && std::prev(next)->second > first) return 0;
    return next == runs_.end() ? count : std::min(count, next->first - first);
  }
  void Claim(uint64_t first, uint64_t count) {
    if (count > 0) runs_.emplace(first, first + count);
  }

 private:
  std::map<uint64_t, uint64_t> runs_;  // first block -> one past the last
};

// The Rock Ridge side of the walk: entries of each record, and the folders moved away to keep
// the ISO 9660 tree shallow, shown where their CL record says.
class RockRidgeWalk {
 public:
  RockRidgeWalk(ImageSectors& image, uint8_t skip) : image_(image), skip_(skip), more_(ContinuationsOf(image)) {}

  RockRidgeEntries Entries(const uint8_t* body, std::size_t bodyLength, bool selfOfRoot) const {
    return ReadSystemUse(SystemUseOf(body, bodyLength), selfOfRoot ? 0 : skip_, more_);
  }

  // The "." record of the folder a CL record points at: the moved folder's own extent and
  // size. nullopt when the block holds no such record.
  std::optional<TDirEntry> MovedFolder(uint32_t block) const {
    std::vector<uint8_t> bytes(kLogicalBlock);
    try {
      if (image_.ReadBlocks(block, 1, bytes.data()) == 0) return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (bytes[0] < 34) return std::nullopt;
    TDirEntry self;
    std::memcpy(self.Bytes(), bytes.data() + 1, sizeof(TDirEntry));
    if (self.Extent() != block || !(self.FileFlags & kDirectoryFlag)) return std::nullopt;
    return self;
  }

 private:
  ImageSectors& image_;
  uint8_t skip_;
  ContinuationReader more_;
};

// Takes what the record's entries say into the node: the name, shown and extracted, becomes
// the Joliet name (ISO names stay as recorded), and a CL record becomes the folder it names.
// False when the record is to be left out.
bool ApplyRockRidge(const TextCodec& codec, const RockRidgeWalk& walk, const RockRidgeEntries& entries, TDirRec& node,
                    std::string& problem) {
  if (entries.damaged) problem = "Rock Ridge entries of a record of the image are damaged; what was readable was kept.";
  // The moved folder's stand-in under the relocation folder: the CL record shows it.
  if (entries.relocated) return false;
  if (!entries.hasPosixEntry) return true;
  if (entries.childLink) {
    const std::optional<TDirEntry> moved = walk.MovedFolder(*entries.childLink);
    if (!moved) {
      problem = "A folder the image moved away to keep its tree shallow could not be found; it was left out.";
      return false;
    }
    const uint8_t nameLength = node.IsoEntry.NameLen;
    node.IsoEntry = *moved;
    node.IsoEntry.NameLen = nameLength;
    node.JolietEntry = node.IsoEntry;
    node.DataSize = 0;
  }
  if (entries.hasName) {
    TDynaArray name;
    if (TextToJolietName(codec, entries.fields.Name, name) && !name.empty()) {
      node.JolietName = std::move(name);
      node.JolietEntry.NameLen = NameLenOf(node.JolietName);
    }
  }
  node.RockRidge = std::make_unique<TRockRidge>(entries.fields);
  TakeRockRidgeDate(node);
  // A link, a device or a fifo has no data of its own.
  if (entries.hasMode && (entries.fields.Mode & 0170000u) != 0100000u && !IsDirectory(node)) node.DataSize = 0;
  // A compressed file shows and gives its inflated bytes; its extents hold the compressed ones.
  if (entries.zisofs && !IsDirectory(node) && !node.Form2 && node.DataSize > 0) {
    node.Zisofs = entries.zisofs;
    if (node.SourceParts.empty()) node.SourceParts.push_back({node.IsoEntry.Extent(), node.IsoEntry.DataLength()});
    node.DataSize = entries.zisofs->Size;
  }
  return true;
}

// CD-ROM XA's attributes, in the field that opens a record's system use area.
constexpr uint16_t kXaForm2 = 0x1000;
constexpr uint16_t kXaInterleaved = 0x2000;
constexpr std::size_t kXaFieldBytes = 14;

// Whether the record's XA field says its file's sectors are Form 2 (or interleaved, which
// Video CD and CD-i tracks are read as), and the image keeps the raw sectors holding their
// payloads. A file of 2048-byte blocks has only the first 2048 bytes of each: read as blocks.
bool HoldsForm2Sectors(std::span<const uint8_t> systemUse, const SectorGeometry& geometry) {
  if (systemUse.size() < kXaFieldBytes || systemUse[6] != 'X' || systemUse[7] != 'A') return false;
  const uint16_t attributes = static_cast<uint16_t>(systemUse[4] << 8 | systemUse[5]);
  if (!(attributes & (kXaForm2 | kXaInterleaved))) return false;
  return geometry.sectorSize != kLogicalBlock && geometry.userDataOffset + kForm2Payload <= geometry.sectorSize;
}

// A Form 2 file's record gives its sectors times 2048 (as Video CD authoring writes it), or
// times 2324 (as some CD-i authoring does): either way the file is 2324 bytes a sector.
void TakeForm2(TDirRec& node) {
  const uint32_t length = node.IsoEntry.DataLength();
  const bool timesPayload = length % kLogicalBlock != 0 && length % kForm2Payload == 0;
  const uint64_t sectors = timesPayload ? length / kForm2Payload : (uint64_t{length} + kLogicalBlock - 1) / kLogicalBlock;
  if (sectors == 0 || sectors * kLogicalBlock > 0xFFFFFFFFull) return;
  node.Form2 = true;
  node.SourceParts = {{node.IsoEntry.Extent(), static_cast<uint32_t>(sectors * kLogicalBlock)}};
  node.DataSize = sectors * kForm2Payload;
}

}  // namespace

bool TCindervale::ReadDirectory(ImageSectors& image, TDirRec* top, int tree) {
  if (!top->Parent) {
    FTreeIncomplete = false;
    FTreeProblem.clear();
  }
  ClaimedBlocks claimed;
  std::optional<RockRidgeWalk> rockRidge;
  if (tree == 0 && (FFileSystems & kFsRockRidge)) {
    const TDirRec* root = top;
    while (root->Parent) root = root->Parent;
    if (const std::optional<uint8_t> skip = RockRidgeSkip(image, root->IsoEntry)) rockRidge.emplace(image, *skip);
  }
  // Folders that held moved folders' stand-ins: left out when nothing else is in them.
  std::vector<TDirRec*> relocationFolders;
  std::vector<TDirRec*> pending{top};
  std::string firstProblem;
  int problems = 0;
  const auto problem = [&](const std::string& text) {
    if (problems++ == 0) firstProblem = text;
  };

  while (!pending.empty()) {
    TDirRec* dir = pending.back();
    pending.pop_back();
    const TDirEntry& self = tree == 0 ? dir->IsoEntry : dir->JolietEntry;
    const uint32_t extent = self.Extent(), length = self.DataLength();
    if (dir->Level >= kMaxDepth) {
      problem("Folders nested deeper than " + std::to_string(kMaxDepth) + " levels were left out.");
      continue;
    }
    if (length < 68 || length > kMaxDirectoryBytes) {
      problem("A folder of the image has an unusable size (" + std::to_string(length) + " bytes).");
      continue;
    }

    // Only the blocks the file holds are read, so a size or extent beyond it costs neither
    // memory nor time, however many folders claim one.
    const uint64_t blocks = (uint64_t{length} + kLogicalBlock - 1) / kLogicalBlock;
    const uint64_t sector = uint64_t{extent} + static_cast<uint64_t>(image.Geometry().trackOffset);
    const uint64_t inFile = sector < image.SectorCount() ? std::min(blocks, image.SectorCount() - sector) : 0;
    if (inFile < blocks) problem("A folder of the image lies past the end of the file.");
    if (inFile == 0) continue;
    // A directory that points at itself, an ancestor or any directory read before would
    // make the walk endless or explode; it stays empty. One that runs into another's blocks
    // keeps the blocks before them.
    const uint64_t held = claimed.FreeLead(extent, inFile);
    if (held == 0) {
      problem("A folder of the image points at a folder read before; it was left empty.");
      continue;
    }
    if (held < inFile) problem("A folder of the image runs into another folder's records; only its own part was read.");
    claimed.Claim(extent, held);
    std::vector<uint8_t> buffer;
    try {
      buffer.resize(static_cast<std::size_t>(held * kLogicalBlock));
      image.ReadBlocks(extent, held, buffer.data());
    } catch (const std::exception& failure) {
      problem(failure.what());
      continue;
    }
    const std::size_t size = std::min<std::size_t>(length, buffer.size());

    // Skip "." and "..", whatever they hold; the root's "." has the root's own Rock Ridge entries.
    std::size_t p = buffer[0];
    if (p == 0 || p >= size) continue;
    if (rockRidge && !dir->Parent && p >= 34) {
      const RockRidgeEntries own = rockRidge->Entries(buffer.data() + 1, p - 1, true);
      if (own.hasPosixEntry) {
        dir->RockRidge = std::make_unique<TRockRidge>(own.fields);
        TakeRockRidgeDate(*dir);
      }
    }
    p += buffer[p];

    const std::size_t first = NodeCount();
    // A file whose last record so far carried the multi-extent flag: the records that follow
    // with its name are its further parts.
    TDirRec* partsOf = nullptr;
    const uint8_t* partsName = nullptr;
    std::size_t partsNameLength = 0;
    const auto endParts = [&] {
      if (partsOf)
        problem("A file of the image recorded in several extents lacks its last part; the parts found were kept.");
      partsOf = nullptr;
    };
    while (p + 32 <= size) {
      const std::size_t recordLength = buffer[p++];
      if (recordLength == 0) {
        // The rest of this block holds no record.
        if (size - p >= kLogicalBlock) p = (p + kLogicalBlock - 1) / kLogicalBlock * kLogicalBlock;
        continue;
      }
      const std::size_t body = recordLength - 1;
      const std::size_t start = p;
      p += body;
      if (body < sizeof(TDirEntry) || start + body > size) {
        problem("A record of the image's folders is damaged and was left out.");
        continue;
      }
      const uint8_t* bytes = buffer.data() + start;
      const std::size_t nameLength = bytes[31];
      if (sizeof(TDirEntry) + nameLength > body) {
        problem("A record of the image's folders is damaged and was left out.");
        continue;
      }
      const uint8_t* identifier = bytes + sizeof(TDirEntry);
      TDirEntry record;
      std::memcpy(record.Bytes(), bytes, sizeof(TDirEntry));
      const bool isFile = (record.FileFlags & kDirectoryFlag) == 0;
      if (partsOf && isFile && nameLength == partsNameLength && std::memcmp(identifier, partsName, nameLength) == 0) {
        partsOf->SourceParts.push_back({record.Extent(), record.DataLength()});
        if (!partsOf->Zisofs) partsOf->DataSize += record.DataLength();
        if (!(record.FileFlags & kMultiExtentFlag)) partsOf = nullptr;
        continue;
      }
      endParts();
      // The flag belongs to each record written, not to the node.
      const bool firstOfParts = isFile && (record.FileFlags & kMultiExtentFlag);
      record.FileFlags = static_cast<uint8_t>(record.FileFlags & ~kMultiExtentFlag);
      auto node = std::make_unique<TDirRec>();
      node->IsoEntry = node->JolietEntry = record;
      node->DataSize = isFile ? record.DataLength() : 0;
      if (firstOfParts) {
        node->SourceParts.push_back({record.Extent(), record.DataLength()});
        partsOf = node.get();
        partsName = identifier;
        partsNameLength = nameLength;
      }
      SetNamesFromRecord(*codec_, *node, tree, identifier, nameLength);
      if (isFile && !firstOfParts && HoldsForm2Sectors(SystemUseOf(bytes, body), image.Geometry())) TakeForm2(*node);
      if (rockRidge) {
        std::string rockRidgeProblem;
        const RockRidgeEntries entries = rockRidge->Entries(bytes, body, false);
        const bool kept = ApplyRockRidge(*codec_, *rockRidge, entries, *node, rockRidgeProblem);
        if (!rockRidgeProblem.empty()) problem(rockRidgeProblem);
        if (IsDirectory(*node) || !kept) {
          // A record that becomes a folder or is left out ends any run of parts it began.
          if (partsOf == node.get()) partsOf = nullptr;
          node->SourceParts.clear();
        }
        if (!kept) {
          if (entries.relocated && (relocationFolders.empty() || relocationFolders.back() != dir))
            relocationFolders.push_back(dir);
          continue;
        }
      }
      node->Parent = dir;
      node->Origin = 0;
      node->Level = static_cast<uint16_t>(dir->Level + 1);
      AppendNode(std::move(node));
    }
    endParts();

    const std::size_t last = NodeCount();
    if (first == last) continue;
    dir->FirstChild = Node(first);
    for (std::size_t i = first; i + 1 < last; ++i) Node(i)->NextSibling = Node(i + 1);
    // Depth first, in record order: the last child goes on the stack first.
    for (std::size_t i = last; i-- > first;) {
      TDirRec* child = Node(i);
      if (IsDirectory(*child)) {
        pending.push_back(child);
      } else {
        FTotalSize += static_cast<int64_t>(child->DataSize);
      }
    }
    interaction_.ProcessEvents();
  }

  for (TDirRec* folder : relocationFolders) {
    if (folder->FirstChild || !folder->Parent) continue;
    FOpenedExtras.relocationFolders.push_back(JolietPathOf(*this, *folder));
    DeleteNode(folder);
  }

  if (problems > 0) {
    FTreeIncomplete = true;
    FTreeProblem = firstProblem + (problems > 1 ? " (" + std::to_string(problems - 1) + " more problems like it)" : "");
    interaction_.Warning(FTreeProblem);
  }
  return true;
}

}  // namespace voluminar
