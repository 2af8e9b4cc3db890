/*
 * Turns titles and performers into CD-TEXT packs and back, and groups of four packs into
 * sub-channel symbols and back. For writing, MakeCdTextPacks collects the strings, TextPacks cuts
 * them up and SizePacks describes the outcome; sequence numbers and CRCs go in last, over the
 * joined list. For reading, ParseCdTextPacks drops damaged packs, sorts the rest by type and
 * sequence number, and takes the track range from the size packs before ReadTexts splits the
 * texts. No state is kept between calls.
 */
#include "core/drive/cd_text.h"

#include <algorithm>
#include <map>

namespace voluminar {

namespace {

constexpr uint8_t kTitlePack = 0x80;
constexpr uint8_t kPerformerPack = 0x81;
constexpr uint8_t kSizePack = 0x8F;
constexpr std::size_t kTextBytes = 12;
constexpr std::size_t kSizePacks = 3;
constexpr uint8_t kIso8859_1 = 0x00;
constexpr uint8_t kEnglish = 0x09;

// One code point of UTF-8 text from `at` on; '?' standing for a byte that starts none.
uint32_t NextCodePoint(const std::string& text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  if (extra < 0) return '?';
  // Keeps the payload bits of the lead byte. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
  uint32_t code = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    // The byte that breaks the sequence is not consumed, so the next call starts on it: C3 41
    // gives '?' and then 'A'.
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return '?';
    code = code << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return code;
}

// A zero byte would end the text early, so it too becomes '?'.
std::string ToLatin1(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const uint32_t code = NextCodePoint(text, at);
    out += static_cast<char>(code == 0 || code > 0xFF ? '?' : code);
  }
  return out;
}

// Latin-1 bytes equal their code points, so each one from 0x80 up becomes two UTF-8 bytes: 0xE9
// turns into C3 A9.
std::string FromLatin1(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | byte >> 6);
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// Must run after every other byte of the pack is set, the sequence number included. The high byte
// goes first, as ParseCdTextPacks reads it.
void SetCrc(CdTextPack& pack) {
  const uint16_t crc = CdTextCrc(std::span<const uint8_t, 16>(pack.data(), 16));
  pack[16] = static_cast<uint8_t>(crc >> 8);
  pack[17] = static_cast<uint8_t>(crc);
}

// The strings of one kind, the disc's first, each closed by a zero byte, cut into packs of 12
// bytes. A pack names the track its first byte belongs to and how many characters of that
// text came before it (15 meaning 15 or more).
std::vector<CdTextPack> TextPacks(uint8_t type, const std::vector<std::string>& texts, uint8_t firstTrack) {
  std::vector<CdTextPack> packs;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> trackOf;
  std::vector<uint8_t> positionOf;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string latin = ToLatin1(texts[i]);
    const auto track = static_cast<uint8_t>(i == 0 ? 0 : firstTrack + i - 1);
    // Runs one step past the text to add its closing zero. An empty text thus still gives one
    // byte, which keeps the tracks after it in step, since ReadTexts counts zeros to know the
    // track.
    for (std::size_t c = 0; c <= latin.size(); ++c) {
      bytes.push_back(c < latin.size() ? static_cast<uint8_t>(latin[c]) : 0);
      trackOf.push_back(track);
      positionOf.push_back(static_cast<uint8_t>(std::min<std::size_t>(c, 15)));
    }
  }
  // A disc title of 14 characters puts characters 0 to 11 in the first pack; the second starts at
  // character 12, so it carries track 0 and position 12.
  for (std::size_t at = 0; at < bytes.size(); at += kTextBytes) {
    CdTextPack pack{};
    pack[0] = type;
    pack[1] = trackOf[at];
    pack[3] = positionOf[at];
    // The last pack may get fewer than 12 bytes; the rest stay zero from the initialisation.
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), std::min(kTextBytes, bytes.size() - at), pack.begin() + 4);
    packs.push_back(pack);
  }
  return packs;
}

std::vector<CdTextPack> SizePacks(const CdTextContent& content, const std::array<uint8_t, 16>& packsPerType,
                                  uint8_t lastSequence) {
  std::array<uint8_t, kSizePacks * kTextBytes> info{};
  info[0] = kIso8859_1;
  info[1] = content.firstTrack;
  // Needs at least one track, which MakeCdTextPacks makes sure of. First track 3 with 10 tracks
  // gives 12.
  info[2] = static_cast<uint8_t>(content.firstTrack + content.tracks.size() - 1);
  std::copy(packsPerType.begin(), packsPerType.end(), info.begin() + 4);
  info[20] = lastSequence;  // block 0; blocks 1 to 7 are not used
  info[28] = kEnglish;
  std::vector<CdTextPack> packs;
  for (std::size_t i = 0; i < kSizePacks; ++i) {
    CdTextPack pack{};
    pack[0] = kSizePack;
    // Numbers the three parts from 0; RangeOfSizeInfo checks for that 0 before it reads the tracks
    // from bytes 5 and 6.
    pack[1] = static_cast<uint8_t>(i);
    std::copy_n(info.begin() + static_cast<std::ptrdiff_t>(i * kTextBytes), kTextBytes, pack.begin() + 4);
    packs.push_back(pack);
  }
  return packs;
}

}  // namespace

bool HasCdText(const CdTextContent& content) {
  const auto said = [](const CdTextEntry& e) { return !e.title.empty() || !e.performer.empty(); };
  return said(content.album) || std::any_of(content.tracks.begin(), content.tracks.end(), said);
}

// Works bit by bit from the top, starting at 0. Because of the final inversion, 16 zero bytes give
// 0xFFFF, so a pack of nothing but zeros fails the check.
uint16_t CdTextCrc(std::span<const uint8_t, 16> head) {
  uint16_t crc = 0;
  for (const uint8_t byte : head) {
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return static_cast<uint16_t>(~crc);
}

std::vector<CdTextPack> MakeCdTextPacks(const CdTextContent& content) {
  // Album texts alone give no packs: without tracks there is no last track to state.
  if (!HasCdText(content) || content.tracks.empty()) return {};
  std::vector<std::string> titles{content.album.title};
  std::vector<std::string> performers{content.album.performer};
  for (const CdTextEntry& track : content.tracks) {
    titles.push_back(track.title);
    performers.push_back(track.performer);
  }
  const auto anySaid = [](const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); });
  };
  std::vector<CdTextPack> packs;
  std::array<uint8_t, 16> packsPerType{};
  for (const auto& [type, texts] : {std::pair{kTitlePack, &titles}, std::pair{kPerformerPack, &performers}}) {
    if (!anySaid(*texts)) continue;
    const std::vector<CdTextPack> made = TextPacks(type, *texts, content.firstTrack);
    // The cap keeps the cast from wrapping. It never shows in a result, as more than 253 text
    // packs make the total check below throw.
    packsPerType[type - 0x80] = static_cast<uint8_t>(std::min<std::size_t>(made.size(), 255));
    packs.insert(packs.end(), made.begin(), made.end());
  }
  // Counted before the size packs exist, because they state the last sequence number themselves.
  // The limit of 256 also keeps total - 1 within a byte.
  const std::size_t total = packs.size() + kSizePacks;
  if (total > kMaxCdTextPacks)
    throw CdTextTooLong("the titles and performers take " + std::to_string(total) +
                        " CD-TEXT packs; a disc holds " + std::to_string(kMaxCdTextPacks));
  packsPerType[kSizePack - 0x80] = kSizePacks;
  const std::vector<CdTextPack> size = SizePacks(content, packsPerType, static_cast<uint8_t>(total - 1));
  packs.insert(packs.end(), size.begin(), size.end());
  // The CRC covers byte 2, so the number has to be written before SetCrc.
  for (std::size_t i = 0; i < packs.size(); ++i) {
    packs[i][2] = static_cast<uint8_t>(i);
    SetCrc(packs[i]);
  }
  return packs;
}

namespace {

using PacksInOrder = std::map<uint8_t, CdTextPack>;  // by sequence number

// First and last track as the size information says, when all its packs came through.
struct TrackRange {
  int first = 0;
  int last = -1;
};

TrackRange RangeOfSizeInfo(const PacksInOrder& packs) {
  // An incomplete set gives the default range, whose last of -1 means unknown to the callers.
  if (packs.size() != kSizePacks) return {};
  const CdTextPack& first = packs.begin()->second;
  if (first[1] != 0) return {};
  return {first[5], first[6]};
}

// Texts of one kind by track, split at their zero bytes.
void ReadTexts(uint8_t type, const PacksInOrder& packs, const TrackRange& range, CdTextContent& content,
               std::map<int, CdTextEntry>& tracks) {
  int track = -1;
  std::string text;
  for (const auto& [sequence, pack] : packs) {
    // Only the first pack's track number is used; from there each zero byte moves on by one track.
    if (track < 0) track = pack[1] & 0x7F;
    for (std::size_t i = 4; i < 4 + kTextBytes && track <= 99; ++i) {
      if (pack[i] != 0) {
        text += static_cast<char>(pack[i]);
        continue;
      }
      // With a known range, padding zeros after the last track count past it and are ignored.
      // Without one, an empty text must not create a track, or the padding would add some.
      const bool known = range.last >= 0 ? track >= range.first && track <= range.last : track >= 1 && !text.empty();
      if (track == 0 || known) {
        CdTextEntry& entry = track == 0 ? content.album : tracks[track];
        (type == kTitlePack ? entry.title : entry.performer) = FromLatin1(text);
      }
      text.clear();
      ++track;
    }
  }
}

}  // namespace

CdTextContent ParseCdTextPacks(std::span<const uint8_t> bytes) {
  std::map<uint8_t, PacksInOrder> byType;
  for (std::size_t at = 0; at + kCdTextPackBytes <= bytes.size(); at += kCdTextPackBytes) {
    CdTextPack pack;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kCdTextPackBytes, pack.begin());
    const uint16_t crc = static_cast<uint16_t>(pack[16] << 8 | pack[17]);
    if (CdTextCrc(std::span<const uint8_t, 16>(pack.data(), 16)) != crc) continue;
    // Bits 4 to 6 of byte 3 are the block number; the low four hold the character position.
    const bool block0 = ((pack[3] >> 4) & 7) == 0;
    // The map puts packs in sequence order whatever order they arrived in, and emplace keeps the
    // first of two with the same number.
    if (block0) byType[pack[0]].emplace(pack[2], pack);
  }
  TrackRange range = RangeOfSizeInfo(byType[kSizePack]);
  if (range.first < 1 || range.last > 99 || range.first > range.last) range = {};
  CdTextContent content;
  std::map<int, CdTextEntry> tracks;
  for (const uint8_t type : {kTitlePack, kPerformerPack}) ReadTexts(type, byType[type], range, content, tracks);
  if (range.last < 0 && tracks.empty()) {
    content.tracks.clear();
    return content;
  }
  // Without size information the range spans the tracks that had text: texts for 2 and 5 give four
  // entries, the middle two empty.
  if (range.last < 0) range = {tracks.begin()->first, tracks.rbegin()->first};
  content.firstTrack = static_cast<uint8_t>(range.first);
  content.tracks.resize(static_cast<std::size_t>(range.last - range.first + 1));
  // The index stays in bounds, since ReadTexts stores only tracks inside a known range, and
  // otherwise the range comes from these very keys.
  for (const auto& [number, entry] : tracks) content.tracks[static_cast<std::size_t>(number - range.first)] = entry;
  return content;
}

// Four packs of 18 bytes are 576 bits, exactly 96 symbols of 6. A first byte of 0x80 sets bit 5 of
// symbol 0, giving 0x20.
std::array<uint8_t, kSubchannelBytes> SubchannelOfPacks(std::span<const CdTextPack, kCdTextPacksPerBlock> packs) {
  std::array<uint8_t, kSubchannelBytes> symbols{};
  std::size_t bit = 0;
  for (const CdTextPack& pack : packs)
    for (const uint8_t byte : pack)
      for (int b = 7; b >= 0; --b, ++bit)
        if ((byte >> b) & 1) symbols[bit / 6] |= static_cast<uint8_t>(1 << (5 - bit % 6));
  return symbols;
}

std::array<CdTextPack, kCdTextPacksPerBlock> PacksOfSubchannel(std::span<const uint8_t, kSubchannelBytes> symbols) {
  std::array<CdTextPack, kCdTextPacksPerBlock> packs{};
  // A pack is 144 bits: bit 150 comes from symbol 25 and lands in pack 1, byte 0, mask 0x02. The
  // upper two bits of a symbol are ignored.
  for (std::size_t bit = 0; bit < kSubchannelBytes * 6; ++bit)
    if ((symbols[bit / 6] >> (5 - bit % 6)) & 1) packs[bit / 144][(bit % 144) / 8] |= static_cast<uint8_t>(1 << (7 - bit % 8));
  return packs;
}

}  // namespace voluminar
