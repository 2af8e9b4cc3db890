/*
 * Finds the chunk table of an NRG through the footer at the file's end and turns it into a checked
 * list of tracks. ReadNrgLayout loads the whole table, walks its chunks and hands each to a
 * TableReader, which collects cue points, tracks and session counts. Order matters: a track's disc
 * address is looked up while its chunk is taken, so only cue points from earlier chunks count,
 * whereas sessions are assigned in Finish. Bad data ends the walk with NrgRefused. NrgTrackList
 * and NrgTrackGeometry then convert the finished layout and rely on the limits that Add enforced.
 */
#include "core/reader/nrg_image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

namespace voluminar {
namespace {

// Disc addresses a track list can hold: two BCD digits of minutes.
constexpr int64_t kLastListedSector = 99 * 4500 + 59 * 75 + 74;
constexpr uint8_t kLeadOutTrack = 0xAA;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// The bytes are widened before the shift, because a first byte of 0x80 or more shifted by 24 would
// not fit an int.
uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint64_t Be64(const uint8_t* p) { return uint64_t{Be32(p)} << 32 | Be32(p + 4); }

// Does not return, so the code after a failed check may rely on the checked condition. OpenImage
// catches the exception and shows its text.
[[noreturn]] void Refuse(const std::string& why) { throw NrgRefused("Unknown file format.\r" + why); }

// Gives -1 when either digit is above 9: 0x45 gives 45, 0x4A gives -1.
int FromBcd(uint8_t value) {
  if ((value >> 4) > 9 || (value & 0x0F) > 9) return -1;
  return (value >> 4) * 10 + (value & 0x0F);
}

// Holds for 0 to 99 only: 74 becomes 0x74, but 100 would give 0xA0, which is no BCD number.
uint8_t ToBcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

// What each of the table's mode codes stores in a sector, and which of our modes it reads as.
struct SectorKind {
  uint8_t mode;
  uint16_t sectorSize;
  uint16_t userDataOffset;
};

// The sizes here are later used as divisors, so a new entry must not have a sector size of 0. A
// code without an entry makes MakeTrack refuse the image.
std::optional<SectorKind> KindOfMode(uint32_t nrgMode) {
  switch (nrgMode) {
    case 0x00: return SectorKind{kModeMode1_2048, 2048, 0};
    // Mode 2 Form 1 with its user data only: the same blocks as Mode 1.
    case 0x02: return SectorKind{kModeMode1_2048, 2048, 0};
    case 0x03: return SectorKind{kModeMode2_2336, 2336, 8};
    case 0x05: return SectorKind{kModeMode1_2352, 2352, 16};
    case 0x06: return SectorKind{kModeMode2_2352, 2352, 24};
    case 0x07: return SectorKind{kModeAudio, 2352, 0};
    // The same with 96 bytes of sub-channel after each sector.
    case 0x0F: return SectorKind{kModeMode1_2352, 2448, 16};
    case 0x10: return SectorKind{kModeAudio, 2448, 0};
    case 0x11: return SectorKind{kModeMode2_2352, 2448, 24};
    default: return std::nullopt;
  }
}

// The id comes straight from the file, so bytes outside printable ASCII are shown as '?' to keep
// the message readable.
std::string ChunkName(const uint8_t* id) {
  std::string name;
  for (int i = 0; i < 4; ++i) name += (id[i] >= 0x20 && id[i] < 0x7F) ? static_cast<char>(id[i]) : '?';
  return "'" + name + "'";
}

// One body of the table and where it stands, for messages.
struct Chunk {
  // Both id and body point into the table buffer of ReadNrgLayout and are valid only while that
  // buffer lives; whatever must outlast Take is copied out as numbers.
  std::string_view id;
  const uint8_t* body;
  uint32_t size;
  uint64_t at;  // byte in the file of its header
};

std::string Where(const Chunk& chunk) {
  return "the " + std::string(chunk.id) + " chunk at byte " + std::to_string(chunk.at);
}

class TableReader {
 public:
  TableReader(uint64_t tableStart, int version) : tableStart_(tableStart), layout_{version, false, 0, {}} {}

  // Chunks with other ids are passed over without an error, as is an MTYP too short for its
  // number.
  void Take(const Chunk& chunk) {
    if (chunk.id == "CUEX" || chunk.id == "CUES") TakeCuePoints(chunk, chunk.id == "CUEX");
    else if (chunk.id == "DAOX" || chunk.id == "DAOI") TakeDiscAtOnce(chunk, chunk.id == "DAOX");
    else if (chunk.id == "ETN2" || chunk.id == "ETNF") TakeTrackAtOnce(chunk, chunk.id == "ETN2");
    else if (chunk.id == "SINF") TakeSession(chunk);
    else if (chunk.id == "MTYP" && chunk.size >= 4) layout_.mediaType = Be32(chunk.body);
  }

  // Moves the layout out, so it can be called only once, after the last chunk. With session counts
  // 2 and 1 and four tracks, the sessions become 1, 1, 2, 2.
  NrgLayout Finish() {
    if (layout_.tracks.empty()) Refuse("the NRG chunk table names no track (no DAOX, DAOI, ETN2 or ETNF chunk)");
    // Each SINF closes a session of so many tracks; tracks after the last one are in it too.
    std::size_t track = 0;
    // The inner test on the track number also stops a count larger than the number of tracks,
    // since the count is whatever the file says.
    for (std::size_t s = 0; s < sessionTracks_.size() && track < layout_.tracks.size(); ++s)
      for (uint32_t n = 0; n < sessionTracks_[s] && track < layout_.tracks.size(); ++n)
        layout_.tracks[track++].session = static_cast<uint8_t>(s + 1);
    const uint8_t last = track > 0 ? layout_.tracks[track - 1].session : 1;
    for (; track < layout_.tracks.size(); ++track) layout_.tracks[track].session = last;
    return std::move(layout_);
  }

 private:
  // Keeps only the index 1 address of each numbered track; a later cue point for the same track
  // replaces the earlier one.
  void TakeCuePoints(const Chunk& chunk, bool lba) {
    if (chunk.size % 8 != 0)
      Refuse(Where(chunk) + " holds " + std::to_string(chunk.size) + " bytes, not a whole number of 8-byte cue points");
    for (uint32_t at = 0; at < chunk.size; at += 8) {
      const uint8_t* point = chunk.body + at;
      // The lead-out's 0xAA is not BCD, so it has to be recognised before FromBcd would turn it
      // into -1 and the table be refused.
      const int track = point[1] == kLeadOutTrack ? kLeadOutTrack : FromBcd(point[1]);
      const int index = FromBcd(point[2]);
      if (track < 0 || index < 0) Refuse(Where(chunk) + ": a cue point's track or index is not a BCD number");
      if (index != 1 || track == kLeadOutTrack || track == 0) continue;
      int64_t address = 0;
      if (lba) {
        // The address is signed: 0xFFFFFF6A is -150, which Add refuses if a track starts there.
        address = static_cast<int32_t>(Be32(point + 4));
      } else {
        const int m = FromBcd(point[5]), s = FromBcd(point[6]), f = FromBcd(point[7]);
        if (m < 0 || s < 0 || f < 0 || s > 59 || f > 74)
          Refuse(Where(chunk) + ": the address of track " + std::to_string(track) + " is not minutes:seconds:frames");
        // Disc time runs 150 sectors ahead of block numbers, so 00:02:00 gives 150 - 150 = 0.
        address = int64_t{m} * 4500 + s * 75 + f - 150;
      }
      indexOne_[track] = address;
    }
  }

  // An entry has 18 bytes of fixed fields and then three file offsets, of 8 bytes each in the wide
  // form (18 + 24 = 42) or 4 in the narrow one (18 + 12 = 30).
  void TakeDiscAtOnce(const Chunk& chunk, bool wide) {
    constexpr uint32_t kHeader = 22;
    const uint32_t entry = wide ? 42 : 30;
    // The first test must come first: it keeps the unsigned subtraction from wrapping and ensures
    // that byte 20 exists.
    if (chunk.size < kHeader || (chunk.size - kHeader) % entry != 0)
      Refuse(Where(chunk) + " holds " + std::to_string(chunk.size) + " bytes, not its header and whole " +
             std::to_string(entry) + "-byte track entries");
    const int firstTrack = chunk.body[20];
    for (uint32_t at = kHeader, i = 0; at < chunk.size; at += entry, ++i) {
      const uint8_t* p = chunk.body + at;
      const uint64_t index0 = wide ? Be64(p + 18) : Be32(p + 18);
      const uint64_t index1 = wide ? Be64(p + 26) : Be32(p + 22);
      const uint64_t end = wide ? Be64(p + 34) : Be32(p + 26);
      const std::string which = "track " + std::to_string(layout_.tracks.size() + 1) + " of " + Where(chunk);
      // This order keeps the subtractions below from wrapping and the track's bytes in front of
      // the table.
      if (!(index0 <= index1 && index1 <= end && end <= tableStart_))
        Refuse(which + " runs from byte " + std::to_string(index1) + " to " + std::to_string(end) +
               " (its gap from " + std::to_string(index0) + "), not within the " + std::to_string(tableStart_) +
               " bytes in front of the table");
      NrgTrack track = MakeTrack(p[14], which);
      if (Be16(p + 12) != track.sectorSize)
        Refuse(which + " gives " + std::to_string(Be16(p + 12)) + "-byte sectors, but its mode stores " +
               std::to_string(track.sectorSize));
      track.dataOffset = index1;
      // Division drops a partial sector at the end. With 2352-byte sectors, index 1 at 352800 and
      // an end of 1058400 give 300 sectors; index 0 at 0 gives a gap of 150.
      track.sectors = (end - index1) / track.sectorSize;
      const uint64_t gap = (index1 - index0) / track.sectorSize;
      track.gapSectors = gap;
      // Without a cue point, tracks follow each other on the disc as in the file.
      int64_t start = 0;
      // A first track number of 0 turns the lookup off. Without a cue point, a track with a gap of
      // 150 after one of 300 sectors at 0 starts at 450; the first track starts at 0. The gap is
      // capped so that the sum cannot overflow.
      if (const int number = firstTrack + static_cast<int>(i); firstTrack > 0 && indexOne_.contains(number))
        start = indexOne_[number];
      else if (!layout_.tracks.empty())
        start = layout_.tracks.back().startLba + static_cast<int64_t>(layout_.tracks.back().sectors) +
                static_cast<int64_t>(std::min<uint64_t>(gap, kLastListedSector));
      Add(track, start, which);
    }
  }

  // These entries carry their own disc address, so cue points are not consulted and gapSectors
  // stays 0.
  void TakeTrackAtOnce(const Chunk& chunk, bool wide) {
    const uint32_t entry = wide ? 32 : 20;
    if (chunk.size % entry != 0)
      Refuse(Where(chunk) + " holds " + std::to_string(chunk.size) + " bytes, not whole " + std::to_string(entry) +
             "-byte track entries");
    layout_.trackAtOnce = true;
    for (uint32_t at = 0; at < chunk.size; at += entry) {
      const uint8_t* p = chunk.body + at;
      const uint64_t offset = wide ? Be64(p) : Be32(p);
      const uint64_t length = wide ? Be64(p + 8) : Be32(p + 4);
      const uint32_t mode = Be32(p + (wide ? 16 : 8));
      const uint32_t start = Be32(p + (wide ? 20 : 12));
      const std::string which = "track " + std::to_string(layout_.tracks.size() + 1) + " of " + Where(chunk);
      // Compared in two steps because offset + length could wrap around 64 bits and pass.
      if (offset > tableStart_ || length > tableStart_ - offset)
        Refuse(which + " claims " + std::to_string(length) + " bytes from byte " + std::to_string(offset) +
               ", not within the " + std::to_string(tableStart_) + " bytes in front of the table");
      NrgTrack track = MakeTrack(mode, which);
      track.dataOffset = offset;
      track.sectors = length / track.sectorSize;
      Add(track, start, which);
    }
  }

  // Only notes the count, so a SINF may stand before or after the tracks it covers.
  void TakeSession(const Chunk& chunk) {
    if (chunk.size < 4) Refuse(Where(chunk) + " is too short to give a track count");
    sessionTracks_.push_back(Be32(chunk.body));
  }

  // Fills in only what the mode decides; the callers add position and length. The full 32-bit code
  // is looked up before it is narrowed, or 0x107 would pass as 0x07.
  static NrgTrack MakeTrack(uint32_t nrgMode, const std::string& which) {
    const std::optional<SectorKind> kind = KindOfMode(nrgMode);
    if (!kind) Refuse(which + " has the mode code " + std::to_string(nrgMode) + ", which is not read");
    NrgTrack track;
    track.nrgMode = static_cast<uint8_t>(nrgMode);
    track.mode = kind->mode;
    track.sectorSize = kind->sectorSize;
    track.userDataOffset = kind->userDataOffset;
    return track;
  }

  // Both kinds of track chunk end here, so the limit on tracks covers the whole table. The start
  // limit, 449999 or 99:59:74, keeps the minutes within two BCD digits, and the length limit lets
  // NrgTrackList store the sectors as int32_t.
  void Add(NrgTrack track, int64_t start, const std::string& which) {
    if (layout_.tracks.size() == kMaxNrgTracks)
      Refuse("the NRG chunk table names more than " + std::to_string(kMaxNrgTracks) + " tracks");
    if (start < 0 || start > kLastListedSector)
      Refuse(which + " starts at disc sector " + std::to_string(start) + ", outside 0 to " +
             std::to_string(kLastListedSector));
    if (track.sectors > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) Refuse(which + " is too long");
    track.startLba = static_cast<int32_t>(start);
    layout_.tracks.push_back(track);
  }

  uint64_t tableStart_;
  NrgLayout layout_;
  std::map<int, int64_t> indexOne_;  // track number to the disc address of its index 1
  std::vector<uint32_t> sessionTracks_;
};

}  // namespace

// Gaps are not counted, but sub-channel bytes stored with the sectors are.
uint64_t NrgLayout::TrackBytes() const {
  uint64_t bytes = 0;
  for (const NrgTrack& track : tracks) bytes += track.sectors * track.sectorSize;
  return bytes;
}

std::optional<NrgLayout> ReadNrgLayout(ImageSectors& file) {
  const uint64_t size = file.FileSize();
  // The last 12 bytes, or as many as there are, right-aligned.
  uint8_t footer[12] = {};
  const std::size_t tail = static_cast<std::size_t>(std::min<uint64_t>(size, sizeof footer));
  // Right-aligned, an 8-byte file begins at footer[4], just where "NERO" is looked for.
  if (file.ReadRaw(size - tail, tail, footer + sizeof footer - tail) != tail) return std::nullopt;
  int version = 0;
  uint64_t tableStart = 0, footerStart = 0;
  if (size >= 12 && std::memcmp(footer, "NER5", 4) == 0) {
    version = 2;
    tableStart = Be64(footer + 4);
    footerStart = size - 12;
  } else if (size >= 8 && std::memcmp(footer + 4, "NERO", 4) == 0) {
    version = 1;
    tableStart = Be32(footer + 8);
    footerStart = size - 8;
  } else {
    return std::nullopt;
  }
  // An empty table is refused too, and the subtractions below cannot wrap.
  if (tableStart >= footerStart)
    Refuse("the NRG footer puts the chunk table at byte " + std::to_string(tableStart) + ", but the file's data ends at " +
           std::to_string(footerStart));
  // Checked before the buffer is allocated, since the file's own offset decides its size.
  if (footerStart - tableStart > kMaxNrgTableBytes)
    Refuse("the NRG chunk table is " + std::to_string(footerStart - tableStart) + " bytes long; at most " +
           std::to_string(kMaxNrgTableBytes) + " are read");

  std::vector<uint8_t> table(static_cast<std::size_t>(footerStart - tableStart));
  if (file.ReadRaw(tableStart, table.size(), table.data()) != table.size())
    Refuse("the NRG chunk table could not be read whole");

  TableReader reader(tableStart, version);
  // The table ends at "END!" or when fewer than 8 bytes, too few for a chunk header, are left.
  for (std::size_t at = 0; at + 8 <= table.size();) {
    const uint8_t* header = table.data() + at;
    const uint32_t bodySize = Be32(header + 4);
    const std::string name = ChunkName(header);
    // The loop condition keeps the right side from wrapping: at byte 80 of a 100-byte table, a
    // body may have at most 12 bytes.
    if (bodySize > table.size() - at - 8)
      Refuse("the chunk " + name + " at byte " + std::to_string(tableStart + at) + " claims " +
             std::to_string(bodySize) + " bytes; the table has " + std::to_string(table.size() - at - 8) + " after it");
    const Chunk chunk{std::string_view(reinterpret_cast<const char*>(header), 4), header + 8, bodySize,
                      tableStart + at};
    if (chunk.id == "END!") break;
    reader.Take(chunk);
    at += 8 + bodySize;
  }
  return reader.Finish();
}

// Records keep the order of layout.tracks, because OpenImage uses the same index, FDataTrack, for
// both lists.
std::vector<std::unique_ptr<TMyTrack>> NrgTrackList(const NrgLayout& layout) {
  std::vector<std::unique_ptr<TMyTrack>> list;
  for (const NrgTrack& track : layout.tracks) {
    auto record = std::make_unique<TMyTrack>();
    record->Session = track.session;
    record->Mode = track.mode;
    // Sector 17000 becomes 03:46:50, since 3 * 4500 + 46 * 75 + 50 = 17000.
    record->StartMinute = ToBcd(track.startLba / 4500);
    record->StartSecond = ToBcd(track.startLba / 75 % 60);
    record->StartFrame = ToBcd(track.startLba % 75);
    record->Length = static_cast<int32_t>(track.sectors);
    record->FileOffset = track.dataOffset;
    record->SectorBytes = track.sectorSize;
    record->Pregap = static_cast<int32_t>(std::min<uint64_t>(track.gapSectors, kLastListedSector));
    list.push_back(std::move(record));
  }
  return list;
}

SectorGeometry NrgTrackGeometry(const NrgTrack& track) {
  SectorGeometry geometry;
  geometry.sectorSize = track.sectorSize;
  // Audio uses all 2352 bytes as data. For sectors of 2448 bytes, the sub-channel counts only in
  // sectorSize, the step from one sector to the next.
  geometry.userDataSize = track.mode == kModeAudio ? 2352 : static_cast<uint16_t>(kLogicalBlock);
  geometry.userDataOffset = track.userDataOffset;
  // Cancels the disc address: for a track at 17000, block 17016 is sector 16 counted from
  // fileOffset.
  geometry.trackOffset = -track.startLba;
  geometry.fileOffset = track.dataOffset;
  return geometry;
}

}  // namespace voluminar
