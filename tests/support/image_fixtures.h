#pragma once
// Images that other tools made, the containers other programs wrap them in, what other
// readers see in them, and byte patches that damage them. Every image builder runs the tool
// with the command line written beside it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/cindervale.h"

namespace voluminar::test {

namespace fs = std::filesystem;

// Source trees on disk.
// Sizes around block edges, an empty file and an empty folder, blanks, a name with ";1" and
// (unless asciiOnly) one with a non-ASCII letter, folders three levels deep.
void MakeSampleTree(const fs::path& folder, bool asciiOnly = false);
// depth nested folders, each holding one small file.
void MakeDeepTree(const fs::path& folder, int depth);
// count files in one folder, so that its directory takes many blocks.
void MakeWideTree(const fs::path& folder, int count);

// genisoimage -quiet -input-charset utf-8 OPTIONS -o IMAGE SOURCE (without the charset when
// OPTIONS give one)
void Genisoimage(const std::vector<std::string>& options, const fs::path& source, const fs::path& image);
// xorriso -as mkisofs -quiet -input-charset utf-8 OPTIONS -o IMAGE SOURCE
void XorrisoMkisofs(const std::vector<std::string>& options, const fs::path& source, const fs::path& image);

// How a container stores each 2048-byte block.
enum class SectorFormat {
  Plain,         // the 2048 bytes (an .iso, MODE1/2048)
  Mode1Raw,      // MODE1/2352: sync, header, data, EDC, ECC
  Mode2Form1,    // MODE2/2352: sync, header, sub-header, data, EDC, ECC
  Mode2Headerless,  // MODE2/2336: a Form 1 sector without sync and header
};
std::size_t SectorBytes(SectorFormat format);

// Writes blocks (a whole number of 2048-byte blocks) as sectors of format into file, from file
// sector firstSector on; the file is created when missing and is not truncated, so the space
// in front stays a hole. Sector headers carry the file sector as their address.
void WriteSectors(const fs::path& file, uint64_t firstSector, SectorFormat format, std::string_view blocks);
// The blocks of a plain image file as they stand.
std::string ReadFileBytes(const fs::path& file);
void WriteFileBytes(const fs::path& file, std::string_view bytes);
// "mm:ss:ff" of a file sector, as a cue sheet's INDEX line gives it.
std::string MsfText(uint64_t sector);

// What a reader shows of a tree: each entry's path ("/" + names joined by "/"), whether it
// is a folder, and a file's size.
struct ListedEntry {
  bool folder = false;
  uint64_t size = 0;
  bool operator==(const ListedEntry&) const = default;
};
using Listing = std::map<std::string, ListedEntry>;
std::ostream& operator<<(std::ostream& out, const ListedEntry& entry);

// xorriso -read_fs norock|ecma119 -indev IMAGE -find / -exec lsdl: the Joliet tree when joliet
// is true, else the ISO 9660 tree; Rock Ridge is not looked at, as the project does not.
Listing XorrisoListing(const fs::path& image, bool joliet);
// xorriso -osirrox on:auto_chmod_on -read_fs ... -indev IMAGE -extract / FOLDER
void XorrisoExtract(const fs::path& image, bool joliet, const fs::path& folder);
// 7z x -tiso -oFOLDER IMAGE (7z takes the Joliet tree when there is one).
void SevenZipExtract(const fs::path& image, const fs::path& folder);
// Paths, kinds and sizes of what an extraction left in folder.
Listing FolderListing(const fs::path& folder);
// Empty when both folders hold the same files with the same bytes; else the differences.
std::string CompareFolders(const fs::path& expected, const fs::path& got);
// Sum of the sizes of the files of a listing.
uint64_t SumOfFileSizes(const Listing& listing);

// The name of a node in the tree the project read (Joliet when the image had it), as other
// readers print it: the version suffix (";1") and a dot before it are not shown.
std::string ShownName(const TCindervale& project, const TDirRec& node);
Listing ProjectListing(const TCindervale& project);
// The node at a path of ShownName names; nullptr when there is none.
TDirRec* FindNode(const TCindervale& project, const std::string& path);
// The bytes of a file node, read from the opened image with the project's sector geometry.
std::string FileFromImage(const TCindervale& project, const TDirRec& node);

// Fields of an ISO 9660 directory record, counted from its length byte.
constexpr uint64_t kRecordExtent = 2;
constexpr uint64_t kRecordDataLength = 10;
constexpr uint64_t kRecordNameLength = 32;

// Byte offset, in a plain image, of the directory record at path (ShownName-style names) in
// the ISO 9660 tree, or in the Joliet tree when joliet is true. "/" is the root record of the
// volume descriptor. Throws when the path is not there.
uint64_t RecordOffset(const fs::path& image, const std::string& path, bool joliet);
// Extent and data length of the record at an offset.
uint32_t RecordExtent(const fs::path& image, uint64_t recordOffset);
void PatchBytes(const fs::path& file, uint64_t offset, std::string_view bytes);
// A 32-bit number in both byte orders, as directory records hold extents and lengths.
void PatchBoth32(const fs::path& file, uint64_t offset, uint32_t value);

// A directory record (length byte first), padded to an even length.
std::string DirectoryRecord(uint32_t extent, uint32_t length, bool folder, std::string_view identifier);
// No tool makes this: an ISO 9660 image (no Joliet) whose root directory, from block 18 on,
// holds these records after its "." and "..", none crossing a block boundary.
void WriteImageWithRoot(const fs::path& image, const std::vector<std::string>& records);
// No tool makes this: an ISO 9660 image whose root starts a chain of depth folders, each the
// only entry of the one above it, one block each from block 18 on.
void WriteFolderChainImage(const fs::path& image, int depth);

}  // namespace voluminar::test
