/*
 * Builds the byte replies an MMC drive returns for inquiry, configuration, disc, track, TOC,
 * capacity, mode page, DVD structure and event queries, and parses the parameter list of a mode
 * select. The public functions take the medium by const reference and return a fresh buffer, or in
 * ParseModeSelect a new set of write parameters, so storing a change is left to the caller. A
 * request that cannot be answered leaves as a thrown sense value, never as a partial reply.
 * TocReply picks among the TOC builders and ModeSenseReply assembles the page builders. Replies of
 * variable size are filled first and get their length field last, because that field is computed
 * from the finished buffer.
 */
#include "core/drive/emulated_replies.h"

#include <algorithm>
#include <cstring>

#include "core/drive/byte_order.h"
#include "core/drive/emulated_cd_sectors.h"
#include "core/drive/emulated_disc.h"

namespace voluminar {
namespace {

// Block 0 lies two seconds into the disc's time scale: 2 x 75 frames, so LBA 0 reads 00:02:00.
constexpr uint32_t kMsfOffsetBlocks = 150;
constexpr uint8_t kLeadOutTrack = 0xAA;
constexpr uint32_t kDvdFirstSector = 0x30000;

// Binary minute, second, frame of lba + 150; minutes stop at 255 (DVD sizes).
void PutMsf(uint8_t* out, uint32_t lba) {
  // Widened first so that adding 150 cannot wrap for an lba near the 32-bit limit. For example,
  // lba 359849 becomes 359999, which is 79:59:74.
  const uint64_t a = static_cast<uint64_t>(lba) + kMsfOffsetBlocks;
  // A minute is 60 x 75 = 4500 frames. Only the minutes are clamped; seconds and frames keep
  // cycling, so a clamped address cannot be converted back.
  out[0] = static_cast<uint8_t>(std::min<uint64_t>(a / 4500, 255));
  out[1] = static_cast<uint8_t>((a / 75) % 60);
  out[2] = static_cast<uint8_t>(a % 75);
}

// Fills four bytes in either form; the MSF form needs only three, so its first byte is zero.
void PutAddress(uint8_t* out, uint32_t lba, bool msf) {
  if (msf) {
    out[0] = 0;
    PutMsf(out + 1, lba);
  } else {
    WriteBigEndian32(out, lba);
  }
}

// The control nibble tells audio tracks (0) from data tracks (4).
uint8_t ControlOf(const MediumTrack& track) { return track.mode == SectorMode::Audio ? 0x00 : 0x04; }
// ADR 1 goes in the high nibble and control in the low one, so a data track gives 0x14 and audio
// 0x10.
uint8_t AdrControl(const MediumTrack& track) { return static_cast<uint8_t>(0x10 | ControlOf(track)); }

// The tracks a TOC shows: the closed ones.
std::vector<const MediumTrack*> ClosedTracks(const Medium& medium) {
  // The pointers refer into medium.tracks, so they hold only while the medium lives and its track
  // list is not changed.
  std::vector<const MediumTrack*> tracks;
  for (const MediumTrack& track : medium.tracks)
    if (!track.open) tracks.push_back(&track);
  return tracks;
}

// The sessions a full TOC describes: those closed.
uint32_t ClosedSessionCount(const Medium& medium) {
  // A Complete medium must have at least one track, since back() on an empty list is undefined.
  // Its last track's session number serves as the count, which relies on sessions being numbered
  // from 1.
  return medium.status == DiscStatus::Complete ? medium.tracks.back().session : medium.closedSessions;
}

// A track begins with its pregap (INDEX 00); the TOC points past it, at INDEX 01.
uint32_t FirstBlock(const MediumTrack& track) { return track.start - track.pregap; }

// The length field does not count its own two bytes, so a 28-byte reply stores 26. Call this after
// the last append, or the length will be short.
void SetLength16(Reply& reply) { WriteBigEndian16(reply.data(), static_cast<uint16_t>(reply.size() - 2)); }

Reply FormattedToc(const Medium& medium, bool msf, uint8_t startTrack) {
  const auto tracks = ClosedTracks(medium);
  if (tracks.empty()) throw sense::kInvalidField;
  const uint8_t first = static_cast<uint8_t>(tracks.front()->number);
  const uint8_t last = static_cast<uint8_t>(tracks.back()->number);
  // A start track of 0 or below the first track selects all the closed tracks, 0xAA selects the
  // lead-out alone, and anything else past the last track is refused.
  if (startTrack > last && startTrack != kLeadOutTrack) throw sense::kInvalidField;
  // The header names the first and last closed track even when startTrack leaves some out. With
  // tracks 1 to 3 and startTrack 2 the reply is 4 + 3 x 8 = 28 bytes: tracks 2, 3 and the
  // lead-out.
  Reply reply{0, 0, first, last};
  auto add = [&](uint8_t adrControl, uint8_t number, uint32_t lba) {
    uint8_t d[8] = {0, adrControl, number, 0};
    PutAddress(d + 4, lba, msf);
    reply.insert(reply.end(), d, d + 8);
  };
  if (startTrack != kLeadOutTrack)
    for (const MediumTrack* track : tracks)
      if (track->number >= startTrack) add(AdrControl(*track), static_cast<uint8_t>(track->number), track->start);
  // The lead-out is put at the end of the last closed track, so a track still open behind it does
  // not move it.
  add(AdrControl(*tracks.back()), kLeadOutTrack, tracks.back()->End());
  SetLength16(reply);
  return reply;
}

Reply SessionToc(const Medium& medium, bool msf) {
  const auto tracks = ClosedTracks(medium);
  if (tracks.empty()) throw sense::kInvalidField;
  const uint32_t lastSession = tracks.back()->session;
  // The search cannot come up empty, because the last closed track itself matches.
  const MediumTrack* firstOfLast = *std::find_if(tracks.begin(), tracks.end(),
                                                 [&](const MediumTrack* t) { return t->session == lastSession; });
  // Four header bytes and a single eight-byte descriptor, whose address field at offset 8 is
  // filled in below.
  Reply reply{0, 0, 1, static_cast<uint8_t>(lastSession), 0, AdrControl(*firstOfLast),
              static_cast<uint8_t>(firstOfLast->number), 0, 0, 0, 0, 0};
  PutAddress(reply.data() + 8, firstOfLast->start, msf);
  SetLength16(reply);
  return reply;
}

Reply FullToc(const Medium& medium) {
  if (!IsCd(medium.type)) throw sense::kInvalidField;
  const uint32_t sessions = ClosedSessionCount(medium);
  if (sessions == 0) throw sense::kInvalidField;
  Reply reply{0, 0, 1, static_cast<uint8_t>(sessions)};
  // Appends one 11-byte entry. Only point 0xB0 uses atime; for the other points bytes 4 to 6 stay
  // zero.
  auto add = [&](uint8_t session, uint8_t adrControl, uint8_t point, uint32_t atime, const uint8_t p[3]) {
    uint8_t d[11] = {session, adrControl, 0, point, 0, 0, 0, 0, p[0], p[1], p[2]};
    if (point == 0xB0) PutMsf(d + 4, atime);
    reply.insert(reply.end(), d, d + 11);
  };
  for (uint32_t s = 1; s <= sessions; ++s) {
    std::vector<const MediumTrack*> own;
    for (const MediumTrack& track : medium.tracks)
      if (track.session == s) own.push_back(&track);
    // front() and back() below need at least one track, so a session number without tracks yields
    // no entries.
    if (own.empty()) continue;
    // One Mode 2 track is enough to mark the whole session as 0x20 in its A0 entry.
    const bool xa = std::any_of(own.begin(), own.end(), [](const MediumTrack* t) { return t->mode == SectorMode::Mode2; });
    const auto session = static_cast<uint8_t>(s);
    const uint8_t a0[3] = {static_cast<uint8_t>(own.front()->number), static_cast<uint8_t>(xa ? 0x20 : 0x00), 0};
    const uint8_t a1[3] = {static_cast<uint8_t>(own.back()->number), 0, 0};
    uint8_t a2[3];
    PutMsf(a2, own.back()->End());
    // A0 carries the first track number, A1 the last, and A2 the start of the session's lead-out;
    // the track entries follow them.
    add(session, AdrControl(*own.front()), 0xA0, 0, a0);
    add(session, AdrControl(*own.back()), 0xA1, 0, a1);
    add(session, AdrControl(*own.back()), 0xA2, 0, a2);
    for (const MediumTrack* track : own) {
      uint8_t p[3];
      PutMsf(p, track->start);
      add(session, AdrControl(*track), static_cast<uint8_t>(track->number), 0, p);
    }
    // Only the last closed session of an appendable disc points onward. Its B0 entry gives where
    // the next track may start and, from the capacity, the latest lead-out position, with ADR 5 in
    // place of 1.
    if (s == sessions && medium.status == DiscStatus::Appendable) {
      uint8_t leadOut[3];
      PutMsf(leadOut, medium.capacity);
      add(session, 0x50 | ControlOf(*own.back()), 0xB0, NextTrack(medium).start, leadOut);
    }
  }
  SetLength16(reply);
  return reply;
}

Reply AtipReply(const Medium& medium) {
  if (medium.type != MediumType::CdR && medium.type != MediumType::CdRw) throw sense::kInvalidField;
  Reply reply(28, 0);
  reply[4] = 0x50;  // indicative writing power
  // Bit 0x40 tells rewritable from write-once media.
  reply[6] = static_cast<uint8_t>(0x80 | (medium.type == MediumType::CdRw ? 0x40 : 0x00));
  reply[8] = 97;  // lead-in start 97:26:66, as 80-minute blanks carry it
  reply[9] = 26;
  reply[10] = 66;
  PutMsf(reply.data() + 12, medium.capacity);
  SetLength16(reply);
  return reply;
}

// The lead-in's CD-TEXT packs; only the header when the disc has none.
Reply CdTextReply(const Medium& medium) {
  if (!IsCd(medium.type)) throw sense::kInvalidField;
  // The two bytes after the length stay zero; a disc without packs therefore answers with four
  // bytes and a length of 2.
  Reply reply(4, 0);
  for (const auto& pack : medium.cdText) reply.insert(reply.end(), pack.begin(), pack.end());
  SetLength16(reply);
  return reply;
}

// Feature descriptors of GET CONFIGURATION, each with whether it is current.
struct Feature {
  uint16_t code;
  // Used only for filtering in ConfigurationReply. Keep it in step with the low bit of the
  // descriptor's third byte, which is what the host sees.
  bool current;
  Reply bytes;
};

std::vector<Feature> Features(const Medium& medium) {
  const uint16_t current = CurrentProfile(medium);
  static constexpr uint16_t kProfiles[] = {0x001B, 0x001A, 0x0011, 0x0010, 0x000A, 0x0009, 0x0008};
  static constexpr uint16_t kReaderProfiles[] = {0x0010, 0x0008};
  Reply list{0x00, 0x00, 0x03, 0};
  const bool recorder = medium.drive == DriveModel::Recorder;
  const uint16_t* profiles = recorder ? kProfiles : kReaderProfiles;
  const std::size_t count = recorder ? std::size(kProfiles) : std::size(kReaderProfiles);
  for (std::size_t i = 0; i < count; ++i) {
    const uint16_t profile = profiles[i];
    list.push_back(static_cast<uint8_t>(profile >> 8));
    list.push_back(static_cast<uint8_t>(profile));
    // Marks the entry that equals the current profile; if none does, the list goes out with no
    // profile marked.
    list.push_back(profile == current ? 0x01 : 0x00);
    list.push_back(0);
  }
  // The descriptor's length leaves out its four header bytes: 7 x 4 = 28 for a recorder, 2 x 4 = 8
  // for a reader.
  list[3] = static_cast<uint8_t>(list.size() - 4);
  Reply core{0x00, 0x01, 0x0B, 8, 0, 0, 0, 1, 0x01, 0, 0, 0};
  Reply removable{0x00, 0x03, 0x03, 4, static_cast<uint8_t>(0x29 | (medium.locked ? 0x02 : 0x00)), 0, 0, 0};
  return {{0x0000, true, list}, {0x0001, true, core}, {0x0003, true, removable}};
}

Reply WritePage(const WriteParameters& page, bool changeable) {
  Reply p(52, 0);
  p[0] = 0x05;
  p[1] = 0x32;
  // In this form set bits mark what the host may change, so the mask has to follow the fields
  // ParseModeSelect reads.
  if (changeable) {
    p[2] = 0x5F;
    p[3] = 0xCF;
    p[4] = 0x0F;
    p[8] = 0xFF;
    p[14] = p[15] = 0xFF;
    std::memset(p.data() + 48, 0xFF, 4);
    return p;
  }
  // Bit 0x40 is reported set whatever the parameters are. Write type 1 with a test write gives
  // 0x40 + 0x10 + 0x01 = 0x51.
  p[2] = static_cast<uint8_t>(0x40 | (page.testWrite ? 0x10 : 0) | (page.writeType & 0x0F));
  // The multi-session value takes the top two bits and the track mode the low four: 3 and 4 give
  // 0xC4.
  p[3] = static_cast<uint8_t>((page.multiSession << 6) | (page.trackMode & 0x0F));
  p[4] = page.dataBlockType & 0x0F;
  p[8] = page.sessionFormat;
  WriteBigEndian16(p.data() + 14, page.audioPause);
  std::memcpy(p.data() + 48, page.subHeader, 4);
  return p;
}

Reply CapabilitiesPage(const Medium& medium, bool changeable) {
  const SpeedList speeds = WriteSpeeds(medium);
  // Each write speed adds a four-byte descriptor to the 32 fixed bytes, so three speeds give 44
  // bytes and a page length of 42.
  Reply p(32 + 4 * speeds.count, 0);
  p[0] = 0x2A;
  p[1] = static_cast<uint8_t>(p.size() - 2);
  // No field of this page can be changed, so everything after the page code and length stays zero.
  if (changeable) return p;
  const bool recorder = medium.drive == DriveModel::Recorder;
  p[2] = 0x1F;
  p[3] = recorder ? 0x17 : 0x00;
  p[4] = 0x71;
  p[5] = 0x03;
  p[6] = static_cast<uint8_t>(0x29 | (medium.locked ? 0x02 : 0x00));
  WriteBigEndian16(p.data() + 8, MaxReadSpeed(medium));
  WriteBigEndian16(p.data() + 10, 0x0100);
  WriteBigEndian16(p.data() + 12, 2048);
  // A stored speed of 0 means none was chosen and reports the maximum; a chosen speed is capped at
  // what the medium allows.
  WriteBigEndian16(p.data() + 14, medium.readSpeed != 0 ? std::min(medium.readSpeed, MaxReadSpeed(medium)) : MaxReadSpeed(medium));
  // Takes the first list entry as the maximum, so WriteSpeeds must put the fastest speed first.
  const uint16_t maxWrite = speeds.count != 0 ? speeds.speeds[0] : 0;
  // Without any write speed the field is 0 and SnapWriteSpeed is not called; otherwise a chosen
  // speed is matched to the medium's list.
  const uint16_t write = speeds.count == 0 ? 0 : medium.writeSpeed != 0 ? SnapWriteSpeed(medium, medium.writeSpeed) : maxWrite;
  WriteBigEndian16(p.data() + 18, maxWrite);
  WriteBigEndian16(p.data() + 20, write);
  WriteBigEndian16(p.data() + 28, write);
  WriteBigEndian16(p.data() + 30, static_cast<uint16_t>(speeds.count));
  // The speed sits in the last two bytes of its descriptor; the first two stay zero.
  for (std::size_t i = 0; i < speeds.count; ++i) WriteBigEndian16(p.data() + 32 + 4 * i + 2, speeds.speeds[i]);
  return p;
}

}  // namespace

Reply InquiryReply(const Medium& medium) {
  // Filling with spaces pads the text fields, so the binary bytes at the front must all be set
  // explicitly.
  Reply reply(36, ' ');
  reply[0] = 0x05;
  reply[1] = 0x80;
  reply[2] = 0x05;
  reply[3] = 0x02;
  // Counts the bytes after this one: 36 - 5 = 31.
  reply[4] = 31;
  reply[5] = reply[6] = reply[7] = 0;
  const char* vendor = "VOLUMINR";
  const char* product = medium.drive == DriveModel::Recorder ? "EMULATED DVD-RW" : "EMULATED DVD-ROM";
  // Copied without the terminator. The vendor field holds 8 characters and the product field 16; a
  // longer string would run into the next field.
  std::memcpy(reply.data() + 8, vendor, std::strlen(vendor));
  std::memcpy(reply.data() + 16, product, std::strlen(product));
  std::memcpy(reply.data() + 32, "1.00", 4);
  return reply;
}

Reply ConfigurationReply(const Medium& medium, uint8_t requestType, uint16_t startFeature) {
  Reply reply(8, 0);
  WriteBigEndian16(reply.data() + 6, CurrentProfile(medium));
  for (const Feature& feature : Features(medium)) {
    // Type 2 asks for exactly one feature, type 1 for the current ones from startFeature up, and
    // other types for all from there up. A feature that is not found leaves just the header.
    const bool wanted = requestType == 2 ? feature.code == startFeature
                                         : feature.code >= startFeature && (requestType != 1 || feature.current);
    if (wanted) reply.insert(reply.end(), feature.bytes.begin(), feature.bytes.end());
  }
  // This length is 32 bits wide and leaves out its own four bytes, so SetLength16 does not fit
  // here. A reply holding only the header stores 4.
  WriteBigEndian32(reply.data(), static_cast<uint32_t>(reply.size() - 4));
  return reply;
}

Reply DiscInformationReply(const Medium& medium) {
  Reply reply(34, 0);
  reply[1] = 32;
  // Three fields share this byte: the rewritable flag in bit 4, the last session's state from bit
  // 2, and the disc status in the low bits.
  reply[2] = static_cast<uint8_t>((IsRewritable(medium.type) ? 0x10 : 0) | (LastSessionState(medium) << 2) |
                                  DiscStatusCode(medium));
  reply[3] = 1;
  const uint32_t sessions = SessionCount(medium);
  // A blank disc keeps these values, track 1 being both first and last.
  uint32_t firstInLast = 1, lastInLast = 1;
  if (medium.status == DiscStatus::Complete) {
    lastInLast = medium.tracks.back().number;
    firstInLast = lastInLast;
    for (const MediumTrack& track : medium.tracks)
      if (track.session == medium.tracks.back().session) {
        firstInLast = track.number;
        break;
      }
  } else if (!medium.tracks.empty()) {
    const bool open = medium.tracks.back().open;
    // With no open track, the track that could be written next counts as the last one. If no track
    // belongs to the last session yet, it is the first as well: with next track 3 in an empty
    // session both are 3.
    lastInLast = open ? medium.tracks.back().number : NextTrack(medium).number;
    firstInLast = lastInLast;
    for (const MediumTrack& track : medium.tracks)
      if (track.session == sessions) {
        firstInLast = track.number;
        break;
      }
  }
  reply[4] = static_cast<uint8_t>(sessions);
  reply[5] = static_cast<uint8_t>(firstInLast);
  reply[6] = static_cast<uint8_t>(lastInLast);
  reply[7] = 0x20;
  const bool xa = std::any_of(medium.tracks.begin(), medium.tracks.end(),
                              [](const MediumTrack& t) { return t.mode == SectorMode::Mode2; });
  reply[8] = IsCd(medium.type) && xa ? 0x20 : 0x00;
  // The session and track numbers are split: low bytes at 4 to 6, high bytes here.
  reply[9] = static_cast<uint8_t>(sessions >> 8);
  reply[10] = static_cast<uint8_t>(firstInLast >> 8);
  reply[11] = static_cast<uint8_t>(lastInLast >> 8);
  // A complete disc takes no more data, so both address fields are filled with 0xFF instead of a
  // position.
  if (medium.status == DiscStatus::Complete) {
    std::memset(reply.data() + 16, 0xFF, 8);
  } else if (IsCd(medium.type)) {
    // The MSF values start one byte into their four-byte fields, leaving bytes 16 and 20 zero;
    // other media use the full 32 bits.
    PutMsf(reply.data() + 17, NextTrack(medium).start);
    PutMsf(reply.data() + 21, medium.capacity);
  } else {
    WriteBigEndian32(reply.data() + 16, NextTrack(medium).start);
    WriteBigEndian32(reply.data() + 20, medium.capacity);
  }
  return reply;
}

// msf matters only to formats 0 and 1 and startTrack only to format 0; the other formats ignore
// them.
Reply TocReply(const Medium& medium, uint8_t format, bool msf, uint8_t startTrack) {
  switch (format) {
    case 0: return FormattedToc(medium, msf, startTrack);
    case 1: return SessionToc(medium, msf);
    case 2: return FullToc(medium);
    case 4: return AtipReply(medium);
    case 5: return CdTextReply(medium);
    default: throw sense::kInvalidField;
  }
}

Reply TrackInformationReply(const Medium& medium, uint8_t addressType, uint32_t address) {
  const InvisibleTrack next = NextTrack(medium);
  // The invisible track is the writable space after the last track. It exists only on a
  // recordable, unfinished disc, and not while the last track is open, since that track then owns
  // the space.
  const bool haveInvisible = medium.status != DiscStatus::Complete && !IsPressed(medium.type) &&
                             (medium.tracks.empty() || !medium.tracks.back().open);
  const MediumTrack* track = nullptr;
  bool invisible = false;
  switch (addressType) {
    case 0:
      for (std::size_t i = 0; i < medium.tracks.size(); ++i) {
        const MediumTrack& t = medium.tracks[i];
        const bool nextInSession = i + 1 < medium.tracks.size() && medium.tracks[i + 1].session == t.session;
        // Within a session a track reaches to the next one's first block, so blocks between them
        // belong to the earlier track. At a session's end it stops at End(), so the gap between
        // sessions matches no track.
        const uint32_t to = nextInSession ? FirstBlock(medium.tracks[i + 1]) : t.End();
        if (address >= FirstBlock(t) && address < to) track = &t;
      }
      if (track == nullptr) {
        if (!haveInvisible || address < next.start) throw sense::kOutOfRange;
        invisible = true;
      }
      break;
    case 1:
      // Uses the track number as an index, which relies on tracks being stored in order and
      // numbered from 1 without gaps.
      if (address >= 1 && address <= medium.tracks.size())
        track = &medium.tracks[address - 1];
      else if (haveInvisible && (address == next.number || address == 0xFF))
        invisible = true;
      else
        throw sense::kInvalidField;
      break;
    case 2:
      for (const MediumTrack& t : medium.tracks)
        if (t.session == address) {
          track = &t;
          break;
        }
      if (track == nullptr) {
        if (!haveInvisible || address != next.session) throw sense::kInvalidField;
        invisible = true;
      }
      break;
    default: throw sense::kInvalidField;
  }

  Reply reply(48, 0);
  reply[1] = 46;
  uint32_t number, session, start, size, free = 0, nwa = 0, lastRecorded = 0;
  bool nwaValid = false, lraValid = false;
  if (invisible) {
    number = next.number;
    session = next.session;
    start = next.start;
    // Guards the unsigned subtraction: a start at or past the capacity means no free blocks, and
    // then no next writable address is reported as valid.
    free = medium.capacity > start ? medium.capacity - start : 0;
    size = free;
    nwa = start;
    nwaValid = free != 0;
    // Nothing is recorded yet, so the mode comes from the current write parameters.
    reply[5] = medium.write.trackMode & 0x0F;
    reply[6] = 0x40 | 0x0F;  // blank; data mode not yet known
  } else {
    number = track->number;
    session = track->session;
    start = FirstBlock(*track);
    const std::size_t index = track->number - 1;
    size = track->End() - start;
    if (index + 1 < medium.tracks.size() && medium.tracks[index + 1].session == track->session)
      size = FirstBlock(medium.tracks[index + 1]) - start;
    // An open track claims everything up to the capacity. With start 0, End() 1000 and capacity
    // 5000 the next writable address is 1000, free is 4000 and the size 5000.
    if (track->open) {
      nwa = track->End();
      free = medium.capacity > nwa ? medium.capacity - nwa : 0;
      size = medium.capacity - start;
      nwaValid = true;
    }
    // An empty track has no last block; End() - 1 would point in front of it.
    if (track->length != 0) {
      lastRecorded = track->End() - 1;
      lraValid = true;
    }
    reply[5] = ControlOf(*track);
    reply[6] = track->mode == SectorMode::Mode1 ? 0x01 : track->mode == SectorMode::Mode2 ? 0x02 : 0x0F;
  }
  reply[2] = static_cast<uint8_t>(number);
  reply[3] = static_cast<uint8_t>(session);
  // Tells the host which of the two addresses below count; one that is not valid is sent as zero.
  reply[7] = static_cast<uint8_t>((lraValid ? 0x02 : 0) | (nwaValid ? 0x01 : 0));
  WriteBigEndian32(reply.data() + 8, start);
  WriteBigEndian32(reply.data() + 12, nwa);
  WriteBigEndian32(reply.data() + 16, free);
  WriteBigEndian32(reply.data() + 24, size);
  WriteBigEndian32(reply.data() + 28, lastRecorded);
  reply[32] = static_cast<uint8_t>(number >> 8);
  reply[33] = static_cast<uint8_t>(session >> 8);
  return reply;
}

Reply CapacityReply(const Medium& medium) {
  Reply reply(8, 0);
  const uint32_t end = RecordedEnd(medium);
  // The reply holds the last block's address, not a count: an end of 1000 gives 999. An empty disc
  // gives 0, as subtracting would wrap to 0xFFFFFFFF.
  WriteBigEndian32(reply.data(), end > 0 ? end - 1 : 0);
  WriteBigEndian32(reply.data() + 4, 2048);
  return reply;
}

Reply ModeSenseReply(const Medium& medium, uint8_t pageCode, uint8_t pageControl) {
  // Page control 0 asks for current values, 1 for the changeable mask, 2 for defaults and 3 for
  // saved values, which this drive does not keep.
  if (pageControl == 3) throw sense::kSavingUnsupported;
  const bool changeable = pageControl == 1;
  const bool recorder = medium.drive == DriveModel::Recorder;
  Reply reply(8, 0);
  auto append = [&](const Reply& page) { reply.insert(reply.end(), page.begin(), page.end()); };
  WriteParameters shown = pageControl == 2 ? WriteParameters{} : medium.write;
  // Works on a copy so the speeds can be cleared for a defaults request; CapabilitiesPage then
  // falls back to the maximum speeds.
  Medium defaults = medium;
  if (pageControl == 2) defaults.readSpeed = defaults.writeSpeed = 0;
  // A reader has no write page: asking for 0x05 ends in the throw below, and 0x3F returns the
  // capabilities page alone.
  if (pageCode == 0x05 && recorder)
    append(WritePage(shown, changeable));
  else if (pageCode == 0x2A)
    append(CapabilitiesPage(defaults, changeable));
  else if (pageCode == 0x3F) {
    if (recorder) append(WritePage(shown, changeable));
    append(CapabilitiesPage(defaults, changeable));
  } else
    throw sense::kInvalidField;
  SetLength16(reply);
  return reply;
}

Reply DvdStructureReply(const Medium& medium, uint8_t format) {
  if (format != 0) throw sense::kInvalidField;
  if (!IsDvd(medium.type)) throw sense::kIncompatibleMedium;
  Reply reply(4 + 2048, 0);
  // The size is already fixed, so the length can be set now: 2052 - 2 = 2050.
  SetLength16(reply);
  // These values stand for DVD types the switch does not list.
  uint8_t bookAndVersion = 0x01, layerType = 0x01;
  switch (medium.type) {
    case MediumType::DvdMinusR: bookAndVersion = 0x25, layerType = 0x02; break;
    case MediumType::DvdPlusRw: bookAndVersion = 0x92, layerType = 0x04; break;
    case MediumType::DvdPlusR: bookAndVersion = 0xA1, layerType = 0x02; break;
    default: break;
  }
  reply[4] = bookAndVersion;
  reply[5] = 0x0F;
  reply[6] = layerType;
  WriteBigEndian32(reply.data() + 8, kDvdFirstSector);
  // The end sector is inclusive: a capacity of 1000 blocks ends at 0x30000 + 999 = 0x303E7.
  WriteBigEndian32(reply.data() + 12, kDvdFirstSector + medium.capacity - 1);
  return reply;
}

Reply MechanismStatusReply(const Medium& medium) {
  Reply reply(8, 0);
  reply[1] = medium.trayOpen ? 0x10 : 0x00;
  reply[5] = 1;
  return reply;
}

Reply EventStatusReply(const Medium& medium, uint8_t classes) {
  // Media events (0x10) are the only class offered. Without that bit the reply is a bare header
  // that flags no event and lists the supported class.
  if ((classes & 0x10) == 0) return Reply{0, 2, 0x80, 0x10};
  const uint8_t status = static_cast<uint8_t>((medium.trayOpen ? 0x01 : 0) | (HasDisc(medium) ? 0x02 : 0));
  // The event code is always 0, no change; a polling host learns of the tray and disc from the
  // status byte, which gives their present state.
  return Reply{0, 6, 0x04, 0x10, 0, status, 0, 0};
}

WriteParameters ParseModeSelect(const Medium& medium, const uint8_t* list, std::size_t length) {
  if (length < 8) throw sense::kInvalidParameter;
  const std::size_t descriptors = ReadBigEndian16(list + 6);
  // Skips the eight-byte header and any block descriptors. If that reaches the end of the list,
  // the loop does not run and the current parameters come back unchanged.
  std::size_t at = 8 + descriptors;
  // Starts from the parameters in force and edits a copy, so a throw halfway leaves the medium's
  // own settings untouched.
  WriteParameters page = medium.write;
  while (at + 2 <= length) {
    const uint8_t code = list[at] & 0x3F;
    // The length byte leaves out the two header bytes, so 0x32 means a 52-byte page.
    const std::size_t size = std::size_t{list[at + 1]} + 2;
    if (at + size > length) throw sense::kInvalidParameter;
    // The fields read below reach byte 15, hence the minimum of 16. Only the write page is
    // accepted, and only by a recorder.
    if (code != 0x05 || medium.drive != DriveModel::Recorder || size < 16) throw sense::kInvalidParameter;
    const uint8_t* p = list + at;
    page.writeType = p[2] & 0x0F;
    page.testWrite = (p[2] & 0x10) != 0;
    page.multiSession = static_cast<uint8_t>(p[3] >> 6);
    page.trackMode = p[3] & 0x0F;
    page.dataBlockType = p[4] & 0x0F;
    page.sessionFormat = p[8];
    page.audioPause = ReadBigEndian16(p + 14);
    // A shorter page may omit the subheader; the previous one is then kept.
    if (size >= 52) std::memcpy(page.subHeader, p + 48, 4);
    // Checked after the fields are unpacked; a block type with a length of 0 counts as
    // unsupported.
    if (page.writeType > 2 || page.multiSession == 2 || CdWriteBlockLength(page.dataBlockType) == 0)
      throw sense::kInvalidParameter;
    // Write type 2 is session at once, which needs both a drive that offers it and a CD.
    if (page.writeType == 2 && (!medium.sessionAtOnce || !IsCd(medium.type))) throw sense::kInvalidParameter;
    at += size;
  }
  return page;
}

}  // namespace voluminar
