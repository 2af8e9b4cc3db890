/*
 * Serialises the laid-out project into path tables, directory extents and the descriptor set
 * terminator. Block numbers and lengths are taken from the nodes' entries, so the layout must have
 * run first. The buffers built here must also come out exactly as long as the layout reckoned,
 * because every later structure's block number rests on those sizes. The builders return
 * zero-filled whole blocks; only WriteDirectories touches the output, appending at its current
 * position.
 */
#include "core/writer/iso_structures.h"

#include <cstring>

#include "core/writer/rock_ridge_writer.h"

namespace voluminar {
namespace {

const std::vector<uint8_t> kNoSystemUse;

// Returns the record's length.
std::size_t PutRecord(uint8_t* at, const TDirEntry& entry, const uint8_t* name, std::size_t nameLength,
                      const std::vector<uint8_t>& systemUse = kNoSystemUse) {
  const std::size_t fixed = RecordLength(nameLength);
  // The length field is a single byte, so record and system use together must stay within 255
  // bytes. A 12-byte name without system use gives 33 + 12 + 1 = 46. The pad byte is not written
  // here; it is zero because callers pass zero-filled blocks.
  at[0] = static_cast<uint8_t>(fixed + systemUse.size());
  std::memcpy(at + 1, entry.Bytes(), sizeof(TDirEntry));
  at[32] = static_cast<uint8_t>(nameLength);
  std::memcpy(at + 33, name, nameLength);
  if (!systemUse.empty()) std::memcpy(at + fixed, systemUse.data(), systemUse.size());
  return fixed + systemUse.size();
}

// Areas are numbered by record, not by child: 0 is ".", 1 is "..", and a file in three extents
// uses three indexes.
const std::vector<uint8_t>& SystemUseOf(const DirectorySystemUse* systemUse, std::size_t index) {
  return systemUse ? systemUse->records[index].bytes : kNoSystemUse;
}

}  // namespace

std::vector<uint8_t> WritePathTable(const TCindervale& project, Tree tree) {
  const uint32_t size = PathTableSize(project, tree);
  std::vector<uint8_t> table(BlocksFor(size) * kBlockSize, 0);
  std::size_t at = 0;
  // Stops at the first file, so this relies on all directories standing at the front, as
  // PathTableSize does for the size.
  for (std::size_t i = 0; i < project.NodeCount() && IsDirectory(*project.Node(i)); ++i) {
    const TDirRec& directory = *project.Node(i);
    // The root's identifier is the single byte 0x00 in both tables; its record is 10 bytes either way.
    static const TDynaArray kRootIdentifier(1, '\0');
    const TDynaArray& name = i == 0 ? kRootIdentifier : NameOf(directory, tree);
    // Directory numbers count from 1 in FNodes order, so a child of the root (position 0) stores
    // 1. The root has no Parent and names itself, also 1.
    const std::size_t parentNumber = directory.Parent ? project.PositionOf(directory.Parent) + 1 : 1;
    table[at] = static_cast<uint8_t>(name.size());
    PutLe32(&table[at + 2], EntryOf(directory, tree).Extent());
    PutLe16(&table[at + 6], static_cast<uint16_t>(parentNumber));
    std::memcpy(&table[at + 8], name.data(), name.size());
    at += 8 + name.size() + name.size() % 2;
  }
  return table;
}

std::vector<uint8_t> WriteDirectory(const TDirRec& directory, Tree tree, const DirectorySystemUse* systemUse) {
  std::vector<uint8_t> extent(kBlockSize, 0);
  const uint8_t self = 0x00, parent = 0x01;
  // The root's ".." points back at the root.
  const TDirRec& parentNode = directory.Parent ? *directory.Parent : directory;
  std::size_t used = PutRecord(&extent[0], EntryOf(directory, tree), &self, 1, SystemUseOf(systemUse, 0));
  used += PutRecord(&extent[used], EntryOf(parentNode, tree), &parent, 1, SystemUseOf(systemUse, 1));

  std::size_t blockStart = 0, index = 2;
  for (const TDirRec* child = directory.FirstChild; child; child = child->NextSibling) {
    const TDynaArray& name = NameOf(*child, tree);
    // A file of 4 GiB or more: one record per extent, the extents back to back, every record
    // but the last flagged as continued.
    const uint64_t records = RecordCount(*child);
    // A copy, so the per-extent changes below never reach the node's own entry.
    TDirEntry entry = EntryOf(*child, tree);
    for (uint64_t part = 0; part < records; ++part, ++index) {
      const std::vector<uint8_t>& use = SystemUseOf(systemUse, index);
      const std::size_t length = RecordLength(name.size()) + use.size();
      // A record that would cross the block's end opens a new block, and the rest of the old one
      // stays zero. With used at 2020, a 46-byte record moves on; one of 28 bytes still fits
      // exactly. PackedExtentSize must break at the same places.
      if (used + length > kBlockSize) {
        blockStart = extent.size();
        // Growing may move the buffer, which is why positions are kept as offsets and not as
        // pointers.
        extent.resize(extent.size() + kBlockSize, 0);
        used = 0;
      }
      if (records > 1) {
        entry.SetExtent(static_cast<uint32_t>(EntryOf(*child, tree).Extent() + part * (kMaxExtentBytes / kBlockSize)));
        entry.SetDataLength(ExtentLengthFor(child->DataSize, part));
        entry.FileFlags = static_cast<uint8_t>(part + 1 < records ? entry.FileFlags | kMultiExtentFlag
                                                                   : entry.FileFlags & ~kMultiExtentFlag);
      }
      used += PutRecord(&extent[blockStart + used], entry, reinterpret_cast<const uint8_t*>(name.data()), name.size(), use);
    }
  }
  return extent;
}

void WriteDirectories(const TCindervale& project, OutputFile& output, const RockRidgePlan* rockRidge) {
  // This order, all ISO directories and then all Joliet ones, is the one in which LayoutExtents
  // handed out blocks.
  for (const Tree tree : {Tree::Iso, Tree::Joliet})
    for (int32_t i = 0; i < project.FDirCount; ++i) {
      const auto position = static_cast<std::size_t>(i);
      const DirectorySystemUse* systemUse =
          rockRidge && tree == Tree::Iso ? &rockRidge->directories[position] : nullptr;
      const std::vector<uint8_t> extent = WriteDirectory(*project.Node(position), tree, systemUse);
      output.Write(extent.data(), extent.size());
      // LayoutExtents located the continuation right behind its directory, so it must be written
      // before the next extent.
      if (systemUse) output.Write(systemUse->continuation.data(), systemUse->continuation.size());
    }
}

std::vector<uint8_t> MakeTerminator() {
  std::vector<uint8_t> block(kBlockSize, 0);
  block[0] = 255;
  std::memcpy(&block[1], "CD001\x01", 6);
  return block;
}

}  // namespace voluminar
