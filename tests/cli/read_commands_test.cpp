// info, ls, extract and convert run as a program on images other tools made, checked
// against what those tools see in the same images.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/crafted_iso.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/time_zone.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using Strings = std::vector<std::string>;
// Builds images with genisoimage or from crafted bytes, runs the program on them, and compares its
// output with xorriso, 7z or the source folder. SetUp makes one Joliet image, sample.iso, which
// many of the tests read directly or wrap into raw 2352-byte sectors, so different containers can
// be held to the same content. LongListing turns the program's text into the same Listing type the
// xorriso helper returns, and the two are then compared with a plain equality. Failing commands
// are also checked for what they leave behind: no output file or folder.
constexpr auto npos = std::string::npos;

class CliReadTest : public ::testing::Test {
 protected:
  test::TempTree tree;

  // The volume identifier and the publisher are set here because the info test looks for both.
  // Changing the options, or dropping -J, changes what several tests expect.
  void SetUp() override {
    test::MakeSampleTree(At("src"));
    test::Genisoimage({"-J", "-V", "SAMPLE", "-publisher", "Jane"}, At("src"), At("sample.iso"));
  }
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }

  // The sample image as raw MODE1/2352 sectors in a .bin with its cue sheet.
  std::string RawCue() {
    // The user data is that of sample.iso, block for block, so anything read through the sheet
    // must equal what is read from the image itself. Both files are written again at each call.
    test::WriteSectors(At("raw.bin"), 0, test::SectorFormat::Mode1Raw, test::ReadFileBytes(At("sample.iso")));
    test::WriteFileBytes(At("raw.cue"), "FILE \"raw.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    return At("raw.cue");
  }
  // ls -l output as a listing: path, folder or not, file size.
  static test::Listing LongListing(const std::string& out) {
    // Kept free of the date and time, which are only checked for their width; tests that care
    // about times compare the text itself.
    test::Listing listing;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
      // "d       2048 2024-05-06 07:08:09 /path"
      std::istringstream fields(text);
      std::string type, date, time, path;
      uint64_t size = 0;
      const bool read = static_cast<bool>(fields >> type >> size >> date >> time);
      // Drops the one space after the time. The rest of the line is then taken whole, so a path
      // with spaces such as "/Docs/Sub Folder" stays in one piece.
      fields.get();
      std::getline(fields, path);
      if (!read || (type != "d" && type != "-") || date.size() != 10 || time.size() != 8 || path.empty() ||
          path[0] != '/') {
        // Records the failure and goes on, so one bad line does not hide the others; the missing
        // entry also makes the later comparison fail.
        ADD_FAILURE() << "not an ls -l line: " << text;
        continue;
      }
      // A folder's size is set to 0, because the number shown for it is not a file size and the
      // listings compared with this one carry 0 there.
      listing[path] = {type == "d", type == "d" ? 0 : size};
    }
    return listing;
  }
};

// One image in five wrappings must give the same volume facts, while the container, the track mode
// and the geometry differ. User data starts at offset 16 in a MODE1 sector, after 12 bytes of sync
// and 4 of header, and at 24 in a MODE2 form 1 sector, which has 8 bytes of subheader more.
TEST_F(CliReadTest, InfoShowsContainerTracksGeometryAndVolume) {
  const std::string blocks = std::to_string(fs::file_size(At("sample.iso")) / 2048);
  test::WriteSectors(At("alone.bin"), 0, test::SectorFormat::Mode1Raw, test::ReadFileBytes(At("sample.iso")));
  test::WriteSectors(At("mode2.img"), 0, test::SectorFormat::Mode2Form1, test::ReadFileBytes(At("sample.iso")));
  // The name says ISO image but the sectors are raw, so the container has to be told from the
  // content and not from the extension.
  test::WriteSectors(At("raw.iso"), 0, test::SectorFormat::Mode1Raw, test::ReadFileBytes(At("sample.iso")));
  const struct {
    std::string image;
    Strings lines;
  } cases[] = {
      {At("sample.iso"),
       {"Container:       ISO image (.iso)", "  Session 01", "    Track 01  MODE1/2048  00:00:00  " + blocks + " sectors",
        "Sector geometry: 2048-byte sectors, 2048 user bytes at offset 0, track offset 0"}},
      {RawCue(),
       {"Container:       cue sheet with its data file", "Data file:       " + At("raw.bin"),
        "    Track 01  MODE1/2352  00:00:00  " + blocks + " sectors",  // every sector of the file, as bchunk cuts it
        "Sector geometry: 2352-byte sectors, 2048 user bytes at offset 16, track offset 0"}},
      {At("alone.bin"),
       {"Container:       raw image (.bin without a cue sheet)", "Data file:       " + At("alone.bin"),
        "    Track 01  MODE1/2352  00:00:00  " + blocks + " sectors"}},
      {At("mode2.img"),
       {"Container:       raw image", "    Track 01  MODE2/2352  00:00:00  " + blocks + " sectors",
        "Sector geometry: 2352-byte sectors, 2048 user bytes at offset 24, track offset 0"}},
      {At("raw.iso"),
       {"Container:       raw image (.iso of raw sectors)", "    Track 01  MODE1/2352  00:00:00  " + blocks + " sectors",
        "Sector geometry: 2352-byte sectors, 2048 user bytes at offset 16, track offset 0"}},
  };
  uint64_t files = 0, folders = 0;
  // The expected counts come from the folder the image was made from, not from any reader of the
  // image.
  for (const auto& [path, entry] : test::FolderListing(At("src"))) ++(entry.folder ? folders : files);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const auto result = RunCli({"info", c.image});
    ASSERT_EQ(result.status, 0) << result.err;
    Strings expected = c.lines;
    // These lines hold for every case. The size in bytes is that of sample.iso even where the file
    // read is raw and larger, since a volume is counted in 2048-byte blocks.
    expected.insert(expected.end(), {"Volume size:     " + blocks + " blocks (" + std::to_string(fs::file_size(At("sample.iso"))) + " bytes)", "File systems:    ISO 9660, Joliet", "  Volume identifier:      SAMPLE",
                                     "  Publisher:              Jane", "Files:           " + std::to_string(files),
                                     "Folders:         " + std::to_string(folders)});
    // The line end is part of the search, so an expected "Files: 3" is not satisfied by a count of
    // 30.
    for (const std::string& line : expected) EXPECT_NE(result.out.find(line + "\n"), npos) << line << "\n" << result.out;
    // Both descriptors carry the volume identifier: once as bytes, once as UCS-2.
    EXPECT_NE(result.out.find("Volume identifier:      SAMPLE", result.out.find("Joliet volume:")), npos);
  }
}

TEST_F(CliReadTest, TrackOptionChoosesTheDescriptorsRead) {
  // Track 2 is a second image made to stand 1000 sectors into the same file.
  test::Genisoimage({"-J", "-V", "SECOND", "-C", "0,1000"}, At("src/Docs"), At("second.iso"));
  // The first image must be shorter than 1000 sectors, or the second one, written at sector 1000
  // of the same file, would overwrite its end. The option -C 0,1000 made the second image's own
  // addresses count from there as well.
  test::WriteSectors(At("two.bin"), 0, test::SectorFormat::Mode1Raw, test::ReadFileBytes(At("sample.iso")));
  test::WriteSectors(At("two.bin"), 1000, test::SectorFormat::Mode1Raw, test::ReadFileBytes(At("second.iso")));
  // Sector 1000 is 13 seconds and 25 frames at 75 frames a second, so the index of track 2 stands
  // at 00:13:25.
  test::WriteFileBytes(At("two.cue"), "FILE \"two.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                      "  TRACK 02 MODE1/2352\n    INDEX 01 " + test::MsfText(1000) + "\n");
  const auto second = RunCli({"info", At("two.cue"), "--track", "2"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("Volume identifier:      SECOND"), npos) << second.out;
  const auto listed = RunCli({"ls", At("two.cue"), "--track", "2"});
  // The paths start below Docs because the second image was made from that folder, which shows
  // that the file system of track 2 was listed and not the first one.
  EXPECT_EQ(listed.out, "/Guide.txt\n/Sub Folder\n/Sub Folder/Empty Folder\n/Sub Folder/deep.txt\n") << listed.err;

  const auto first = RunCli({"info", At("two.cue")});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("Volume identifier:      SAMPLE"), npos) << first.out;
  // Without --track the command still succeeds; the hint goes to the error stream and leaves the
  // normal output alone.
  EXPECT_NE(first.err.find("the first track is read (--track N chooses another)"), npos) << first.err;
}

// --track naming a track the image does not have, or one that holds no data, ends the command
// with an error instead of reading another track.
TEST_F(CliReadTest, TrackOptionNamingNoDataTrackIsAnError) {
  test::WriteSectors(At("mixed.bin"), 0, test::SectorFormat::Mode1Raw, test::ReadFileBytes(At("sample.iso")));
  // The length of the first track in raw sectors is also the number of the first free sector,
  // where the second track begins.
  const uint64_t sectors = fs::file_size(At("mixed.bin")) / 2352;
  // These ten sectors are laid out like data too. It is the sheet that calls them AUDIO, and the
  // expected errors go by the sheet.
  test::WriteSectors(At("mixed.bin"), sectors, test::SectorFormat::Mode1Raw, std::string(10 * 2048, '\0'));
  test::WriteFileBytes(At("mixed.cue"), "FILE \"mixed.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n    INDEX 01 " + test::MsfText(sectors) + "\n");
  const struct {
    Strings args;
    std::string error;
  } cases[] = {
      {{"info", At("sample.iso"), "--track", "2"}, "--track 2: the image holds no track 2, only 1 track"},
      {{"ls", At("mixed.cue"), "--track", "3"}, "--track 3: the image holds no track 3, only 2 tracks"},
      {{"info", At("mixed.cue"), "--track", "2"}, "--track 2: track 2 is an audio track, not a data track"},
      {{"extract", At("mixed.cue"), "-C", At("out"), "--track", "2"}, "--track 2: track 2 is an audio track"},
      {{"convert", At("mixed.cue"), At("converted.iso"), "--track", "2"}, "--track 2: track 2 is an audio track"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const auto result = RunCli(c.args);
    EXPECT_EQ(result.status, 1) << result.err;
    // The track must be refused before anything is printed, so a caller reading the output never
    // gets part of another track.
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_NE(result.err.find(c.error), npos) << result.err;
  }
  EXPECT_FALSE(fs::exists(At("out")));
  EXPECT_FALSE(fs::exists(At("converted.iso")));
  // The same sheet with a valid track number works, so the errors above come from the choice of
  // track and not from the image.
  const auto first = RunCli({"info", At("mixed.cue"), "--track", "1"});
  EXPECT_EQ(first.status, 0) << first.err;
}

TEST_F(CliReadTest, LsShowsWhatXorrisoSees) {
  const auto plain = RunCli({"ls", At("sample.iso")});
  const auto detailed = RunCli({"ls", "-l", At("sample.iso")});
  ASSERT_EQ(detailed.status, 0) << detailed.err;
  const test::Listing listing = LongListing(detailed.out);
  // Compares names, kinds and file sizes through the Joliet tree, which sample.iso has because of
  // -J.
  EXPECT_EQ(listing, test::XorrisoListing(At("sample.iso"), true));
  // A folder comes before what it holds.
  EXPECT_LT(plain.out.find("/Docs\n"), plain.out.find("/Docs/Guide.txt\n"));
  // A listing keeps one entry for a path, so a path printed twice would vanish in it; the number
  // of lines brings it to light.
  EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), static_cast<long>(listing.size()));
}

// A folder argument lists what the folder holds, a file argument the file itself, and the names
// printed are those in the image, not those typed. A path that goes on below a file, or an input
// that is no image, fails with nothing on the output.
TEST_F(CliReadTest, LsFindsPathsIgnoringCaseAndVersion) {
  test::Genisoimage({}, At("src"), At("iso-only.iso"));  // ISO 9660 names only, with ;1
  const struct {
    Strings arguments;
    int status;
    std::string out;
  } cases[] = {
      {{"ls", At("iso-only.iso"), "/pictures"}, 0, "/PICTURES/PHOTO.JPG;1\n"},
      {{"ls", At("iso-only.iso"), "pictures/photo.jpg"}, 0, "/PICTURES/PHOTO.JPG;1\n"},
      {{"ls", At("iso-only.iso"), "/PICTURES/PHOTO.JPG;1"}, 0, "/PICTURES/PHOTO.JPG;1\n"},
      {{"ls", At("sample.iso"), "/docs/SUB FOLDER"}, 0, "/Docs/Sub Folder/Empty Folder\n/Docs/Sub Folder/deep.txt\n"},
      {{"ls", At("sample.iso"), "/nothing"}, 1, ""},
      {{"ls", At("sample.iso"), "/readme.txt/more"}, 1, ""},
      {{"ls", At("src/readme.txt")}, 1, ""},
  };
  for (const auto& c : cases) {
    const auto result = RunCli(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments.back() << result.err;
    EXPECT_EQ(result.out, c.out) << c.arguments.back();
  }
  EXPECT_NE(RunCli({"ls", At("sample.iso"), "/nothing"}).err.find("'/nothing' is not in the image"), npos);
}

TEST_F(CliReadTest, LsAndMessagesShowHostileNamesEscaped) {
  // Names any Linux file system takes; in the image they are Rock Ridge names, which keep
  // control characters (Joliet takes '_' for them).
  const struct {
    std::string name;
    // The last but one name holds the bytes E2 80 AE, which are U+202E, the mark that turns the
    // writing direction; it must show as an escape. The accented letters of the last name are
    // ordinary text and must pass unchanged.
    std::string shown;
  } names[] = {
      {"clear\x1b[2J", "clear\\x1b[2J"},
      {"two\nlines", "two\\nlines"},
      {"over\rwrite", "over\\rwrite"},
      {"tab\there", "tab\\there"},
      {"photo\xE2\x80\xAEgpj.exe", "photo\\u202egpj.exe"},
      {"plain \xC3\xA9t\xC3\xA9", "plain \xC3\xA9t\xC3\xA9"},
  };
  for (const auto& n : names) tree.File("hostile/" + n.name, "x");
  ASSERT_EQ(RunCli({"make", "-R", "-o", At("hostile.iso"), At("hostile/")}).status, 0);
  const auto result = RunCli({"ls", At("hostile.iso")});
  ASSERT_EQ(result.status, 0) << result.err;
  Strings lines;
  std::istringstream out(result.out);
  // Splitting at line ends is itself a check: a name printed with its raw newline would give one
  // line too many.
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  // Both sides are sorted because the order of names inside the image is not what is tested here.
  std::sort(lines.begin(), lines.end());
  Strings expected;
  for (const auto& n : names) expected.push_back("/" + n.shown);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);

  const auto missing = RunCli({"ls", At("hostile.iso"), "/gone\x1b]0;title\x07"});
  // The whole error text is compared, so no raw control character can slip through beside the
  // escaped ones.
  EXPECT_EQ(missing.err, "voluminar-cli: error: '/gone\\x1b]0;title\\x07' is not in the image\n");
}

TEST_F(CliReadTest, ExtractGivesWhat7zExtracts) {
  test::SevenZipExtract(At("sample.iso"), At("seen"));
  for (const std::string& image : {At("sample.iso"), RawCue()}) {
    SCOPED_TRACE(image);
    // Clears the first image's files; left in place, they would bring up the question about
    // overwriting in the second round.
    fs::remove_all(At("out"));
    const auto result = RunCli({"extract", image, "-C", At("out")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test::CompareFolders(At("seen"), At("out")), "");
  }
  // Chosen items land directly in the target under their own names, without the folders above
  // them: /Docs/Sub Folder becomes /Sub Folder. Case and a missing leading slash do not matter.
  const auto some = RunCli({"extract", At("sample.iso"), "/docs/sub folder", "README.TXT", "-C", At("some")});
  EXPECT_EQ(some.status, 0) << some.err;
  EXPECT_EQ(test::FolderListing(At("some")),
            (test::Listing{{"/Sub Folder", {true, 0}},
                           {"/Sub Folder/deep.txt", {false, 10}},
                           {"/Sub Folder/Empty Folder", {true, 0}},
                           {"/readme.txt", {false, 100}}}));
}

TEST_F(CliReadTest, ExtractKeepsExistingFilesUnlessTold) {
  ASSERT_EQ(RunCli({"extract", At("sample.iso"), "-C", At("out")}).status, 0);
  const std::string original = test::ReadFileBytes(At("out/readme.txt"));
  // Different bytes from those in the image, so a kept file and a replaced one can be told apart.
  test::WriteFileBytes(At("out/readme.txt"), "changed");

  // Only readme.txt is in the way. Guide.txt, named by itself, goes to the top of the folder and
  // not to out/Docs, so exactly one file is reported as kept.
  const auto kept = RunCli({"extract", At("sample.iso"), "/readme.txt", "/Docs/Guide.txt", "-C", At("out")});
  EXPECT_EQ(kept.status, 1);
  for (const std::string& text : {At("out") + "/readme.txt already exists, overwrite it?",
                                  std::string("answered No to all because there is no terminal to ask"),
                                  std::string("1 existing file was kept, not overwritten (--overwrite replaces them)")})
    EXPECT_NE(kept.err.find(text), npos) << text << "\n" << kept.err;
  EXPECT_EQ(test::ReadFileBytes(At("out/readme.txt")), "changed");

  const auto replaced = RunCli({"extract", At("sample.iso"), "/readme.txt", "-C", At("out"), "--overwrite"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(test::ReadFileBytes(At("out/readme.txt")), original);

  // One path that is not found is enough for status 1, even though the other one named is in the
  // image.
  const auto missing = RunCli({"extract", At("sample.iso"), "/nothing", "/readme.txt", "-C", At("out"), "--overwrite"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("'/nothing' is not in the image"), npos) << missing.err;
}

// ls -l shows the instant a record names in the local time of whoever lists it, and extract
// gives the files and folders that instant, wherever the image was made.
TEST_F(CliReadTest, RecordTimesAreShownInLocalTimeAndKeptByExtract) {
  const std::time_t instant = 1714968960;  // 2024-05-06 04:16:00 UTC
  tree.File("zoned/sub/t.txt", "t");
  // The times are set once the file exists, because creating it changes the time of the folder
  // around it.
  for (const char* path : {"zoned/sub/t.txt", "zoned/sub"}) {
    const timespec times[2] = {{instant, 0}, {instant, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, At(path).c_str(), times, 0), 0);
  }
  {
    // The zone holds only inside this block, so the image is made in one zone and read in others.
    const test::TimeZone made("Asia/Shanghai");  // records of 12:16:00 +08:00
    test::Genisoimage({"-J"}, At("zoned"), At("zoned.iso"));
  }
  // Each line is the same instant moved by the zone's offset on that day: St. John's is 2 hours 30
  // minutes behind UTC in May, so 04:16 becomes 01:46, and Kiritimati is 14 hours ahead, so it
  // becomes 18:16.
  const struct {
    const char* zone;
    std::string line;
  } cases[] = {
      {"UTC", "-          1 2024-05-06 04:16:00 /sub/t.txt\n"},
      {"Asia/Shanghai", "-          1 2024-05-06 12:16:00 /sub/t.txt\n"},
      {"America/New_York", "-          1 2024-05-06 00:16:00 /sub/t.txt\n"},
      {"Pacific/Kiritimati", "-          1 2024-05-06 18:16:00 /sub/t.txt\n"},
      {"America/St_Johns", "-          1 2024-05-06 01:46:00 /sub/t.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const test::TimeZone zone(c.zone);
    const auto listed = RunCli({"ls", "-l", At("zoned.iso"), "/sub/t.txt"});
    EXPECT_EQ(listed.out, c.line) << listed.err;
  }
  const auto extracted = RunCli({"extract", At("zoned.iso"), "-C", At("ex2/a/b")});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  // The folder is the harder case: writing t.txt into it changes its time, so extract can only
  // pass by setting that time after the contents are written.
  for (const char* path : {"ex2/a/b/sub/t.txt", "ex2/a/b/sub"}) {
    struct stat st {};
    ASSERT_EQ(::stat(At(path).c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mtim.tv_sec, instant) << path;
  }
}

// The cases form a chain and must stay in order, since copy.cue is the output of the second and
// the input of the third.
TEST_F(CliReadTest, ConvertedImagesReadTheSame) {
  const test::Listing source = test::XorrisoListing(At("sample.iso"), true);
  const test::Listing listed = LongListing(RunCli({"ls", "-l", At("sample.iso")}).out);
  const struct {
    std::string input, output, read;  // read: xorriso's listing; none for raw sectors, which it does not read
  } cases[] = {
      {At("sample.iso"), At("copy.iso"), At("copy.iso")},
      {At("sample.iso"), At("copy.cue"), ""},
      {At("copy.cue"), At("back.iso"), At("back.iso")},
      {RawCue(), At("fromraw.iso"), At("fromraw.iso")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const auto result = RunCli({"convert", c.input, c.output});
    ASSERT_EQ(result.status, 0) << result.err;
    if (!c.read.empty()) {
      EXPECT_EQ(test::XorrisoListing(c.read, true), source);
    }
    // This holds for the raw output too, and it includes the sizes, so a wrong sector layout in
    // the .cue would show here.
    EXPECT_EQ(LongListing(RunCli({"ls", "-l", c.output}).out), listed);
  }
  fs::create_directory(At("a"));
  fs::create_directory(At("b"));
  test::SevenZipExtract(At("sample.iso"), At("a"));
  test::SevenZipExtract(At("fromraw.iso"), At("b"));
  // The listings compare names and sizes only; this compares the extracted files of an image that
  // went through raw sectors and back.
  EXPECT_EQ(test::CompareFolders(At("a"), At("b")), "");
}

// An image with a UDF bridge converts to one with UDF, unless --no-udf leaves it out;
// --udf adds one to an image that had none.
TEST_F(CliReadTest, ConvertKeepsUdfUnlessToldOtherwise) {
  test::Genisoimage({"-J", "-udf"}, At("src"), At("udf.iso"));
  const struct {
    std::string input;
    Strings flags;
    bool udf;
  } cases[] = {
      {At("udf.iso"), {}, true},
      {At("udf.iso"), {"--no-udf"}, false},
      {At("sample.iso"), {}, false},
      {At("sample.iso"), {"--udf"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + (c.flags.empty() ? "" : " " + c.flags.front()));
    // Each case writes the same name, so the last result is removed first and cannot be mistaken
    // for the new one.
    fs::remove(At("out.iso"));
    Strings arguments = {"convert", c.input, At("out.iso")};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    const auto converted = RunCli(arguments);
    ASSERT_EQ(converted.status, 0) << converted.err;
    const auto info = RunCli({"info", At("out.iso")});
    EXPECT_EQ(info.out.find("File systems:    ISO 9660, Joliet, UDF") != npos, c.udf) << info.out;
    // A second opinion besides info: 7z is told to open the image as UDF and nothing else, so it
    // must fail when there is none.
    const test::CommandResult sevenZip = test::RunCommand({"7z", "l", "-tudf", At("out.iso")});
    EXPECT_EQ(sevenZip.exitCode == 0, c.udf) << sevenZip.Describe();
  }
}

TEST_F(CliReadTest, ConvertRefusesVideoCd) {
  test::WriteSectors(At("vcd.bin"), 0, test::SectorFormat::Mode2Form1, test::ReadFileBytes(At("sample.iso")));
  // The second track starts at frame 30, which is sector 30 of the same data file, so no further
  // data has to be written for it.
  test::WriteFileBytes(At("vcd.cue"), "FILE \"vcd.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                                      "  TRACK 02 MODE2/2352\n    INDEX 01 00:00:30\n");
  const auto result = RunCli({"convert", At("vcd.cue"), At("out.iso")});
  EXPECT_EQ(result.status, 1);
  // The first text is matched letter for letter as the program prints it, spelling included.
  for (const char* text : {"Can not edit Vedio CD, software will not save this file.", "cannot be saved as another image"})
    EXPECT_NE(result.err.find(text), npos) << text << "\n" << result.err;
  EXPECT_FALSE(fs::exists(At("out.iso")));
}

TEST_F(CliReadTest, CtrlCDuringConvertLeavesNoImage) {
  // A sparse 256 MiB file: quick to read, long enough to write that the Ctrl-C lands in it.
  test::CraftedEntry big = test::CraftedFile("BIG.BIN", "");
  // The entry is made without content and pointed by hand at block 100, with a length that the
  // file does not yet cover.
  big.extent = 100;
  big.length = 256u << 20;
  test::WriteFileBytes(At("sparse.iso"), test::CraftIso({big}));
  // Stretches the file to the very end of the entry: 100 * 2048 + 268435456 = 268640256 bytes.
  // Without this the entry would reach past the end of the image.
  fs::resize_file(At("sparse.iso"), 100 * 2048 + (256u << 20));
  const auto result =
      RunCli({"convert", "--rebuild", At("sparse.iso"), At("out.iso")}, "Preparing data for CDFS file system ... 100%\n");
  // 130 is 128 + 2, the usual status for a program ended by SIGINT, whose number is 2.
  EXPECT_EQ(result.status, 130) << result.err;
  EXPECT_NE(result.err.find("stopped; no image was written"), npos) << result.err;
  EXPECT_FALSE(fs::exists(At("out.iso")));
}

}  // namespace
}  // namespace voluminar
