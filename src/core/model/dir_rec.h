#pragma once
// One node of the image tree, and the small records the project keeps beside it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/both_endian.h"
#include "core/model/rock_ridge.h"

namespace voluminar {

// Identifier bytes: ISO names in UTF-8, Joliet names UTF-16 big-endian.
using TDynaArray = std::string;
using TDynaByteArray = std::vector<uint8_t>;

// Bytes 1 to 32 of an ISO 9660 directory record, exactly as on disc: the record's length byte
// is not held and the identifier follows separately.
struct TDirEntry {
  uint8_t ExtAttrLen = 0;
  uint8_t ExtentBytes[8] = {};
  uint8_t DataLengthBytes[8] = {};
  uint8_t RecDate[7] = {};  // years since 1900, month, day, hour, minute, second, GMT offset
  uint8_t FileFlags = 0;
  uint8_t UnitSize = 0;
  uint8_t Gap = 0;
  uint8_t VolSeqBytes[4] = {};
  uint8_t NameLen = 0;

  uint32_t Extent() const { return GetLe32(ExtentBytes); }
  void SetExtent(uint32_t block) { PutBoth32(ExtentBytes, block); }
  uint32_t DataLength() const { return GetLe32(DataLengthBytes); }
  void SetDataLength(uint32_t size) { PutBoth32(DataLengthBytes, size); }
  uint16_t VolSeq() const { return GetLe16(VolSeqBytes); }
  void SetVolSeq(uint16_t n) { PutBoth16(VolSeqBytes, n); }
  const uint8_t* Bytes() const { return &ExtAttrLen; }
  uint8_t* Bytes() { return &ExtAttrLen; }
};
static_assert(sizeof(TDirEntry) == 32, "a directory record half is 32 bytes on disc");

constexpr uint8_t kDirectoryFlag = 0x02;
// The record is not the file's last: its next part follows in the next record.
constexpr uint8_t kMultiExtentFlag = 0x80;

// A record's data length has 32 bits, so a larger file is written as extents of this many
// bytes (whole blocks) and a last one with the rest.
constexpr uint32_t kMaxExtentBytes = 0xFFFFF800;

// The bytes a Mode 2 Form 2 sector holds for its file, and where they start in a raw sector of
// 2352 bytes (after sync, header and subheader) or of 2336 (after the subheader).
constexpr uint32_t kForm2Payload = 2324;

// How many extents a file of size bytes is written in.
inline uint64_t ExtentCountFor(uint64_t size) {
  return size <= 0xFFFFFFFFull ? 1 : (size + kMaxExtentBytes - 1) / kMaxExtentBytes;
}
// Bytes of the extent number index (from 0) of a file of size bytes.
inline uint32_t ExtentLengthFor(uint64_t size, uint64_t index) {
  if (size <= 0xFFFFFFFFull) return static_cast<uint32_t>(size);
  const uint64_t before = index * kMaxExtentBytes;
  return static_cast<uint32_t>(before >= size ? 0 : std::min<uint64_t>(size - before, kMaxExtentBytes));
}

// One extent of a file read from an image: where its data starts and how many bytes.
struct TFileExtent {
  uint32_t Block = 0;
  uint32_t Length = 0;
  // Bytes of Block in front of the data: a file system of smaller blocks (UDF on an image
  // made for a hard disk) starts files inside a 2048-byte block.
  uint16_t Skip = 0;
};

// A file an image keeps compressed with zisofs, as its Rock Ridge ZF entry describes it.
struct TZisofs {
  char Algorithm[2] = {'p', 'z'};  // "pz" and "PZ" are zlib
  bool Version2 = false;   // the 64-bit header and block pointers of zisofs version 2
  uint8_t HeaderWords = 0; // the file's own header, in 4-byte units
  uint8_t BlockLog2 = 0;   // log2 of the bytes each compressed block inflates to
  uint64_t Size = 0;       // the file's bytes once inflated
};

struct TUDFFile;  // per-node UDF layout (udf_file.h), made while an image with UDF is saved
struct TUDFFileDeleter {
  void operator()(TUDFFile* file) const;
};

struct TDirRec {
  TDirEntry IsoEntry;
  TDirEntry JolietEntry;
  TDirRec* FirstChild = nullptr;
  TDirRec* NextSibling = nullptr;
  TDirRec* Parent = nullptr;
  TDynaArray IsoName;
  TDynaArray JolietName;
  std::string SourcePath;
  uint8_t Origin = 0;  // 2: root of a new project or added from disk; 0: from an image or NewFolder
  uint16_t Level = 0;  // 1 for the root
  uint32_t SourceExtent = 0;
  // A file's bytes, all its extents together; its entries' DataLength holds only the first
  // extent's. Unused for folders.
  uint64_t DataSize = 0;
  // A file the image recorded in several extents: each of them, in order. Empty for a file in
  // one extent, which its entry (SourceExtent while a save runs) and DataSize describe.
  std::vector<TFileExtent> SourceParts;
  // A small file whose bytes a UDF image keeps inside the file's entry rather than in blocks
  // of their own: those bytes. Empty otherwise.
  std::vector<uint8_t> EmbeddedData;
  // A file whose extents hold its bytes in another form: zisofs-compressed, or in Mode 2
  // Form 2 sectors (2324 bytes each). Such a file's extents are always in SourceParts, in
  // the form stored; DataSize is the bytes it holds once read.
  std::optional<TZisofs> Zisofs;
  bool Form2 = false;
  std::unique_ptr<TUDFFile, TUDFFileDeleter> UdfFile;
  // The node's Rock Ridge fields: read from an image that has them, or taken from the local
  // file when it was added. nullptr when there are none.
  std::unique_ptr<TRockRidge> RockRidge;
  std::size_t Position = 0;  // index in the project's node list, kept by the project
};

inline bool IsDirectory(const TDirRec& node) { return (node.IsoEntry.FileFlags & kDirectoryFlag) != 0; }
// The size a listing shows: a file's bytes, all its extents together; a folder's record length.
inline uint64_t ListedSize(const TDirRec& node) {
  return IsDirectory(node) ? node.IsoEntry.DataLength() : node.DataSize;
}

// Track mode codes of cue sheets and track lists.
enum TrackMode : uint8_t {
  kModeAudio = 1,
  kModeMode1_2048 = 2,
  kModeMode1_2352 = 3,
  kModeMode2_2336 = 4,
  kModeMode2_2352 = 5,
};

struct TMyTrack {
  uint8_t Session = 0;
  uint8_t Mode = 0;
  uint8_t StartMinute = 0;  // BCD
  uint8_t StartSecond = 0;  // BCD
  uint8_t StartFrame = 0;   // BCD
  int32_t Length = 0;       // sectors
  // The WAV or MP3 file a track added from disk is made from; empty for a track of an image.
  std::string SourcePath{};
  // A track of an opened image: the file that holds its sectors, the byte there of its first
  // sector (INDEX 01), the bytes each sector takes in that file (2352 for audio, 2448 with
  // subchannel data), and the sectors of its gap (INDEX 00 to 01) just in front of it there.
  std::string DataFile{};
  uint64_t FileOffset = 0;
  uint16_t SectorBytes = 0;
  int32_t Pregap = 0;
  // Sectors of a gap a cue sheet's PREGAP line asks for in front of it: no data file holds them.
  int32_t PregapNotInFile = 0;
  // The track's CD-TEXT and cue sheet texts: from its file's tags or name, or a sheet's lines.
  std::string Title{};
  std::string Performer{};
};

// How the person chose to have a local boot image shown to the BIOS.
enum class BootEmulation : uint8_t { FromContents, None, Floppy, HardDisk };

struct TBootSetting {
  uint8_t Platform = 0;   // 0 x86 BIOS, 0xEF UEFI, 1 PowerPC, 2 Mac
  uint8_t MediaType = 0;  // 0 no emulation, 1-3 floppies, 4 hard disk
  int32_t CatalogLba = 0;
  int32_t ImageLba = 0;
  int32_t ImageSize = 0;
  std::string ImageFile;
  // The ID string of the catalog section the entry stands in; empty for the default entry.
  std::string SectionId;
  // The sectors the catalog tells the firmware to load and the entry's system type, as read
  // from an opened image; a save keeps them while the entry's image is the opened one's.
  uint16_t LoadSectors = 0;
  uint8_t SystemType = 0;
};

}  // namespace voluminar
