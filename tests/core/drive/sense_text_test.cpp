// Which drive answers a wait can cure, and how a refusal reads to the person.

#include <gtest/gtest.h>

#include <cerrno>

#include "core/drive/sense_text.h"
#include "recording_transport.h"

namespace voluminar::test {
namespace {

// The sense key alone does not settle the matter: key 2 with ASC 04 is worth a wait, while key 2
// with ASC 3A (no disc) is not. ETIMEDOUT and EIO divide the failed calls in the same way.
TEST(SenseText, OnlyAnswersThatPassWithTimeAreWaitedOn) {
  const struct {
    const char* name;
    // `Refused(0x02, 0x3A)` puts the key in sense byte 2 and the ASC in byte 12 and sets no
    // qualifier, so the text ends in 2/3A/00.
    ScsiOutcome answer;
    bool waitMayCure;
    // Null where the system's own message is expected; the loop then builds it from `systemError`,
    // because its wording belongs to the C library.
    const char* cause;
  } cases[] = {
      {"becoming ready", Refused(0x02, 0x04), true, "the drive is not ready (sense 2/04/00)"},
      {"medium may have changed", Refused(0x06, 0x28), true, "the disc may have changed (sense 6/28/00)"},
      {"request timed out", CallFailed(ETIMEDOUT), true, nullptr},
      {"busy without sense", [] { ScsiOutcome busy = Good(0); busy.status = 0x08; return busy; }(), true,
       "SCSI status 0x08"},
      {"no disc", Refused(0x02, 0x3A), false, "no disc in the drive (sense 2/3A/00)"},
      {"write protected", Refused(0x07, 0x27), false, "the disc is write protected (sense 7/27/00)"},
      {"write error", Refused(0x03, 0x0C), false, "write error (sense 3/0C/00)"},
      {"illegal request", Refused(0x05, 0x30), false, "incompatible disc (sense 5/30/00)"},
      {"hardware error", Refused(0x04, 0x44), false, "internal drive failure (sense 4/44/00)"},
      {"unknown code", Refused(0x03, 0x99), false, "medium error (sense 3/99/00)"},
      {"drive unreachable", CallFailed(EIO), false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WaitMayCure(c.answer), c.waitMayCure);
    const std::string cause = FailureCause(c.answer);
    if (c.cause != nullptr)
      EXPECT_EQ(cause, c.cause);
    else
      EXPECT_EQ(cause, std::system_category().message(c.answer.systemError));
  }
  EXPECT_EQ(FailureCause(Good(0)), "") << "a command that went well has no cause to give";
}

}  // namespace
}  // namespace voluminar::test
