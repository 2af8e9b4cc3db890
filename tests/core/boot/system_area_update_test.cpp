// A hybrid image's MBR and GPT brought up to date for a saved image's new layout: what moves,
// what is cleared and named, and GPTs whose fields cannot be trusted.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/boot/system_area_update.h"
#include "core/model/both_endian.h"

namespace voluminar {
namespace {

// Builds the 32768-byte system area of a made-up hybrid image in memory, passes it to
// UpdateSystemArea with a fixed set of image moves, and reads the returned area, tail and list of
// losses at raw byte offsets. HybridArea is the builder: partitions go in first and SealGpt comes
// last, because its checksums cover them. Move supplies the layout change from which the expected
// numbers follow, counted in 512-byte sectors, four to a block. The closing tests feed in damaged
// GPTs, an Apple map and plain data.
constexpr std::size_t kArea = 32768;
// 248 entries of 128 bytes take 31744 bytes, or 62 sectors; starting at sector 2, they end exactly
// where the area does.
constexpr uint32_t kEntries = 248;
constexpr uint32_t kEntryBytes = 128;

uint64_t Le64(const uint8_t* p) { return uint64_t{GetLe32(p)} | uint64_t{GetLe32(p + 4)} << 32; }
void PutLe64(uint8_t* p, uint64_t v) {
  PutLe32(p, static_cast<uint32_t>(v));
  PutLe32(p + 4, static_cast<uint32_t>(v >> 32));
}
uint32_t Crc(const uint8_t* data, std::size_t size) {
  return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size)));
}
// The checksum field at offset 16 lies inside the 92 bytes being summed and has to count as zero.
// Clearing it in a copy leaves the caller's header untouched.
uint32_t HeaderCrc(const uint8_t* header) {
  std::vector<uint8_t> copy(header, header + 92);
  std::memset(copy.data() + 16, 0, 4);
  return Crc(copy.data(), copy.size());
}

// An image as xorriso -isohybrid-mbr ... -isohybrid-gpt-basdat leaves it: 4096 sectors, the
// BIOS boot image at block 754, the EFI image (2880 sectors) at block 34.
struct HybridArea {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kArea, 0);

  HybridArea() {
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
  }
  // The index runs from 0 to 3: a fifth entry would start at byte 510 and overwrite the 0x55 0xAA
  // signature.
  void MbrEntry(int index, uint8_t type, uint32_t start, uint32_t count) {
    uint8_t* entry = bytes.data() + 446 + 16 * index;
    entry[4] = type;
    PutLe32(entry + 8, start);
    PutLe32(entry + 12, count);
  }
  void Pointer(uint64_t sector) { PutLe64(bytes.data() + 432, sector); }
  uint8_t* GptEntry(uint32_t index) { return bytes.data() + 1024 + index * kEntryBytes; }
  // Both sectors are inclusive, so 136 to 3015 is 2880 sectors.
  void GptPartition(uint32_t index, uint64_t first, uint64_t last) {
    uint8_t* entry = GptEntry(index);
    entry[0] = 0xA2;  // any type GUID that is not all zeros
    PutLe64(entry + 32, first);
    PutLe64(entry + 40, last);
  }
  // Call this after the last change to the entries. The fields describe an image of 4096 sectors:
  // the backup header is in sector 4095, and the last usable sector is 4095 - 62 - 1 = 4032.
  void SealGpt() {
    uint8_t* header = bytes.data() + 512;
    std::memcpy(header, "EFI PART", 8);
    PutLe32(header + 8, 0x10000);
    PutLe32(header + 12, 92);
    PutLe64(header + 24, 1);
    PutLe64(header + 32, 4095);
    PutLe64(header + 40, 64);
    PutLe64(header + 48, 4032);
    PutLe64(header + 72, 2);
    PutLe32(header + 80, kEntries);
    PutLe32(header + 84, kEntryBytes);
    // The header holds this checksum, so it must be in place before Reseal sums the header.
    PutLe32(header + 88, Crc(GptEntry(0), kEntries * kEntryBytes));
    Reseal();
  }
  // Makes the header checksum match again after a field was changed by hand; the entries checksum
  // stays as it was.
  void Reseal() { PutLe32(bytes.data() + 512 + 16, HeaderCrc(bytes.data() + 512)); }
};

// Blocks 754 and 34 move to 100 and 200; the image grows from 4096 to 5000 sectors.
ImageMove Move(bool biosCarried = true) {
  // Here the BIOS image goes from sector 3016 to 400 and the EFI image from 136 to 800.
  return ImageMove{{{754 * 4, 76, 100 * 4, true, biosCarried}, {34 * 4, 2880, 200 * 4, false, true}}, 4096, 5000};
}

SectorExtent MbrExtent(const std::vector<uint8_t>& area, int index) {
  const uint8_t* entry = area.data() + 446 + 16 * index;
  return {GetLe32(entry + 8), GetLe32(entry + 12)};
}

TEST(SystemAreaUpdate, MovesTheMbrPartitionsOfTheImageAndItsEfiImageAndClearsOthers) {
  HybridArea hybrid;
  hybrid.MbrEntry(0, 0x00, 0, 4096);    // the whole image
  hybrid.MbrEntry(1, 0xEF, 136, 2880);  // the EFI image
  // Sectors 3500-3509 lie beyond both moved images (136-3015 and 3016-3091), so no new place is
  // known for them.
  hybrid.MbrEntry(2, 0x83, 3500, 10);   // data inside the old file data
  hybrid.Pointer(754 * 4);
  const SystemAreaUpdate update = UpdateSystemArea(hybrid.bytes, Move(), false);
  EXPECT_EQ(MbrExtent(update.area, 0).count, 5000u);
  EXPECT_EQ(MbrExtent(update.area, 1).start, 800u);
  EXPECT_EQ(MbrExtent(update.area, 1).count, 2880u);
  EXPECT_EQ(MbrExtent(update.area, 2).count, 0u);
  EXPECT_EQ(update.area[446 + 32 + 4], 0) << "the cleared entry keeps no type";
  ASSERT_EQ(update.lost.size(), 1u);
  EXPECT_EQ(update.lost[0], "MBR partition 3 (type 0x83, sectors 3500-3509)");
  EXPECT_TRUE(update.tail.empty());
  EXPECT_FALSE(update.keptNothing);
}

TEST(SystemAreaUpdate, TheBootCodesPointerFollowsTheBiosImageOnly) {
  struct Case {
    uint64_t pointer;
    uint64_t expected;
  };
  // A pointer into the BIOS image keeps its offset: 3020 is 4 sectors in, so it becomes 400 + 4 =
  // 404. 0 and 77 lie in neither image and 136 starts the EFI image, so these stay as they are.
  for (const Case& c : {Case{754 * 4, 400}, Case{754 * 4 + 4, 404}, Case{0, 0}, Case{77, 77}, Case{34 * 4, 34 * 4}}) {
    HybridArea hybrid;
    hybrid.Pointer(c.pointer);
    const SystemAreaUpdate update = UpdateSystemArea(hybrid.bytes, Move(), false);
    EXPECT_EQ(Le64(update.area.data() + 432), c.expected) << "pointer " << c.pointer;
    EXPECT_TRUE(update.lost.empty());
  }
  // When the BIOS image is not carried over, the pointer has no target to follow and is reported
  // as lost.
  HybridArea replaced;
  replaced.Pointer(754 * 4);
  const SystemAreaUpdate update = UpdateSystemArea(replaced.bytes, Move(/*biosCarried=*/false), false);
  ASSERT_EQ(update.lost.size(), 1u);
  EXPECT_NE(update.lost[0].find("pointer to the BIOS boot image"), std::string::npos) << update.lost[0];
}

TEST(SystemAreaUpdate, GptHeadersEntriesAndBackupMatchTheNewEnd) {
  HybridArea hybrid;
  hybrid.MbrEntry(0, 0x00, 0, 4096);
  hybrid.GptPartition(0, 0, 4031);
  hybrid.GptPartition(1, 136, 3015);
  hybrid.GptPartition(2, 3100, 3199);
  // Partition names are UTF-16LE at offset 56 of an entry; the zeros already there end this one.
  std::memcpy(hybrid.GptEntry(2) + 56, "G\0a\0p\0", 6);
  hybrid.SealGpt();
  const SystemAreaUpdate update = UpdateSystemArea(hybrid.bytes, Move(), false);
  ASSERT_EQ(update.lost, std::vector<std::string>{"GPT partition 3 \"Gap\" (sectors 3100-3199)"});

  const uint8_t* header = update.area.data() + 512;
  const uint8_t* entries = update.area.data() + 1024;
  EXPECT_EQ(Le64(header + 32), 4999u) << "the backup header in the last sector";
  EXPECT_EQ(Le64(header + 48), 4999u - 62 - 1) << "the last usable sector, before the backup entries";
  EXPECT_EQ(Le64(entries + 32), 0u);
  // The old end was 4095 - 4031 = 64 sectors before the last one, and 4999 - 64 = 4935.
  EXPECT_EQ(Le64(entries + 40), 4935u) << "the image's partition keeps its distance from the end";
  EXPECT_EQ(Le64(entries + 128 + 32), 800u);
  EXPECT_EQ(Le64(entries + 128 + 40), 800u + 2879);
  EXPECT_EQ(entries[256], 0) << "the cleared partition";
  EXPECT_EQ(GetLe32(header + 88), Crc(entries, kEntries * kEntryBytes));
  EXPECT_EQ(GetLe32(header + 16), HeaderCrc(header));

  // 62 sectors of entries and the header: 16 blocks that end the image.
  ASSERT_EQ(update.tail.size(), 16u * 2048);
  // Entries and header need 63 sectors, while 16 blocks hold 64. The spare sector comes first, so
  // the header is found by counting back from the end.
  const uint8_t* backup = update.tail.data() + update.tail.size() - 512;
  EXPECT_EQ(Le64(backup + 24), 4999u);
  EXPECT_EQ(Le64(backup + 32), 1u);
  EXPECT_EQ(Le64(backup + 72), 4999u - 62);
  EXPECT_EQ(GetLe32(backup + 16), HeaderCrc(backup));
  EXPECT_EQ(std::memcmp(backup - 62 * 512, entries, kEntries * kEntryBytes), 0);
}

TEST(SystemAreaUpdate, AGptWhoseFieldsCannotBeTrustedIsNotKept) {
  struct Case {
    const char* what;
    std::function<void(HybridArea&)> spoil;
  };
  // The two checksum cases leave the header unsealed; the others reseal it, so a stale header
  // checksum is not what gives them away. Some values would pass a check done in wrapping
  // arithmetic: 0x20000000 entries of 128 bytes come to 0 in 32 bits.
  const Case cases[] = {
      {"header checksum", [](HybridArea& h) { h.bytes[512 + 16] ^= 1; }},
      {"entries checksum", [](HybridArea& h) { h.bytes[1024 + 5] ^= 1; }},
      {"header size", [](HybridArea& h) { PutLe32(h.bytes.data() + 512 + 12, 4096), h.Reseal(); }},
      {"entry count", [](HybridArea& h) { PutLe32(h.bytes.data() + 512 + 80, 0x20000000), h.Reseal(); }},
      {"entry size", [](HybridArea& h) { PutLe32(h.bytes.data() + 512 + 84, 0x80000000), h.Reseal(); }},
      {"entries past the area", [](HybridArea& h) { PutLe64(h.bytes.data() + 512 + 72, 40), h.Reseal(); }},
      {"entries far away", [](HybridArea& h) { PutLe64(h.bytes.data() + 512 + 72, ~0ull - 3), h.Reseal(); }},
      {"header elsewhere", [](HybridArea& h) { PutLe64(h.bytes.data() + 512 + 24, 9), h.Reseal(); }},
  };
  for (const Case& c : cases) {
    HybridArea hybrid;
    hybrid.GptPartition(0, 0, 4031);
    hybrid.SealGpt();
    c.spoil(hybrid);
    const SystemAreaUpdate update = UpdateSystemArea(hybrid.bytes, Move(), false);
    EXPECT_TRUE(update.tail.empty()) << c.what;
    // The signature must go too, or the saved image would still present itself as having a GPT.
    EXPECT_NE(std::memcmp(update.area.data() + 512, "EFI PART", 8), 0) << c.what;
    ASSERT_EQ(update.lost.size(), 1u) << c.what;
    EXPECT_NE(update.lost[0].find("GPT"), std::string::npos) << c.what;
  }
}

TEST(SystemAreaUpdate, AnAppleMapIsClearedAndDataWithoutMbrOrGptIsNotKept) {
  HybridArea apple;
  apple.bytes[0] = 'E';
  apple.bytes[1] = 'R';
  apple.bytes[2048] = 'P';
  apple.bytes[2049] = 'M';
  const SystemAreaUpdate cleared = UpdateSystemArea(apple.bytes, Move(), true);
  // The 0x55 0xAA signature from the constructor makes this area an MBR, whose boot code begins at
  // byte 0.
  EXPECT_EQ(cleared.area[0], 'E') << "the MBR code's first bytes stay";
  EXPECT_EQ(cleared.area[2048], 0);

  // Filling every byte with 0x41 leaves neither an MBR signature at 510 nor a GPT signature at
  // 512.
  std::vector<uint8_t> data(kArea, 0x41);
  const SystemAreaUpdate update = UpdateSystemArea(data, Move(), false);
  EXPECT_TRUE(update.keptNothing);
  EXPECT_EQ(update.area, std::vector<uint8_t>(kArea, 0));
}

}  // namespace
}  // namespace voluminar
