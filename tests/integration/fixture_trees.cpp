/*
 * Supplies the source trees that image checks run on, together with the names expected in the ISO
 * 9660 and Joliet trees. A case flows from the table in ImageCases to BuildSourceTree, which makes
 * its files on disk, and the folder returned there goes into PathArguments to form the command
 * line. File data is not stored: ContentOf derives it from the entry's path and size, so a check
 * can produce the same bytes again for comparison.
 */
#include "integration/fixture_trees.h"

namespace voluminar::test {
namespace {

// The count is in units, not bytes: 70 times "長" is 70 UTF-16 units for Joliet but 210 bytes in
// UTF-8.
std::string Repeat(const std::string& unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

// One name of the long-names tree and what it becomes at each setting; empty: unchanged (ISO:
// upper-cased). Chosen around the limits: level 1's 8.3, level 2's 31, Joliet's 64 and 110,
// numbering past ~9, names cut inside multi-byte characters, and a dotted folder name.
struct LongName {
  std::string source;
  int64_t size;
  std::string isoLevel1;
  std::string isoLevel2;
  std::string jolietStandard;
  std::string jolietExtended;
};

std::vector<LongName> LongNames() {
  // The numbers in the variable names are whole lengths with ".txt": 66 + 4 = 70 lies between the
  // two Joliet limits, 120 exceeds both, and 64 and 65 straddle the lower one.
  const std::string j70 = Repeat("j", 66) + ".txt";
  const std::string k120 = Repeat("k", 116) + ".txt";
  const std::string m64 = Repeat("m", 60) + ".txt";
  const std::string n65 = Repeat("n", 61) + ".txt";
  const std::string long74 = Repeat("長", 70) + ".txt";
  // Sources are whole paths, expected names only the last component. Cut names fill their limit:
  // 58 + "~1" + ".txt" is 64, 104 + 6 is 110, and 25 + 6 is 31. ISO limits count UTF-8 bytes here,
  // so eight "長" (24 bytes) fit where a ninth would pass 25.
  std::vector<LongName> names = {
      {"A.TEXT", 1, "A.TEX", "", "", ""},
      {"Level Two Name Of Forty Characters 1.txt", 2, "LEVEL ~1.TXT", "LEVEL TWO NAME OF FORTY C~1.TXT", "", ""},
      {"Level Two Name Of Forty Characters 2.txt", 3, "LEVEL ~2.TXT", "LEVEL TWO NAME OF FORTY C~2.TXT", "", ""},
      {"Mixed Case Folder", kFolder, "MIXED ~1", "", "", ""},
      {"Mixed Case Folder/ReadMe.Txt", 4, "", "", "", ""},
      {"Mixed Case Folder/Sub Folder.With.Dots", kFolder, "SUB FO~1.DOT", "", "", ""},
      {"Mixed Case Folder/Sub Folder.With.Dots/x.y.z.longext", 5, "X.Y.Z.LON", "", "", ""},
      {"Readme.txt", 6, "", "", "", ""},
      {"archive.tar.gz", 7, "ARCHIV~1.GZ", "", "", ""},
      {"café.txt", 8, "", "", "", ""},
      {"document one.txt", 9, "DOCUME~1.TXT", "", "", ""},
      {"document two.txt", 10, "DOCUME~2.TXT", "", "", ""},
      {j70, 11, "JJJJJJ~1.TXT", Repeat("J", 25) + "~1.TXT", Repeat("j", 58) + "~1.txt", ""},
      {k120, 12, "KKKKKK~1.TXT", Repeat("K", 25) + "~1.TXT", Repeat("k", 58) + "~1.txt", Repeat("k", 104) + "~1.txt"},
      {m64, 13, "MMMMMM~1.TXT", Repeat("M", 25) + "~1.TXT", "", ""},
      {"my long filename.html", 14, "MY LON~1.HTM", "", "", ""},
      {n65, 15, "NNNNNN~1.TXT", Repeat("N", 25) + "~1.TXT", Repeat("n", 58) + "~1.txt", ""},
      {"reports", kFolder, "", "", "", ""},
      {"漢字テキスト.txt", 16, "漢字~1.TXT", "", "", ""},
      {"資料", kFolder, "", "", "", ""},
      {"資料/説明書.txt", 17, "説明~1.TXT", "", "", ""},
      {long74, 18, "長長~1.TXT", Repeat("長", 8) + "~1.TXT", Repeat("長", 58) + "~1.txt", ""},
  };
  // From ten on the number takes another character and the stem gives one up, so the part before
  // the dot stays at eight: REPORT~9, then REPOR~10.
  const char* const numbered[] = {"REPORT~1.TXT", "REPORT~2.TXT", "REPORT~3.TXT", "REPORT~4.TXT",
                                  "REPORT~5.TXT", "REPORT~6.TXT", "REPORT~7.TXT", "REPORT~8.TXT",
                                  "REPORT~9.TXT", "REPOR~10.TXT", "REPOR~11.TXT"};
  for (int i = 0; i < 11; ++i) {
    // Padding makes text order agree with number order; unpadded, 10 and 11 would sort before 2,
    // while numbered[i] is paired by number.
    const std::string number = (i < 9 ? "0" : "") + std::to_string(i + 1);
    // Sizes 20 to 30 continue past the table's 1 to 18, so every file in this tree has a size of
    // its own.
    names.push_back({"reports/report number " + number + ".txt", 20 + i, numbered[i], "", "", ""});
  }
  return names;
}

// The tree is the same for each setting; only the expected columns and the label change. An
// isoLevel other than 1 selects the level 2 column.
ImageCase LongNamesCase(int isoLevel, bool jolietLong) {
  ImageCase c;
  c.label = std::string("LongNamesAtIsoLevel") + (isoLevel == 1 ? "1" : "2") +
            (jolietLong ? "JolietExtended" : "JolietStandard");
  c.isoLevel = isoLevel;
  c.jolietLong = jolietLong;
  c.paths = {""};
  for (const LongName& n : LongNames())
    c.entries.push_back({n.source, n.size, isoLevel == 1 ? n.isoLevel1 : n.isoLevel2,
                         jolietLong ? n.jolietExtended : n.jolietStandard});
  return c;
}

std::vector<ImageCase> MakeCases() {
  std::vector<ImageCase> cases;

  ImageCase empty;
  empty.label = "EmptyRootWithDefaultTexts";
  empty.volumeTexts = false;
  empty.paths = {""};
  // 16 blocks of system area + 3 descriptors (primary, Joliet, terminator) + 2 + 2 = 23, with no
  // file data to add.
  empty.blocks = 23;  // descriptors, two path tables, two root directories
  cases.push_back(empty);

  // Eight levels of folders, the deepest ISO 9660 allows; folders and a file added by name.
  ImageCase nested;
  nested.label = "NestedFolders";
  // These must cover each top-level entry below, or the expected tree would hold something the
  // command line never added. The eight levels count the root: root, then a to g.
  nested.paths = {"a", "sibling", "top.txt"};
  nested.entries = {
      {"top.txt", 5, "", ""},
      {"a", kFolder, "", ""},
      {"a/a.txt", 1, "", ""},
      {"a/b", kFolder, "", ""},
      {"a/b/b.dat", 2049, "", ""},
      {"a/b/c", kFolder, "", ""},
      {"a/b/c/d", kFolder, "", ""},
      {"a/b/c/d/d.txt", 3, "", ""},
      {"a/b/c/d/e", kFolder, "", ""},
      {"a/b/c/d/e/f", kFolder, "", ""},
      {"a/b/c/d/e/f/g", kFolder, "", ""},
      {"a/b/c/d/e/f/g/deep.bin", 300, "", ""},
      {"a/empty", kFolder, "", ""},
      {"sibling", kFolder, "", ""},
      {"sibling/noext", 0, "", ""},
      {"sibling/a", kFolder, "", ""},
      {"sibling/a/a.txt", 2, "", ""},
  };
  cases.push_back(nested);

  // Around the block size, the 204,800-byte read chunk and the 1 MiB kernel-copy threshold;
  // a small file after the big ones shows that their padding kept every later extent right.
  ImageCase sizes;
  sizes.label = "FileSizes";
  sizes.isoLevel = 2;
  sizes.paths = {""};
  // Neighbouring sizes differ by one byte: block.dat fills one 2048-byte block, block1.dat needs a
  // second.
  sizes.entries = {
      {"zero.dat", 0, "", ""},
      {"one.dat", 1, "", ""},
      {"block.dat", 2048, "", ""},
      {"block1.dat", 2049, "", ""},
      {"chunk.dat", 204800, "", ""},
      {"chunk1.dat", 204801, "", ""},
      {"k300.dat", 307200, "", ""},
      {"mib-1.dat", 1048575, "", ""},
      {"mib.dat", 1048576, "", ""},
      {"mib+1.dat", 1048577, "", ""},
      {"mib3+5.dat", 3 * 1048576 + 5, "", ""},
      {"sub", kFolder, "", ""},
      {"sub/big.dat", 3 * 1048576, "", ""},
      {"sub/empty.dat", 0, "", ""},
      {"zz_last.dat", 1, "", ""},
  };
  cases.push_back(sizes);

  for (const int level : {1, 2})
    for (const bool jolietLong : {false, true}) cases.push_back(LongNamesCase(level, jolietLong));

  // Without Joliet the readers show the ISO 9660 names. These are ASCII: readers take ISO 9660
  // identifiers as ASCII (d-characters), and xorriso replaces names with other bytes.
  ImageCase noJoliet;
  noJoliet.label = "NoJolietIsoLevel2";
  noJoliet.joliet = false;
  noJoliet.isoLevel = 2;
  noJoliet.paths = {""};
  // The longer extension leaves less for the stem: 24 + "~1" + ".TEXT" is 31.
  noJoliet.entries = {
      {"Mixed Case Name.Txt", 1, "", ""},
      {"name with  two  spaces.dat", 2, "", ""},
      {"A Long Name Beyond Thirty One Characters.text", 3, "A LONG NAME BEYOND THIRT~1.TEXT", ""},
      {"Folder One", kFolder, "", ""},
      {"Folder One/lower.txt", 4, "", ""},
      {"Folder One/Inner Folder", kFolder, "", ""},
      {"Folder One/Inner Folder/deep file.bin", 2049, "", ""},
  };
  cases.push_back(noJoliet);
  return cases;
}

uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  // The cast keeps bytes from 0x80 up, as in the non-ASCII names, from being sign-extended where
  // char is signed, which would change the hash between platforms.
  for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
  return hash;
}

}  // namespace

const std::vector<ImageCase>& ImageCases() {
  // Built on the first call and kept until the program ends, so callers may hold references to the
  // cases.
  static const std::vector<ImageCase> cases = MakeCases();
  return cases;
}

// The size must not be kFolder: -1 would become a huge unsigned length. BuildSourceTree branches
// on it first.
std::string ContentOf(const std::string& source, int64_t size) {
  std::string content(static_cast<std::size_t>(size), '\0');
  // The lowest bit is set because a xorshift state of zero stays zero and would give nothing but
  // zero bytes.
  uint64_t state = Fnv1a(source) | 1;
  for (char& c : content) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = static_cast<char>(state >> 56);
  }
  return content;
}

std::filesystem::path BuildSourceTree(const ImageCase& imageCase, TempTree& tree) {
  // Made before the loop, so a case without entries still has a source folder.
  const std::filesystem::path folder = tree.Folder("src");
  for (const TreeEntry& entry : imageCase.entries) {
    // Only the path on disk gets the "src/" prefix; the content is seeded with entry.source alone,
    // and a check must pass that same string.
    const std::string relative = "src/" + entry.source;
    if (entry.size == kFolder) tree.Folder(relative);
    else tree.File(relative, ContentOf(entry.source, entry.size));
  }
  return folder;
}

std::vector<std::string> PathArguments(const ImageCase& imageCase, const std::filesystem::path& folder) {
  std::vector<std::string> arguments;
  for (const std::string& path : imageCase.paths)
    arguments.push_back(path.empty() ? folder.string() + "/" : (folder / path).string());
  return arguments;
}

}  // namespace voluminar::test
