#pragma once
// CD-TEXT as a disc's lead-in carries it: 18-byte packs of titles (type 0x80) and performers
// (0x81) for the disc and each track, closed by the size information (0x8F), all in block 0
// with the ISO 8859-1 character code. Made for a Disc-At-Once burn and read back from a
// drive's READ TOC format 5. Only the format: no drive is spoken to here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace voluminar {

constexpr std::size_t kCdTextPackBytes = 18;
using CdTextPack = std::array<uint8_t, kCdTextPackBytes>;

// Packs one block may hold: its sequence numbers run from 0 to 255.
constexpr std::size_t kMaxCdTextPacks = 256;

// Texts in UTF-8.
struct CdTextEntry {
  std::string title;
  std::string performer;
  bool operator==(const CdTextEntry&) const = default;
};

struct CdTextContent {
  CdTextEntry album;
  std::vector<CdTextEntry> tracks;  // the first one is track firstTrack
  uint8_t firstTrack = 1;
  bool operator==(const CdTextContent&) const = default;
};

// Texts too long for one block of packs: what() says how many packs they would take.
class CdTextTooLong : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when any title or performer is not empty.
bool HasCdText(const CdTextContent& content);

// The packs of the texts, titles then performers then the size information; a kind of text
// that is empty everywhere takes no packs, and no text at all gives none. A character ISO
// 8859-1 does not have (and a byte that is not UTF-8) is written as '?'. Throws CdTextTooLong.
std::vector<CdTextPack> MakeCdTextPacks(const CdTextContent& content);

// The texts of block 0 in a run of packs (as READ TOC format 5 gives them after its header);
// packs whose CRC does not check are left out, bytes after the last whole pack too. Texts come
// back in UTF-8. Nothing is trusted: track numbers outside 1..99 are passed over.
CdTextContent ParseCdTextPacks(std::span<const uint8_t> packs);

// The CRC a pack ends with, over its first 16 bytes (CRC-16/CCITT, inverted).
uint16_t CdTextCrc(std::span<const uint8_t, 16> head);

// The R-W sub-channel of a lead-in block holds four packs as 96 six-bit symbols, one a byte
// (bits 5..0), each pack's bits in order, most significant first.
constexpr std::size_t kCdTextPacksPerBlock = 4;
constexpr std::size_t kSubchannelBytes = 96;
std::array<uint8_t, kSubchannelBytes> SubchannelOfPacks(std::span<const CdTextPack, kCdTextPacksPerBlock> packs);
std::array<CdTextPack, kCdTextPacksPerBlock> PacksOfSubchannel(std::span<const uint8_t, kSubchannelBytes> symbols);

}  // namespace voluminar
