#pragma once
// A data project, a scratch folder, and boot image files made to measure.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/model/both_endian.h"
#include "support/project_fixture.h"
#include "support/temp_tree.h"

namespace voluminar::test {

// size bytes of a pattern that names no file system; fileSystem, when given, is put at offset
// the way a boot sector holds it ("FAT12   " at 54 and so on).
inline std::string BootBytes(std::size_t size, const std::string& fileSystem = "", std::size_t offset = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(((i * 7 + 3) ^ (i >> 11)) & 0xFF);
  if (!fileSystem.empty()) bytes.replace(offset, fileSystem.size(), fileSystem);
  return bytes;
}

// Equal bytes; otherwise where they first differ, rather than both strings whole.
inline testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                     << ", first difference at byte " << at;
}

class BootTest : public LocalFilesTest {
 protected:
  std::string Out(const std::string& name) const { return (tree.Path() / name).string(); }

  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(tree.Path() / name, std::ios::binary) << bytes;
    return Out(name);
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Blocks(const std::string& image, uint32_t lba, uint32_t count = 1) {
    return image.substr(std::size_t{lba} * 2048, std::size_t{count} * 2048);
  }
  static uint32_t Le32At(const std::string& bytes, std::size_t at) {
    return GetLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
  }
  static uint16_t Le16At(const std::string& bytes, std::size_t at) {
    return GetLe16(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
  }
};

// The boot information table as mkisofs-style tools fill it (byte 8: primary descriptor block,
// the file's block lba, its length and the sum of its 32-bit words from byte 64; the reserved rest
// zero), for a boot file at block lba.
inline std::string WithTable(std::string file, uint32_t lba) {
  uint32_t sum = 0;
  for (std::size_t at = 64; at < file.size(); at += 4) {
    uint8_t word[4] = {};
    for (std::size_t i = 0; i < 4 && at + i < file.size(); ++i) word[i] = static_cast<uint8_t>(file[at + i]);
    sum += GetLe32(word);
  }
  uint8_t table[16];
  PutLe32(table, 16);
  PutLe32(table + 4, lba);
  PutLe32(table + 8, static_cast<uint32_t>(file.size()));
  PutLe32(table + 12, sum);
  file.replace(8, 16, reinterpret_cast<const char*>(table), 16);
  file.replace(24, 40, std::string(40, '\0'));
  return file;
}

constexpr uint32_t kFatSectors = 96;

// A FAT volume's first bytes as UEFI firmware sees them: its BPB says how large it is.
inline std::string FatImage(std::size_t fileBytes, uint32_t sectors = kFatSectors) {
  std::string bytes = BootBytes(fileBytes, "FAT12   ", 54);
  uint8_t bpb[32] = {};
  PutLe16(bpb + 11, 512);
  PutLe16(bpb + 19, static_cast<uint16_t>(sectors));
  bytes.replace(11, 2, reinterpret_cast<const char*>(bpb + 11), 2);
  bytes.replace(19, 2, reinterpret_cast<const char*>(bpb + 19), 2);
  bytes[510] = '\x55';
  bytes[511] = '\xAA';
  return bytes;
}

}  // namespace voluminar::test
