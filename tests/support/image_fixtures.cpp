/*
 * Builds the inputs for image tests and reads results back by routes that can be compared. Sample
 * folders are turned into images by genisoimage or xorriso, or images are assembled here byte by
 * byte, and WriteSectors stores blocks in one of several sector formats. Listings from xorriso,
 * from a folder on disk and from a project share one form: paths starting with "/", with size 0
 * for folders. RecordOffset finds a directory record in an image so that the Patch functions can
 * alter its fields. Failures of tools and files are mostly thrown as exceptions.
 */
#include "support/image_fixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/model/names.h"
#include "core/reader/image_sectors.h"
#include "core/writer/edc_ecc.h"
#include "support/run_command.h"

namespace voluminar::test {
namespace {

// Other tools print names in the locale's character set; ours is UTF-8 in the tests.
const std::vector<std::string> kToolEnvironment = {"LC_ALL=C.UTF-8"};

// A tool that exits with a nonzero code ends the fixture with an exception, so a test does not go
// on with an image that was not made.
void Run(const std::vector<std::string>& argv) {
  const CommandResult result = RunCommand(argv, {}, kToolEnvironment);
  if (result.exitCode != 0) throw std::runtime_error(argv.front() + " failed: " + result.Describe());
}

// Content that differs from file to file and from block to block.
void WriteContent(const fs::path& path, std::size_t size, unsigned seed) {
  fs::create_directories(path.parent_path());
  std::string content(size, '\0');
  // i * 131 alone repeats every 256 bytes and would make all blocks alike; i / 2048 shifts each
  // block by one more, and the seed shifts the whole file. With seed 1 the first block starts with
  // 7 and the second with 8.
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + i / 2048 + seed * 7) & 0xFF);
  WriteFileBytes(path, content);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Empty parts are dropped, so "/Docs//Sub/" gives "Docs" and "Sub", and "/" gives no parts, which
// the callers take as the root.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c != '/') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Readers do not show the version suffix, nor the dot that stands before it in a name
// without extension.
std::string WithoutVersion(std::string name) {
  // Only the last semicolon counts, and only when nothing but digits follows it: "README.;1"
  // becomes "README", "notes;1;1" becomes "notes;1", and "a;b" stays as it is.
  const auto semicolon = name.rfind(';');
  if (semicolon == std::string::npos ||
      name.find_first_not_of("0123456789", semicolon + 1) != std::string::npos) {
    return name;
  }
  name.erase(semicolon);
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

uint32_t Le32(const std::string& bytes, uint64_t at) {
  // Offsets come from the image itself, so a damaged one ends in an exception rather than a read
  // outside the string.
  if (at + 4 > bytes.size()) throw std::out_of_range("a record lies past the end of the image");
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<uint64_t>(i)]);
  return value;
}

// The identifier of the record at offset as a reader shows it.
std::string RecordName(const TextCodec& codec, const std::string& image, uint64_t offset, bool joliet) {
  const std::size_t length = static_cast<uint8_t>(image.at(offset + kRecordNameLength));
  const std::string identifier = image.substr(offset + 33, length);
  // Plain identifiers are taken byte for byte, while Joliet ones are big-endian UTF-16 and are
  // converted before the version is cut off.
  if (!joliet) return WithoutVersion(identifier);
  return WithoutVersion(codec.FromUtf16(BigEndianToUtf16(identifier)));
}

// Offset of the record named name among the records of a directory extent.
uint64_t FindInDirectory(const TextCodec& codec, const std::string& image, uint32_t extent, uint32_t length,
                         const std::string& name, bool joliet) {
  const uint64_t begin = uint64_t{extent} * 2048;
  const uint64_t end = begin + length;
  if (end > image.size()) throw std::out_of_range("a directory lies past the end of the image");
  int seen = 0;
  for (uint64_t p = begin; p < end;) {
    const uint8_t recordLength = static_cast<uint8_t>(image[p]);
    if (recordLength == 0) {
      // A zero length means that the rest of this block is unused, because records do not cross
      // block boundaries. From offset 38900 the search goes on at 38912, the start of block 19.
      p = (p / 2048 + 1) * 2048;
      continue;
    }
    // The first two records are the folder itself and its parent, whose identifiers are the single
    // bytes 0 and 1. They are passed over by position, so a later record with such an identifier
    // can still be found.
    if (seen++ >= 2 && RecordName(codec, image, p, joliet) == name) return p;
    p += recordLength;
  }
  throw std::runtime_error("no record '" + name + "' in the directory at block " + std::to_string(extent));
}

uint64_t DescriptorOffset(const std::string& image, bool joliet) {
  if (!joliet) return 16 * 2048;
  // The descriptors after the primary one are scanned until a block lacks the "CD001" mark. Type 2
  // alone is not enough: the escape sequence starting with "%/" at byte 88 tells Joliet from other
  // supplementary descriptors.
  for (uint64_t block = 17; (block + 1) * 2048 <= image.size(); ++block) {
    const uint64_t at = block * 2048;
    if (image.compare(at + 1, 5, "CD001") != 0) break;
    if (image[at] == 2 && image[at + 88] == '%' && image[at + 89] == '/') return at;
  }
  throw std::runtime_error("the image has no Joliet descriptor");
}

}  // namespace

// The sizes lie on and around the 2048-byte block edge: 0, 100, 2048, 2049 and 4097 bytes, so both
// empty files and partly filled last blocks occur. One folder stays empty, and one name ends in
// what looks like a version.
void MakeSampleTree(const fs::path& folder, bool asciiOnly) {
  WriteContent(folder / "readme.txt", 100, 1);
  WriteContent(folder / "empty.dat", 0, 2);
  WriteContent(folder / "block.bin", 2048, 3);
  WriteContent(folder / "odd size.bin", 2049, 4);
  WriteContent(folder / "big.dat", 150000, 5);
  if (!asciiOnly) WriteContent(folder / "Caf\xC3\xA9.txt", 5, 6);
  WriteContent(folder / "notes;1", 9, 7);
  WriteContent(folder / "Docs" / "Guide.txt", 3000, 8);
  WriteContent(folder / "Docs" / "Sub Folder" / "deep.txt", 10, 9);
  fs::create_directories(folder / "Docs" / "Sub Folder" / "Empty Folder");
  WriteContent(folder / "Pictures" / "photo.jpg", 4097, 10);
}

void MakeDeepTree(const fs::path& folder, int depth) {
  fs::path at = folder;
  for (int level = 1; level <= depth; ++level) {
    at /= "level" + std::to_string(level);
    // Each level holds one file of its own size and seed, such as 300 bytes at level 3, so files
    // mixed up between levels show in a comparison.
    WriteContent(at / ("file" + std::to_string(level) + ".txt"), static_cast<std::size_t>(level * 100), 20u + unsigned(level));
  }
}

void MakeWideTree(const fs::path& folder, int count) {
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "f%03d long file name.dat", i);
    // Sizes cycle through 0 to 1800 bytes in steps of 300, so every seventh file is empty: file 7
    // has 0 bytes and file 8 has 300.
    WriteContent(folder / "wide" / name, static_cast<std::size_t>(i % 7 * 300), unsigned(i));
  }
  WriteContent(folder / "after.txt", 20, 99);
}

void Genisoimage(const std::vector<std::string>& options, const fs::path& source, const fs::path& image) {
  std::vector<std::string> argv = {"genisoimage", "-quiet"};
  // The character set is added only when the caller names none, which lets a test choose another
  // one for the source names.
  if (std::find(options.begin(), options.end(), "-input-charset") == options.end())
    argv.insert(argv.end(), {"-input-charset", "utf-8"});
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-o", image.string(), source.string()});
  Run(argv);
}

void XorrisoMkisofs(const std::vector<std::string>& options, const fs::path& source, const fs::path& image) {
  std::vector<std::string> argv = {"xorriso", "-as", "mkisofs", "-quiet", "-input-charset", "utf-8"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-o", image.string(), source.string()});
  Run(argv);
}

std::size_t SectorBytes(SectorFormat format) {
  switch (format) {
    case SectorFormat::Plain: return 2048;
    // A raw sector without its 12 sync and 4 header bytes: 2352 - 16 = 2336.
    case SectorFormat::Mode2Headerless: return 2336;
    default: return kRawSectorSize;
  }
}

void WriteSectors(const fs::path& file, uint64_t firstSector, SectorFormat format, std::string_view blocks) {
  if (blocks.size() % 2048 != 0) throw std::invalid_argument("WriteSectors takes whole blocks");
  const std::size_t size = SectorBytes(format);
  const std::size_t count = blocks.size() / 2048;
  std::string sectors(count * size, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    const auto* data = reinterpret_cast<const uint8_t*>(blocks.data() + i * 2048);
    auto* sector = reinterpret_cast<uint8_t*>(sectors.data() + i * size);
    // The address is the sector's number in the whole file, not in this call, so sectors written
    // in several calls carry continuous addresses.
    const auto address = static_cast<uint32_t>(firstSector + i);
    uint8_t raw[kRawSectorSize];
    switch (format) {
      case SectorFormat::Plain: std::memcpy(sector, data, 2048); break;
      case SectorFormat::Mode1Raw: MakeMode1Sector(sector, address, data); break;
      case SectorFormat::Mode2Form1: MakeMode2Form1Sector(sector, address, data); break;
      case SectorFormat::Mode2Headerless:
        // The full sector is built first, then everything from the sub-header on is copied and the
        // leading 16 bytes are left out.
        MakeMode2Form1Sector(raw, address, data);
        std::memcpy(sector, raw + 16, 2336);
        break;
    }
  }
  // Without O_TRUNC, earlier contents stay, so a file can be filled by several calls. The write
  // offset counts all earlier sectors at this format's size: plain sector 16 goes to byte 32768, a
  // headerless one to 37376. A skipped range reads as zeros.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), file.string());
  const ssize_t written = ::pwrite(fd, sectors.data(), sectors.size(), static_cast<off_t>(firstSector * size));
  ::close(fd);
  if (written != static_cast<ssize_t>(sectors.size())) throw std::runtime_error("short write to " + file.string());
}

std::string ReadFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file, unlike PatchBytes. It does not create the parent folder, which is why
// WriteContent does that first.
void WriteFileBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// 75 sectors make a second and 4500 a minute. Sector 4650 gives "01:02:00"; no lead-in offset is
// added, so sector 0 is "00:00:00".
std::string MsfText(uint64_t sector) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(sector / 4500), unsigned(sector / 75 % 60),
                unsigned(sector % 75));
  return text;
}

std::ostream& operator<<(std::ostream& out, const ListedEntry& entry) {
  return out << (entry.folder ? "folder" : std::to_string(entry.size) + " bytes");
}

Listing XorrisoListing(const fs::path& image, bool joliet) {
  // "norock" turns Rock Ridge off so that the Joliet names are read, while "ecma119" also turns
  // Joliet off and leaves the plain names.
  const CommandResult result = RunCommand(
      {"xorriso", "-read_fs", joliet ? "norock" : "ecma119", "-indev", image.string(), "-find", "/", "-exec", "lsdl"},
      {}, kToolEnvironment);
  if (result.exitCode != 0) throw std::runtime_error("xorriso failed: " + result.Describe());
  // -r-xr-xr-x    1 0        0               2 Dec 15 12:52 '/PATH'
  static const std::regex entry(R"(([d-])\S{9}\s+\d+\s+\S+\s+\S+\s+(\d+) \S+ +\d+ +\S+ '(.*)')");
  Listing listing;
  std::smatch match;
  for (const std::string& line : Lines(result.out)) {
    // Lines that are not a file or folder entry are skipped, and so is the root, which the other
    // listings do not contain either.
    if (!std::regex_match(line, match, entry) || match[3].str() == "/") continue;
    const bool folder = match[1].str() == "d";
    listing[match[3].str()] = {folder, folder ? 0 : std::stoull(match[2].str())};
  }
  return listing;
}

void XorrisoExtract(const fs::path& image, bool joliet, const fs::path& folder) {
  Run({"xorriso", "-osirrox", "on:auto_chmod_on", "-read_fs", joliet ? "norock" : "ecma119", "-indev",
       image.string(), "-extract", "/", folder.string()});
}

void SevenZipExtract(const fs::path& image, const fs::path& folder) {
  // The type is forced to ISO rather than detected, and -y answers any question, so the tool does
  // not wait for input. The folder must follow -o without a space.
  Run({"7z", "x", "-tiso", "-y", "-bd", "-o" + folder.string(), image.string()});
}

Listing FolderListing(const fs::path& folder) {
  Listing listing;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    const bool isFolder = item.is_directory();
    // The leading "/" and the zero size for folders match the other listings, so the results can
    // be compared directly.
    listing["/" + fs::relative(item.path(), folder).string()] = {isFolder, isFolder ? 0 : item.file_size()};
  }
  return listing;
}

std::string CompareFolders(const fs::path& expected, const fs::path& got) {
  const Listing want = FolderListing(expected), have = FolderListing(got);
  std::string differences;
  for (const auto& [path, entry] : want) {
    const auto found = have.find(path);
    if (found == have.end()) {
      differences += "missing: " + path + "\n";
    } else if (!(found->second == entry)) {
      // Kind and size are compared before any bytes are read. The substr(1) below removes the
      // leading "/", since joining an absolute path would discard the folder in front of it.
      differences += path + ": differs in kind or size\n";
    } else if (!entry.folder && ReadFileBytes(expected / path.substr(1)) != ReadFileBytes(got / path.substr(1))) {
      differences += path + ": different bytes\n";
    }
  }
  // The first loop sees only expected paths; this one reports what exists in the second folder
  // alone.
  for (const auto& [path, entry] : have)
    if (!want.contains(path)) differences += "not expected: " + path + "\n";
  return differences;
}

uint64_t SumOfFileSizes(const Listing& listing) {
  uint64_t sum = 0;
  for (const auto& [path, entry] : listing) sum += entry.folder ? 0 : entry.size;
  return sum;
}

std::string ShownName(const TCindervale& project, const TDirRec& node) {
  // The name is taken from the Joliet field when the project has a Joliet descriptor and from the
  // ISO field otherwise, so paths given to FindNode must use the matching form.
  std::string text;
  if (project.FHasJolietSvd) NameToString(project.Codec(), node.JolietName, kNameModeJoliet, text);
  else text = node.IsoName;
  return WithoutVersion(text);
}

Listing ProjectListing(const TCindervale& project) {
  Listing listing;
  std::vector<std::pair<const TDirRec*, std::string>> folders = {{project.Root(), ""}};
  // The child chains are walked, not FNodes, so a broken link shows; the count bounds a cycle.
  std::size_t visits = 0;
  while (!folders.empty() && visits <= project.NodeCount()) {
    // The pair is copied, not referenced, because pop_back destroys the element and emplace_back
    // below may move the others.
    const auto [folder, path] = folders.back();
    folders.pop_back();
    for (const TDirRec* child = folder->FirstChild; child && visits++ <= project.NodeCount();
         child = child->NextSibling) {
      const std::string childPath = path + "/" + ShownName(project, *child);
      const bool isFolder = IsDirectory(*child);
      listing[childPath] = {isFolder, isFolder ? 0 : child->DataSize};
      if (isFolder) folders.emplace_back(child, childPath);
    }
  }
  return listing;
}

// Siblings are compared by the name a reader shows, and the first match wins when two show the
// same one. A path without parts gives the root; a missing part gives null.
TDirRec* FindNode(const TCindervale& project, const std::string& path) {
  TDirRec* node = project.Root();
  for (const std::string& part : PathParts(path)) {
    TDirRec* child = node->FirstChild;
    while (child && ShownName(project, *child) != part) child = child->NextSibling;
    if (!child) return nullptr;
    node = child;
  }
  return node;
}

std::string FileFromImage(const TCindervale& project, const TDirRec& node) {
  ImageSectors image(project.FDataFile, project.Geometry());
  std::vector<TFileExtent> parts = node.SourceParts;
  // A node without a list of parts is read as one extent, from its own record and data size.
  if (parts.empty()) parts.push_back({node.IsoEntry.Extent(), static_cast<uint32_t>(node.DataSize)});
  std::string bytes;
  for (const TFileExtent& part : parts) {
    // Whole blocks are read, so the buffer is rounded up: 2049 bytes need 4096 and 0 need none.
    // Only part.Length bytes are then appended, so no padding gets between the parts.
    std::string extent((uint64_t{part.Length} + 2047) / 2048 * 2048, '\0');
    image.ReadBlocks(part.Block, extent.size() / 2048, reinterpret_cast<uint8_t*>(extent.data()));
    bytes.append(extent, 0, part.Length);
  }
  return bytes;
}

uint64_t RecordOffset(const fs::path& image, const std::string& path, bool joliet) {
  const std::string bytes = ReadFileBytes(image);
  const TextCodec codec;
  // The search starts at the root record inside the descriptor. Each record found supplies the
  // extent and length of the next directory to search, and for "/" the root record's own offset is
  // returned.
  uint64_t record = DescriptorOffset(bytes, joliet) + kRootRecordPosition;
  for (const std::string& part : PathParts(path))
    record = FindInDirectory(codec, bytes, Le32(bytes, record + kRecordExtent), Le32(bytes, record + kRecordDataLength),
                             part, joliet);
  return record;
}

uint32_t RecordExtent(const fs::path& image, uint64_t recordOffset) {
  return Le32(ReadFileBytes(image), recordOffset + kRecordExtent);
}

void PatchBytes(const fs::path& file, uint64_t offset, std::string_view bytes) {
  // Opening for both reading and writing keeps the rest of the file and fails when the file does
  // not exist.
  std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
  stream.seekp(static_cast<std::streamoff>(offset));
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!stream) throw std::runtime_error("cannot patch " + file.string());
}

// ISO 9660 stores such numbers little-endian and then big-endian. The value 18 becomes 12 00 00 00
// 00 00 00 12 in hex, so readers of either half see the change.
void PatchBoth32(const fs::path& file, uint64_t offset, uint32_t value) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    bytes[static_cast<std::size_t>(7 - i)] = static_cast<char>(value >> (8 * i));
  }
  PatchBytes(file, offset, bytes);
}

std::string DirectoryRecord(uint32_t extent, uint32_t length, bool folder, std::string_view identifier) {
  // A pad byte keeps the record's length even: a one-byte identifier gives 34 bytes and a two-byte
  // one 36. The length is stored in a single byte, so the record must not exceed 255 bytes.
  std::string record(33 + identifier.size() + (identifier.size() % 2 == 0 ? 1 : 0), '\0');
  const auto both32 = [&](std::size_t at, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
      record[at + i] = static_cast<char>(value >> (8 * i));
      record[at + 7 - i] = static_cast<char>(value >> (8 * i));
    }
  };
  record[0] = static_cast<char>(record.size());
  both32(kRecordExtent, extent);
  both32(kRecordDataLength, length);
  record[25] = folder ? 2 : 0;
  record[28] = 1;  // volume sequence number 1, both byte orders
  record[31] = 1;
  record[kRecordNameLength] = static_cast<char>(identifier.size());
  record.replace(33, identifier.size(), identifier);
  return record;
}

namespace {

// Blocks 0 to 17 of a crafted image: system area, a primary descriptor whose root record is
// given, and the terminator.
std::string CraftedHead(const std::string& rootRecord) {
  std::string bytes(18 * 2048, '\0');
  const auto descriptor = [&](std::size_t block, char type) {
    bytes[block * 2048] = type;
    bytes.replace(block * 2048 + 1, 6, "CD001\x01");
  };
  descriptor(16, 1);
  // Volume set size and number, block size and structure version, so a save that keeps the
  // descriptor's fields gives an image other readers accept.
  const auto both16 = [&](std::size_t at, uint16_t value) {
    const char pair[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    // The low byte comes first and last, so 2048 is written as 00 08 08 00 in hex.
    bytes.replace(16 * 2048 + at, 4, std::string{pair[0], pair[1], pair[1], pair[0]});
  };
  both16(120, 1);
  both16(124, 1);
  both16(128, 2048);
  bytes[16 * 2048 + 881] = 1;
  bytes.replace(16 * 2048 + kRootRecordPosition, rootRecord.size(), rootRecord);
  descriptor(17, '\xFF');
  return bytes;
}

}  // namespace

void WriteImageWithRoot(const fs::path& image, const std::vector<std::string>& records) {
  constexpr uint32_t kRoot = 18;
  // The length is not known yet, so zero holds its place. Both records take 34 bytes, which lets
  // the final ones replace these 68 bytes without moving anything after them.
  std::string root = DirectoryRecord(kRoot, 0, true, std::string(1, '\0')) +
                     DirectoryRecord(kRoot, 0, true, std::string(1, '\1'));
  for (const std::string& record : records) {
    // A record that would cross a block edge starts the next block instead: at 2030 bytes used, a
    // 34-byte record would end at 2064, so zeros fill the block up to 2048.
    if (root.size() % 2048 + record.size() > 2048) root.resize((root.size() / 2048 + 1) * 2048, '\0');
    root += record;
  }
  root.resize((root.size() + 2047) / 2048 * 2048, '\0');
  const auto length = static_cast<uint32_t>(root.size());
  // "." and ".." carry the root's size too.
  root.replace(0, 68, DirectoryRecord(kRoot, length, true, std::string(1, '\0')) +
                          DirectoryRecord(kRoot, length, true, std::string(1, '\1')));
  WriteFileBytes(image, CraftedHead(DirectoryRecord(kRoot, length, true, std::string(1, '\0'))) + root);
}

void WriteFolderChainImage(const fs::path& image, int depth) {
  constexpr uint32_t kFirst = 18;
  // The root is counted as well: depth 2 uses blocks 18, 19 and 20, the last two being nested
  // folders named "D".
  const auto count = static_cast<std::size_t>(depth) + 1;
  std::string bytes = CraftedHead(DirectoryRecord(kFirst, 2048, true, std::string(1, '\0')));
  bytes.resize((kFirst + count) * 2048, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    const auto self = static_cast<uint32_t>(kFirst + i);
    // Each folder's second record points one block back to its parent, except the root's, which
    // points to itself. The last folder gets no child record, and that ends the chain.
    std::string block = DirectoryRecord(self, 2048, true, std::string(1, '\0')) +
                        DirectoryRecord(i == 0 ? self : self - 1, 2048, true, std::string(1, '\1'));
    if (i + 1 < count) block += DirectoryRecord(self + 1, 2048, true, "D");
    bytes.replace((kFirst + i) * 2048, block.size(), block);
  }
  WriteFileBytes(image, bytes);
}

}  // namespace voluminar::test
