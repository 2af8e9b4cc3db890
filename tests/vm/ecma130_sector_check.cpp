// ecma130-sector-check FILE.bin: checks every 2352-byte sector of a raw image of one Mode 1
// track that starts at LBA 0 (sync, BCD header of the sector's own address, mode, EDC, zero
// bytes, P and Q parity), so that a cue/bin written inside the test VM is checked there rather
// than brought back over the slow serial line. Prints the verdict; exit status 0 all valid, 1 a
// fault, 2 a wrong command line or an unreadable file.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/ecma130_check.h"

namespace {

constexpr std::size_t kSectorSize = 2352;
constexpr uint32_t kLeadInFrames = 150;  // LBA 0 is 00:02:00

uint8_t Bcd(uint32_t value) { return static_cast<uint8_t>(value / 10 << 4 | value % 10); }

// Empty when the header holds lba's address in BCD and Mode 1, else what is wrong.
std::string CheckHeader(const uint8_t* sector, uint32_t lba) {
  const uint32_t frames = lba + kLeadInFrames;
  const uint8_t expected[4] = {Bcd(frames / 4500), Bcd(frames / 75 % 60), Bcd(frames % 75), 1};
  for (int i = 0; i < 4; ++i)
    if (sector[12 + i] != expected[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "header %02x %02x %02x %02x, not %02x %02x %02x %02x", sector[12], sector[13],
                    sector[14], sector[15], expected[0], expected[1], expected[2], expected[3]);
      return text;
    }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ecma130-sector-check FILE.bin\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ecma130-sector-check: cannot open %s\n", argv[1]);
    return 2;
  }
  std::vector<uint8_t> sector(kSectorSize);
  uint32_t lba = 0;
  for (;; ++lba) {
    in.read(reinterpret_cast<char*>(sector.data()), static_cast<std::streamsize>(kSectorSize));
    const std::streamsize got = in.gcount();
    if (got == 0) break;
    if (got != static_cast<std::streamsize>(kSectorSize)) {
      std::printf("sector %u: only %ld of 2352 bytes\n", lba, static_cast<long>(got));
      return 1;
    }
    std::string fault = voluminar::test::CheckRawSector(sector.data());
    if (fault.empty()) fault = CheckHeader(sector.data(), lba);
    if (!fault.empty()) {
      std::printf("sector %u: %s\n", lba, fault.c_str());
      return 1;
    }
  }
  if (lba == 0) {
    std::printf("no sectors\n");
    return 1;
  }
  std::printf("%u Mode 1 sectors valid\n", lba);
  return 0;
}
