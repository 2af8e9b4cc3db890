// The write speeds offered for a drive and the table speed a drive's answer is reported as.

#include <gtest/gtest.h>

#include "core/burn/write_speeds.h"

namespace voluminar::burn {
namespace {

TEST(WriteSpeedsTest, OfferedFromTheHighestTheDriveReachesDownTo2x) {
  const struct {
    int maxKbps;
    std::vector<int> offered;
  } cases[] = {
      {8467, {48, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 2}},  // 47.97x: there is no 44x
      {0, {2}},                                              // 2x is always offered
      {353, {2}},
      {1411, {8, 4, 2}},
      {7060, {40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 2}},
      {20000, {80, 76, 72, 68, 64, 60, 56, 52, 48, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(OfferedWriteSpeeds(c.maxKbps), c.offered) << c.maxKbps;
}

TEST(WriteSpeedsTest, ADrivesSpeedIsReportedAsTheTableSpeedAtOrBelowIt) {
  const struct {
    int speed;
    int shown;
  } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {8, 8}, {44, 40}, {47, 40}, {48, 48}, {74, 72}, {80, 80}, {95, 80}};
  for (const auto& c : cases) EXPECT_EQ(TableSpeedAtMost(c.speed), c.shown) << c.speed;
}

}  // namespace
}  // namespace voluminar::burn
