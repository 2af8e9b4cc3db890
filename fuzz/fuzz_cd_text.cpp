// CD-TEXT packs come from the drive (READ TOC format 5) and from medium files: whatever they
// hold, reading them must end with texts, never reading past the reply. The texts read are
// then packed again, as a backup's sheet would burn them, which must hold too.
//
// The first byte chooses whether each 18-byte pack gets the CRC it should have, so the fuzzer
// reaches the texts instead of only packs that are passed over. The seed in corpus/cd_text/
// holds the title and performer packs of an album with two tracks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/drive/cd_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> packs(data + 1, data + size);
  if ((data[0] & 1) != 0) {
    for (std::size_t at = 0; at + 18 <= packs.size(); at += 18) {
      const uint16_t crc = voluminar::CdTextCrc(std::span<const uint8_t, 16>(packs.data() + at, 16));
      packs[at + 16] = static_cast<uint8_t>(crc >> 8);
      packs[at + 17] = static_cast<uint8_t>(crc);
    }
  }
  const voluminar::CdTextContent content = voluminar::ParseCdTextPacks(packs);
  try {
    (void)voluminar::MakeCdTextPacks(content);
  } catch (const voluminar::CdTextTooLong&) {
  }
  return 0;
}
