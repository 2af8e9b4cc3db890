/*
 * Checks how ParseSaoCueSheet turns a cue sheet, a run of eight-byte entries, into areas found by
 * block address, and which sheets it refuses. Entry makes the bytes of one line and Join strings
 * lines together, so a case can bend one line of a good sheet and leave the rest alone.
 */
#include "core/drive/emulated_sao.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/drive/emulated_replies.h"

namespace voluminar::test {
namespace {

using Sheet = std::vector<uint8_t>;

// The fifth byte is fixed at 0, and the track number is passed as BCD, so track 10 goes in as
// 0x10.
Sheet Entry(uint8_t control, uint8_t track, uint8_t index, uint8_t form, uint8_t m, uint8_t s, uint8_t f) {
  return {control, track, index, form, 0, m, s, f};
}

Sheet Join(std::initializer_list<Sheet> entries) {
  Sheet sheet;
  for (const Sheet& e : entries) sheet.insert(sheet.end(), e.begin(), e.end());
  return sheet;
}

const Sheet kLeadIn = Entry(0x01, 0, 0, 0x41, 0, 0, 0);
const Sheet kFirstGap = Entry(0x01, 1, 0, 0x00, 0, 0, 0);
const Sheet kFirst = Entry(0x01, 1, 1, 0x00, 0, 2, 0);
// A well-formed entry by itself; it is refused only for its place, since track 10 straight after
// track 1 leaves out 2 to 9.
const Sheet kTenth = Entry(0x01, 0x10, 1, 0x00, 0, 4, 0);
const Sheet kLeadOut = Entry(0x01, 0xAA, 1, 0x01, 0, 6, 0);

TEST(SaoCueSheet, AreasAreFoundByTheirBlocks) {
  Sheet sheet = Join({kLeadIn, kFirstGap, kFirst, Entry(0x01, 2, 1, 0x00, 0, 4, 0), kLeadOut});
  const SaoLayout layout = ParseSaoCueSheet(sheet.data(), sheet.size());
  EXPECT_TRUE(layout.LeadInHasText());
  // Times run from 150 blocks before block 0 at 75 blocks a second: 00:00:00 is -150, 00:04:00 is
  // 300 - 150 = 150, and the lead-out at 00:06:00 is 450 - 150 = 300.
  EXPECT_EQ(layout.FirstTrackLba(), -150);
  EXPECT_EQ(layout.LeadOutLba(), 300);
  EXPECT_EQ(layout.AreaOf(-1).index, 0);
  EXPECT_EQ(layout.AreaOf(0).index, 1);
  EXPECT_EQ(layout.AreaOf(149).track, 1);
  EXPECT_EQ(layout.AreaOf(150).track, 2);
  EXPECT_EQ(layout.TrackStart(2), 150);
}

TEST(SaoCueSheet, SheetsNoSessionCouldBeAreRefused) {
  const struct {
    const char* name;
    Sheet sheet;
  } cases[] = {
      {"cut inside an entry", Join({kLeadIn, kFirstGap, kFirst, kLeadOut, {0, 0}})},
      {"no lead-out", Join({kLeadIn, kFirstGap, kFirst})},
      {"no lead-in", Join({kFirstGap, kFirst, kLeadOut})},
      {"first track not at 00:00:00", Join({kLeadIn, kFirst, kLeadOut})},
      {"a track number that is not BCD", Join({kLeadIn, kFirstGap, kFirst, Entry(0x01, 0x0A, 1, 0, 0, 4, 0), kLeadOut})},
      {"a track skipped", Join({kLeadIn, kFirstGap, kFirst, Entry(0x01, 3, 1, 0, 0, 4, 0), kLeadOut})},
      {"frames past 74", Join({kLeadIn, kFirstGap, Entry(0x01, 1, 1, 0, 0, 2, 75), kLeadOut})},
      {"a data form not taken", Join({kLeadIn, kFirstGap, Entry(0x01, 1, 1, 0x13, 0, 2, 0), kLeadOut})},
      {"a track without INDEX 01", Join({kLeadIn, kFirstGap, kFirst, Entry(0x01, 2, 0, 0, 0, 4, 0), kLeadOut})},
      {"an area before the one above it", Join({kLeadIn, kFirstGap, kFirst, Entry(0x01, 2, 1, 0, 0, 1, 0), kLeadOut})},
      {"the lead-out at the last area", Join({kLeadIn, kFirstGap, kFirst, Entry(0x01, 0xAA, 1, 1, 0, 2, 0)})},
      {"track 10 after track 1", Join({kLeadIn, kFirstGap, kFirst, kTenth, kLeadOut})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseSaoCueSheet(c.sheet.data(), c.sheet.size());
      // Reached only when the parser returns normally. An exception of another type is not caught
      // here and ends the test with the later cases unrun.
      ADD_FAILURE() << "taken";
    } catch (const CheckCondition& refused) {
      EXPECT_EQ(refused.asc, 0x26);
    }
  }
}

}  // namespace
}  // namespace voluminar::test
