/*
 * Turns the 8-byte entries of a cue sheet into a checked SaoLayout and answers address questions
 * about it. ParseSaoCueSheet decodes the entries first, then holds each against its neighbour. The
 * lookups rely on what it enforces: lead-in first, lead-out last, addresses that do not fall
 * between them.
 */
#include "core/drive/emulated_sao.h"

#include "core/drive/emulated_replies.h"

namespace voluminar {

namespace {

constexpr std::size_t kEntryBytes = 8;
constexpr uint8_t kLeadOut = 0xAA;

int FromBcd(uint8_t value) {
  if ((value >> 4) > 9 || (value & 15) > 9) throw sense::kInvalidParameter;
  return (value >> 4) * 10 + (value & 15);
}

void Require(bool condition) {
  if (!condition) throw sense::kInvalidParameter;
}

SaoArea ReadEntry(const uint8_t* entry) {
  SaoArea area;
  area.control = entry[0] >> 4;
  // The lead-out's 0xAA is not BCD and FromBcd would refuse it, so it is recognised first.
  area.track = entry[1] == kLeadOut ? kLeadOut : static_cast<uint8_t>(FromBcd(entry[1]));
  area.index = static_cast<uint8_t>(FromBcd(entry[2]));
  area.dataForm = entry[3];
  Require(entry[6] < 60 && entry[7] < 75);
  // Block 0 lies at 00:02:00: (0 * 60 + 2) * 75 + 0 - 150 = 0, while 00:00:00 gives -150.
  area.lba = (entry[5] * 60 + entry[6]) * 75 + entry[7] - 150;
  return area;
}

}  // namespace

SaoLayout ParseSaoCueSheet(const uint8_t* list, std::size_t length) {
  Require(length % kEntryBytes == 0 && length >= 3 * kEntryBytes && length <= 200 * kEntryBytes);
  SaoLayout layout;
  for (std::size_t at = 0; at < length; at += kEntryBytes) layout.areas.push_back(ReadEntry(list + at));
  const SaoArea& leadIn = layout.areas.front();
  Require(leadIn.track == 0 && (leadIn.dataForm == kSaoLeadIn || leadIn.dataForm == kSaoLeadInText));
  Require(layout.areas.back().track == kLeadOut);
  Require(layout.areas[1].track == 1 && layout.areas[1].lba == -150);
  for (std::size_t i = 1; i + 1 < layout.areas.size(); ++i) {
    const SaoArea& area = layout.areas[i];
    const SaoArea& before = layout.areas[i - 1];
    Require(area.track >= 1 && area.track <= 99 && SaoBlockLength(area.dataForm) != 0);
    const bool sameTrack = area.track == before.track;
    // Within a track indexes rise by one: 00, 01, 02 passes, 01, 03 fails. The next track is
    // numbered one higher and opens at 00 or 01.
    Require(sameTrack ? area.index == before.index + 1 : (i == 1 || area.track == before.track + 1) && area.index <= 1);
    // A track's index 00 may be empty only as the next track's start, never inside it.
    Require(i == 1 || area.lba >= before.lba);
    Require(!sameTrack || area.dataForm == before.dataForm);
  }
  // Every track says where its data start.
  for (std::size_t i = 1; i + 1 < layout.areas.size(); ++i) layout.TrackStart(layout.areas[i].track);
  // Strictly greater, so the last area before the lead-out holds at least one block.
  Require(layout.LeadOutLba() > layout.areas[layout.areas.size() - 2].lba);
  return layout;
}

// Takes the last area starting at or before lba; where two start together, the later one wins.
const SaoArea& SaoLayout::AreaOf(int32_t lba) const {
  const SaoArea* found = &areas[1];
  for (std::size_t i = 1; i + 1 < areas.size() && areas[i].lba <= lba; ++i) found = &areas[i];
  return *found;
}

// Throws for a track without index 01; ParseSaoCueSheet calls it for that check alone and drops
// the address.
int32_t SaoLayout::TrackStart(uint8_t track) const {
  for (const SaoArea& area : areas)
    if (area.track == track && area.index == 1) return area.lba;
  throw sense::kInvalidParameter;
}

int32_t SaoLayout::TrackFirstBlock(uint8_t track) const {
  for (const SaoArea& area : areas)
    if (area.track == track) return area.lba;
  throw sense::kInvalidParameter;
}

std::size_t SaoBlockLength(uint8_t dataForm) {
  switch (dataForm) {
    case kSaoAudio: return 2352;
    case kSaoMode1: return 2048;
    case kSaoMode2: return 2336;
    default: return 0;
  }
}

uint8_t SaoBlockType(uint8_t dataForm) {
  switch (dataForm) {
    case kSaoMode1: return 8;
    case kSaoMode2: return 9;
    default: return 0;
  }
}

}  // namespace voluminar
