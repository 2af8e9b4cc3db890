// Boot images captured from bootable CDs in the emulated drive: the floppy image of each
// emulated size byte for byte (also from a drive without READ CD), and the discs and drives
// that give none.

#include "core/boot/capture_from_disc.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/boot/capture_messages.h"
#include "core/drive/cd_lib.h"
#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// The same size and seed give the same bytes in every run, since the standard fixes the sequence
// of mt19937. Unlike a short repeating pattern, these bytes betray a block that is skipped,
// doubled or out of order.
std::string PatternBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Goes from the highest byte down, so 15 00 00 00 in hex gives 21. The cast to uint8_t keeps bytes
// from 0x80 up from being sign-extended into the higher ones.
uint32_t Le32(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// A test builds an ISO, may patch its bytes, and hands it to Capture, which presses it onto an
// emulated medium and extracts the boot image to Output(). Messages and bar positions gather in
// the members across captures, so a loop clears those it checks exactly.
class CaptureFromDiscTest : public ::testing::Test {
 protected:
  // A bootable ISO of boot.img with xorriso's options (floppy emulation follows the size).
  fs::path BootableIso(const std::string& image, const std::vector<std::string>& bootOptions) {
    const fs::path source = tree_.Folder("source");
    WriteFileBytes(source / "boot.img", image);
    tree_.File("source/readme.txt", "a bootable disc\n");
    const fs::path iso = tree_.Path() / "boot.iso";
    // Cases of one test share this name. Removing a file that is not there is no error, so the
    // first case needs no check.
    fs::remove(iso);
    std::vector<std::string> options = {"-b", "boot.img", "-c", "boot.cat"};
    // These come after -b because mkisofs options such as -no-emul-boot apply to the boot image
    // already named.
    options.insert(options.end(), bootOptions.begin(), bootOptions.end());
    XorrisoMkisofs(options, source, iso);
    return iso;
  }

  // The catalog's default entry in the image file.
  static uint64_t DefaultEntryOffset(const fs::path& iso) {
    const std::string bytes = ReadFileBytes(iso);
    // The boot record in block 17 has the catalog's block at byte 71, and the 32-byte validation
    // entry comes before the default entry. A catalog at block 20 gives 20 * 2048 + 32 = 40992.
    // Widening first keeps the product from wrapping at 32 bits.
    return uint64_t{Le32(bytes, 17 * 2048 + 71)} * 2048 + 32;
  }

  // Captures from a pressed CD of iso into out.btf; the medium may be changed first.
  bool Capture(const fs::path& iso, const std::function<void(Medium&)>& edit = {}) {
    const std::string medium = (tree_.Path() / "disc.medium").string();
    Medium pressed = MakePressedMedium(medium, iso.string(), MediumType::CdRom);
    // Edits have to be made before the medium file is written, since the drive is given only that
    // file's path. An empty std::function would throw when called, hence the check.
    if (edit) edit(pressed);
    WriteMediumFile(medium, pressed);
    TransportSettings settings;
    settings.emulatedMedia = {medium};
    TCDLib lib(interaction_, settings);
    // EXPECT rather than ASSERT, here and below: ASSERT returns without a value and does not
    // compile in a function that returns bool.
    EXPECT_TRUE(lib.Initialize());
    lib.ListDevices(false);
    const TDeviceList& drives = lib.Devices();
    // The drive is found by its path, not by its position in the list.
    for (std::size_t i = 0; i < drives.Count; ++i)
      if (drives.Entries[i].DevicePath == medium) lib.SelectDevice(&drives.Entries[i]);
    EXPECT_NE(lib.Current(), nullptr);
    return lib.ExtractBootImage(Output().string(), gauge_);
  }

  fs::path Output() const { return tree_.Path() / "out.btf"; }

  TempTree tree_;
  ScriptedInteraction interaction_;
  RecordingGauge gauge_;
};

TEST_F(CaptureFromDiscTest, EachEmulatedFloppySizeIsCopiedByteForByte) {
  // Reads are size / 2048 / 20: 1474560 bytes are 720 blocks, thus 36 reads. The bar gets one
  // position per read, the last of them 100, and then 0.
  const struct {
    std::size_t size;
    std::size_t reads;  // of 20 blocks
  } cases[] = {{1228800, 30}, {1474560, 36}, {2949120, 72}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string image = PatternBytes(c.size, static_cast<unsigned>(c.size));
    gauge_.positions.clear();
    ASSERT_TRUE(Capture(BootableIso(image, {}))) << interaction_.Texts().front();
    EXPECT_EQ(ReadFileBytes(Output()), image);
    ASSERT_EQ(gauge_.positions.size(), c.reads + 1);
    EXPECT_EQ(gauge_.positions[c.reads - 1], 100);
    EXPECT_EQ(gauge_.positions.back(), 0);
  }
  EXPECT_TRUE(interaction_.boxes.empty());
}

TEST_F(CaptureFromDiscTest, DiscsWithoutAnEmulatedFloppyAreRefusedAndNothingIsWritten) {
  const std::string floppy = PatternBytes(1474560, 7);
  const auto patchDefaultEntry = [](uint64_t at, std::string_view bytes) {
    return [at, bytes](const fs::path& iso) { PatchBytes(iso, DefaultEntryOffset(iso) + at, bytes); };
  };
  // The last two cases use the same floppy-sized image as a disc that would be accepted, so the
  // refusal must come from the catalog's media type and not from the size. Media type 4 in byte 1
  // of the entry is a hard disk.
  const struct {
    const char* name;
    std::vector<std::string> bootOptions;  // empty with bootable false: no boot record at all
    bool bootable;
    std::function<void(const fs::path&)> patch;
    std::string message;
  } cases[] = {
      {"no boot record", {}, false, {}, kNotBootableMessage},
      {"default entry not bootable", {}, true, patchDefaultEntry(0, std::string(1, '\0')), kNotBootableMessage},
      {"no emulation", {"-no-emul-boot"}, true, {}, kUnsupportedBootImageMessage},
      {"hard-disk emulation", {}, true, patchDefaultEntry(1, "\x04"), kUnsupportedBootImageMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interaction_.boxes.clear();
    fs::path iso;
    if (c.bootable) {
      iso = BootableIso(floppy, c.bootOptions);
    } else {
      tree_.File("plain/readme.txt", "not bootable\n");
      iso = tree_.Path() / "plain.iso";
      XorrisoMkisofs({}, tree_.Path() / "plain", iso);
    }
    // The patch goes into the ISO before Capture presses the medium from it.
    if (c.patch) c.patch(iso);
    EXPECT_FALSE(Capture(iso));
    EXPECT_EQ(interaction_.Texts(), std::vector<std::string>{c.message});
    EXPECT_FALSE(fs::exists(Output()));
  }
}

TEST_F(CaptureFromDiscTest, AFailedReadStopsWithAMessageAndKeepsTheOldFile) {
  const std::string floppy = PatternBytes(1474560, 3);
  const fs::path iso = BootableIso(floppy, {});
  const std::string isoBytes = ReadFileBytes(iso);
  // Where xorriso puts the catalog and the image is read from the ISO rather than assumed. The
  // image's block is at byte 8 of the default entry, so at 32 + 8 = 40 in the catalog.
  const uint32_t catalog = Le32(isoBytes, 17 * 2048 + 71);
  const uint32_t image = Le32(isoBytes, std::size_t{catalog} * 2048 + 40);
  // Both ends of a range are included, so equal ends make a single block unreadable. The image has
  // 720 blocks, the last being image + 719, which falls in the 36th run of 20.
  const struct {
    const char* name;
    BlockRange unreadable;
  } cases[] = {
      {"boot record", {17, 17}},
      {"catalog", {catalog, catalog}},
      // The last run of the image: all but one run already read and written.
      {"image's last blocks", {image + 719, image + 719}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interaction_.boxes.clear();
    // Put back before each case. An extraction that emptied or partly overwrote the output before
    // all blocks were read would lose this text.
    WriteFileBytes(Output(), "older image");
    EXPECT_FALSE(Capture(iso, [&](Medium& m) { m.faults.unreadable.push_back(c.unreadable); }));
    ASSERT_EQ(interaction_.Texts().size(), 1u);
    EXPECT_NE(interaction_.Texts().front().find("no image was saved"), std::string::npos) << interaction_.Texts().front();
    EXPECT_EQ(ReadFileBytes(Output()), "older image");
  }
  EXPECT_EQ(gauge_.positions.back(), 0);
}

TEST_F(CaptureFromDiscTest, ADriveWithoutReadCdIsReadWithRead10) {
  const std::string image = PatternBytes(1228800, 12);
  // 0xBE is the READ CD command. With it refused, the same bytes have to arrive by READ(10), and
  // without any message.
  EXPECT_TRUE(Capture(BootableIso(image, {}), [](Medium& m) { m.faults.refusedOpcodes.push_back(0xBE); }));
  EXPECT_EQ(ReadFileBytes(Output()), image);
  EXPECT_TRUE(interaction_.boxes.empty()) << interaction_.Texts().front();
}

TEST_F(CaptureFromDiscTest, ADriveThatIsNotReadySaysSo) {
  EXPECT_FALSE(Capture(BootableIso(PatternBytes(1228800, 1), {}), [](Medium& m) { m.faults.alwaysNotReady = true; }));
  EXPECT_EQ(interaction_.Texts(), std::vector<std::string>{kDeviceNotReadyMessage});
  EXPECT_FALSE(fs::exists(Output()));
}

}  // namespace
}  // namespace voluminar::test
