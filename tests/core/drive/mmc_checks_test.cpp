// How the MMC commands judge what came back: sense checks and their messages through the
// pass-through, silence under ASPI, replies kept within what the drive moved and stated, even
// allocation lengths, the close's wait, and the numbers the commands convert.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/drive/byte_order.h"
#include "core/drive/mmc_commands.h"
#include "core/drive/recording_transport.h"
#include "support/scripted_interaction.h"

namespace voluminar {
namespace {

using test::Box;
using test::CallFailed;
using test::Good;
using test::NotOpened;
using test::RecordingTransport;
using test::Refused;
using test::ScriptedInteraction;

// State of one test: replies are queued on transport, a command runs with ctx and entry, then the
// recorded commands, boxes and pauses are checked. The flag selects the pass-through (true) or
// ASPI (false). Members are initialised in the order of their declaration, so ctx has to stay
// below the three it is built from.
struct Fixture {
  explicit Fixture(bool passThrough = true) : transport(passThrough) {}
  RecordingTransport transport;
  ScriptedInteraction interaction;
  test::CountedPause pause;
  MmcContext ctx{transport, interaction, pause.Function()};
  // The path matters to one text: a failed close quotes it, as in "CloseSession('/dev/sr1', 1,
  // 3)".
  TDeviceEntry entry = [] {
    TDeviceEntry e;
    e.DevicePath = "/dev/sr1";
    return e;
  }();

  // Error texts in the order they were shown. Boxes of other kinds are left out, so an empty
  // result does not prove silence; tests that need that look at interaction.boxes itself.
  std::vector<std::string> Errors() const {
    std::vector<std::string> texts;
    for (const Box& box : interaction.boxes)
      if (box.kind == Box::Kind::Error) texts.push_back(box.text);
    return texts;
  }
};

// --- Messages of the pass-through ------------------------------------------------------------

struct MessageCase {
  const char* name;
  std::function<bool(Fixture&)> run;
  // Answer to the first command under the pass-through. The ASPI test takes no more from it than
  // whether the request was delivered.
  ScsiOutcome outcome;
  // Holds for the pass-through alone. Under ASPI a refused command such as LockRefused counts as a
  // success.
  bool expectSuccess;
  // Compared as a whole and in order, so a second error box fails the case just as a wrong text
  // does.
  std::vector<std::string> expectErrors;
};

// The reply is thrown away because these cases judge the return value and the boxes. The 34 bytes
// are the length the command asks for.
bool RunReadDiscInformation(Fixture& f) {
  std::array<uint8_t, 34> reply{};
  return ReadDiscInformation(f.ctx, f.entry, reply);
}

// Taken from the system category, as the wording for an errno differs between C libraries.
const std::string kIoText = std::system_category().message(EIO);

// "Code" in the texts is the first sense byte in decimal, the third argument of Refused: 0x71
// gives 113, and the default gives 112, which is 0x70. The triple in the Write10 texts is sense
// key, ASC and ASCQ.
std::vector<MessageCase> MessageCases() {
  return {
      {"DiscInfoRefused", RunReadDiscInformation, Refused(), false, {"ReadDiscInfo error. Code: 112"}},
      {"DiscInfoDeferredError", RunReadDiscInformation, Refused(0x05, 0x24, 0x71), false,
       {"ReadDiscInfo error. Code: 113"}},
      {"DiscInfoCallFailed", RunReadDiscInformation, CallFailed(EIO), false,
       {"ReadDiscInformation: " + kIoText}},
      {"DiscInfoDeviceNotOpened", RunReadDiscInformation, NotOpened(), false, {}},
      {"CloseTrackRefused", [](Fixture& f) { return CloseSession(f.ctx, f.entry, false, 3); }, Refused(),
       false, {"Close Track error. Code: 112, Track: 3"}},
      {"CloseSessionRefused", [](Fixture& f) { return CloseSession(f.ctx, f.entry, true, 3); }, Refused(),
       false, {"Close Session error. Code: 112"}},
      {"CloseCallFailed", [](Fixture& f) { return CloseSession(f.ctx, f.entry, true, 3); }, CallFailed(EIO),
       false, {"CloseSession('/dev/sr1', 1, 3)" + kIoText}},
      {"SyncCacheRefused", [](Fixture& f) { return SyncCache(f.ctx, f.entry, false, 0, 0); }, Refused(),
       false, {"SyncCache error. Code: 112"}},
      {"SyncCacheCallFailed", [](Fixture& f) { return SyncCache(f.ctx, f.entry, false, 0, 0); },
       CallFailed(EIO), false, {"SyncCache: " + kIoText}},
      {"Write10Refused",
       [](Fixture& f) {
         // One block of 2048 bytes, as the arguments 1 and 2048 say. The address 500 has to
         // reappear in the message, followed by words for the sense 3/0C and then the raw triple.
         std::vector<uint8_t> data(2048);
         return Write10(f.ctx, f.entry, data, 500, 1, 2048);
       },
       Refused(0x03, 0x0C), false, {"Write10 error. Code: 112, LBA: 500 - write error (sense 3/0C/00)"}},
      {"Write10WriteProtected",
       [](Fixture& f) {
         std::vector<uint8_t> data(2048);
         return Write10(f.ctx, f.entry, data, 0, 1, 2048);
       },
       Refused(0x07, 0x27), false, {"Write10 error. Code: 112, LBA: 0 - the disc is write protected (sense 7/27/00)"}},
      {"Read10CallFailed",
       [](Fixture& f) {
         // Exactly one sector: Read10 throws on a smaller buffer before it sends anything, and the
         // queued failure would never be seen.
         std::vector<uint8_t> data(2048);
         return Read10(f.ctx, f.entry, data, 0, 1);
       },
       CallFailed(ENOTTY), false, {"Read10: " + std::system_category().message(ENOTTY)}},
      // A refusal counts, but only the commands named above say so.
      {"Read10RefusedSilently",
       [](Fixture& f) {
         std::vector<uint8_t> data(2048);
         return Read10(f.ctx, f.entry, data, 0, 1);
       },
       Refused(0x03, 0x11), false, {}},
      {"ModeSenseCallFailed",
       [](Fixture& f) {
         std::array<uint8_t, 440> page{};
         return ModeSense2A(f.ctx, f.entry, page);
       },
       CallFailed(EIO), false, {"ModeSense10(0x2A): " + kIoText}},
      {"ModeSelectCallFailed",
       [](Fixture& f) { return SetWriteParameters(f.ctx, f.entry, WriteParameterChoice{}); }, CallFailed(EIO),
       false, {"ModeSelect10(0x5): " + kIoText}},
      // Mode pages, TOC and track information look at the call only.
      {"ModeSenseRefusedStillSucceeds",
       [](Fixture& f) {
         // True means here that the request went through, not that a page arrived. A caller has to
         // check the reply itself, for which ModePageOffset compares page code and length.
         std::array<uint8_t, 440> page{};
         return ModeSense2A(f.ctx, f.entry, page);
       },
       Refused(), true, {}},
      {"TrackInformationCallFailed",
       [](Fixture& f) {
         std::array<uint8_t, 38> reply{};
         return ReadTrackInformation(f.ctx, f.entry, 1, reply);
       },
       CallFailed(EIO), false, {"ReadTrackInformation: " + kIoText}},
      {"LockRefused", [](Fixture& f) { return Lock_Unlock(f.ctx, f.entry, true); }, Refused(0x05, 0x53),
       false, {}},
      {"LockCallFailed", [](Fixture& f) { return Lock_Unlock(f.ctx, f.entry, true); }, CallFailed(EIO),
       false, {"Lock_Unlock: " + kIoText}},
      {"EjectCallFailed", [](Fixture& f) { return Load_Unload(f.ctx, f.entry, false); }, CallFailed(EIO),
       false, {"Load_Unload: " + kIoText}},
      {"BlankCallFailed", [](Fixture& f) { return BlankDisc(f.ctx, f.entry, 0, 1); }, CallFailed(EIO),
       false, {"Blank Disc: " + kIoText}},
      {"SpeedCallFailed", [](Fixture& f) { return SetSpeed(f.ctx, f.entry, 8); }, CallFailed(EIO), false,
       {"Set Speed: " + kIoText}},
      {"ReadCdCallFailed",
       [](Fixture& f) {
         // One sector of 2352 bytes, matching the count and sector size passed below; ReadCD
         // refuses a buffer that is too small.
         std::vector<uint8_t> data(2352);
         return ReadCD(f.ctx, f.entry, data, 0, 1, 2352, 0xF8);
       },
       CallFailed(EIO), false, {"ReadCD: " + kIoText}},
      {"CapacityCallFailed",
       [](Fixture& f) {
         uint32_t lba = 0, size = 0;
         return CDROMCapacity(f.ctx, f.entry, lba, size);
       },
       CallFailed(EIO), false, {"CDROMCapacity: " + kIoText}},
      // A bad status without sense bytes is still a refusal.
      {"StatusWithoutSense", RunReadDiscInformation,
       [] {
         // A good outcome with nothing but its status changed, so no sense bytes come with it. The
         // text still needs a code and shows 112, the same as for an ordinary refusal.
         ScsiOutcome busy = Good(0);
         busy.status = 0x08;
         return busy;
       }(),
       false, {"ReadDiscInfo error. Code: 112"}},
  };
}

// Carries no state of its own: both tests run over the same rows but need transports of different
// modes, so each builds its own Fixture.
class PassThroughMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(PassThroughMessages, ShowTheirTexts) {
  const MessageCase& c = GetParam();
  Fixture f;
  f.transport.Reply(c.outcome);
  EXPECT_EQ(c.run(f), c.expectSuccess);
  EXPECT_EQ(f.Errors(), c.expectErrors);
}

// Under ASPI the same failures say nothing; only a completed request succeeds.
TEST_P(PassThroughMessages, AspiStaysSilent) {
  const MessageCase& c = GetParam();
  Fixture f(false);
  // A row shrinks to delivered or not. Refused rows are answered with Good(0), and undelivered
  // ones with EIO whatever errno they name, so Read10CallFailed loses its ENOTTY here.
  f.transport.Reply(c.outcome.delivered ? Good(0) : CallFailed(EIO));
  const bool result = c.run(f);
  // Success does not hang on the bytes moved: Good(0) brings none, and the commands that expect a
  // reply must return true all the same.
  EXPECT_EQ(result, c.outcome.delivered);
  // Looks at the boxes directly rather than through Errors(), so a box of another kind would fail
  // too.
  EXPECT_TRUE(f.interaction.boxes.empty());
}

// The row's name becomes part of the test's name unchanged, so it must be unique and keep to
// letters, digits and underscores, which is all that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Commands, PassThroughMessages, testing::ValuesIn(MessageCases()),
                         [](const testing::TestParamInfo<MessageCase>& param) { return std::string(param.param.name); });

// Under ASPI the manager's sense bytes are not looked at: a completed request succeeds.
TEST(AspiChecks, SenseOfACompletedRequestIsIgnored) {
  Fixture f(false);
  // The same outcome through the pass-through makes ReadDiscInformation return false and show
  // "ReadDiscInfo error. Code: 112".
  ScsiOutcome completedWithSense = Refused();
  f.transport.Reply(completedWithSense);
  std::array<uint8_t, 34> reply{};
  EXPECT_TRUE(ReadDiscInformation(f.ctx, f.entry, reply));
  EXPECT_TRUE(f.interaction.boxes.empty());
}

// --- Test unit ready ---------------------------------------------------------------------------

TEST(TestUnitReady, NotReadyAsksTheMechanismThroughThePassThroughOnly) {
  Fixture pass;
  pass.transport.Reply(Refused(0x02, 0x3A));
  EXPECT_FALSE(TestUnitReady(pass.ctx, pass.entry));
  // An ASSERT, because the next line indexes the second command. That one is the mechanism query,
  // for which no reply was queued; its own result must not replace the unready sense in ctx.last,
  // or the caller would lose sight of key 2.
  ASSERT_EQ(pass.transport.commands.size(), 2u);
  EXPECT_EQ(pass.transport.commands[1].command.cdb[0], 0xBD);
  // The caller still sees the unready answer.
  EXPECT_EQ(pass.ctx.last.SenseKey(), 0x02);

  Fixture aspi(false);
  aspi.transport.Reply(CallFailed(EIO));
  EXPECT_FALSE(TestUnitReady(aspi.ctx, aspi.entry));
  EXPECT_EQ(aspi.transport.commands.size(), 1u);

  // No reply is queued: the transport then answers with success. Many tests here rely on that, and
  // a ready drive needs no mechanism query.
  Fixture ready;
  EXPECT_TRUE(TestUnitReady(ready.ctx, ready.entry));
  EXPECT_EQ(ready.transport.commands.size(), 1u);
}

// --- Closing: the wait for the drive -----------------------------------------------------------

TEST(CloseSession, WaitsTwoSecondsThenUntilTheDriveIsReady) {
  // Replies are used up in order, one for each command, so every unready answer has to be followed
  // by one for the mechanism query that it triggers.
  Fixture f;
  f.transport.Reply(Good(0));               // the close
  f.transport.Reply(Refused(0x02, 0x04));   // TUR: becoming ready
  f.transport.Reply(Good(0));               // its mechanism status
  f.transport.Reply(Refused(0x02, 0x04));
  f.transport.Reply(Good(0));
  f.transport.Reply(Good(0));               // ready
  EXPECT_TRUE(CloseSession(f.ctx, f.entry, true, 1));
  ASSERT_FALSE(f.pause.pauses.empty());
  // Pins the opening pause only; the length of the pauses between the polls is left open.
  EXPECT_EQ(f.pause.pauses.front(), std::chrono::milliseconds(2000));
  std::vector<uint8_t> opcodes;
  for (const auto& c : f.transport.commands) opcodes.push_back(c.command.cdb[0]);
  // The close (5B), two unready polls of 00 and BD each, then a last 00 that finds the drive ready
  // and needs no BD.
  EXPECT_EQ(opcodes, (std::vector<uint8_t>{0x5B, 0x00, 0xBD, 0x00, 0xBD, 0x00}));
  // Events are pumped once for each unready answer that is waited out, and not for the final ready
  // one.
  EXPECT_EQ(f.interaction.eventPumps, 2);
  EXPECT_TRUE(f.interaction.boxes.empty());
}

TEST(CloseSession, GivesUpWhenTheDriveStaysBusyPastItsTimeOut) {
  Fixture f;
  f.transport.Reply(Good(0));
  // The pairs have to outlast the wait, since an empty queue answers with success and the drive
  // would seem ready. After the first 2 s, 358 s remain; spread over 5000 polls, that asks for
  // pauses of at least about 72 ms.
  for (int i = 0; i < 5000; ++i) {
    f.transport.Reply(Refused(0x02, 0x04, 0x70));
    f.transport.Reply(Good(0));
  }
  EXPECT_FALSE(CloseSession(f.ctx, f.entry, false, 2));
  EXPECT_EQ(f.Errors(), (std::vector<std::string>{"Close Track error. Code: 112, Track: 2"}));
  // The total includes the opening two seconds. The limit equals the 360 s time-out of the close
  // command itself, and the wait may overshoot it by less than one second.
  EXPECT_GE(f.pause.total, std::chrono::seconds(360));
  EXPECT_LT(f.pause.total, std::chrono::seconds(361));
}

// A disc gone, a write error, a broken drive: no wait cures them, so none is taken beyond the
// first one every close begins with.
TEST(CloseSession, GivesUpAtOnceOnAnAnswerNoWaitCures) {
  // "no disc" has the same sense key 2 as the becoming-ready answer 02/04 of the tests above. Only
  // the ASC tells them apart, 3A against 04, so the key alone must not decide whether to wait.
  const struct {
    const char* name;
    ScsiOutcome answer;
  } cases[] = {
      {"no disc", Refused(0x02, 0x3A)},
      {"write error", Refused(0x03, 0x0C)},
      {"hardware error", Refused(0x04, 0x44)},
      {"drive gone", CallFailed(ENODEV)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.transport.Reply(Good(0));  // the close
    f.transport.Reply(c.answer);  // TUR
    // Used only if the answer makes TestUnitReady ask for the mechanism status. Otherwise it stays
    // queued, which does no harm, as the commands are not counted here.
    f.transport.Reply(Good(0));  // its mechanism status
    EXPECT_FALSE(CloseSession(f.ctx, f.entry, false, 2));
    // The whole list is compared: one pause of two seconds and no second one.
    EXPECT_EQ(f.pause.pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2000)}));
    EXPECT_EQ(f.interaction.eventPumps, 0);
  }
}

// No poll follows the close, and even the two-second pause that opens the wait through the
// pass-through is left out.
TEST(CloseSession, AspiReturnsOnceTheRequestCompleted) {
  Fixture f(false);
  EXPECT_TRUE(CloseSession(f.ctx, f.entry, true, 1));
  EXPECT_EQ(f.transport.commands.size(), 1u);
  EXPECT_TRUE(f.pause.pauses.empty());
}

// --- Replies: what the caller gets to see -------------------------------------------------------

TEST(Replies, BytesBeyondWhatArrivedAreZeroed) {
  Fixture f;
  // States 0x12 = 18 bytes after its 2-byte length field, 20 in all. That is more than the 10 that
  // arrive below, so the count moved has to be the limit.
  std::vector<uint8_t> toc = {0x00, 0x12, 0x01, 0x01};
  toc.resize(20, 0x33);
  // The drive moved 10 bytes; the rest of the buffer holds stale bytes of an earlier reply.
  f.transport.Reply(Good(10), toc, 0xEE);
  // Filled with 0x55 to show that the command clears the tail itself: neither this filling nor the
  // transport's 0xEE may be left behind byte 9.
  std::vector<uint8_t> reply(804, 0x55);
  ASSERT_TRUE(ReadTOC(f.ctx, f.entry, reply, 0));
  EXPECT_EQ(reply[9], 0x33);
  EXPECT_TRUE(std::all_of(reply.begin() + 10, reply.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Replies, BytesBeyondTheStatedLengthAreZeroed) {
  Fixture f;
  // A TOC stating 18 bytes after its length field (one track and the lead-out), padded by the
  // drive to the whole allocation length.
  std::vector<uint8_t> toc = {0x00, 0x12, 0x01, 0x01};
  // Four header bytes and two 8-byte descriptors make 20, the same as the length field's 2 bytes
  // plus the 18 it states. All 804 bytes count as moved below, so this time the stated length is
  // the smaller limit.
  toc.resize(20, 0x33);
  f.transport.Reply(Good(804), toc, 0xEE);
  std::vector<uint8_t> reply(804);
  ASSERT_TRUE(ReadTOC(f.ctx, f.entry, reply, 0));
  // Bytes 19 and 20 lie on either side of the limit. Forgetting the two bytes of the length field
  // itself would cut the reply at 18.
  EXPECT_EQ(reply[19], 0x33);
  EXPECT_TRUE(std::all_of(reply.begin() + 20, reply.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Replies, ProfileOfATruncatedReplyIsNotReadFromStaleBytes) {
  Fixture f;
  // GET CONFIGURATION moved only its 4-byte length: the profile bytes 6-7 never arrived.
  f.transport.Reply(Good(4), {0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x1B}, 0xEE);
  // The profile bytes are cleared before they are read, which gives profile 0x0000 and index 0.
  // Had the unsent 0x001B been taken, the result would be 15.
  EXPECT_EQ(GetProfile(f.ctx, f.entry), 0);
}

TEST(Replies, InquiryNamesStopAtTheAdditionalLength) {
  Fixture f;
  std::vector<uint8_t> inquiry(36, 0);
  inquiry[0] = 0x05;
  // The additional length counts from byte 5: 5 + 27 = 32, so vendor (8-15) and product (16-31)
  // are covered and the revision (32-35) is not.
  inquiry[4] = 27;  // 32 bytes in all: no revision
  // The 28 characters fill bytes 8 to 35, so "2.5+" does arrive among the 36 bytes moved. Only the
  // additional length keeps it out of the entry.
  std::memcpy(&inquiry[8], "QEMU    QEMU DVD-ROM    2.5+", 28);
  f.transport.Reply(Good(36), inquiry);
  ASSERT_TRUE(Inquiry(f.ctx, f.entry));
  // The names fill their arrays completely and leave no room for a terminating zero, hence the
  // explicit lengths. The padding blanks stay in the entry and are dropped only in the display
  // name.
  EXPECT_EQ(std::string(f.entry.Vendor.data(), 8), "QEMU    ");
  EXPECT_EQ(std::string(f.entry.Product.data(), 16), "QEMU DVD-ROM    ");
  EXPECT_EQ(f.entry.Revision, (std::array<char, 4>{}));
  EXPECT_EQ(DeviceDisplayName(f.entry), "QEMU QEMU DVD-ROM");
}

TEST(Replies, OddLengthsAreAskedEvenAndOnlyTheNamedBytesHandedBack) {
  Fixture f;
  std::vector<uint8_t> structure(22, 0x21);
  structure[0] = 0x08;
  structure[1] = 0x02;
  f.transport.Reply(Good(22), structure);
  // Longer than the 21 bytes handed over, with 0x77 as a mark. The drive's 22nd byte is 0x21, so
  // it would show if the transfer ran straight into the caller's memory.
  std::vector<uint8_t> callerBuffer(24, 0x77);
  ASSERT_TRUE(ReadDvdStructure(f.ctx, f.entry, std::span(callerBuffer).first(21)));
  EXPECT_EQ(f.transport.commands[0].command.transferLength, 22u);
  EXPECT_EQ(callerBuffer[20], 0x21);
  EXPECT_EQ(callerBuffer[21], 0x77);  // the byte beyond the 21 is the caller's own

  Fixture g;
  std::vector<uint8_t> page(26);
  ASSERT_TRUE(ModeSense10(g.ctx, g.entry, page, 25, 0x05));
  EXPECT_EQ(g.transport.commands[0].command.transferLength, 26u);
  // The CDB has to name the same even length as the transfer, 26 for the 25 wanted.
  EXPECT_EQ(ReadBigEndian16(&g.transport.commands[0].command.cdb[7]), 26);
}

TEST(Replies, TransfersZeroWhatDidNotArrive) {
  Fixture f;
  // One sector of the two asked for. Read10 still returns true, and the missing sector reaches the
  // caller as zeros instead of 0xEE or 0x55.
  f.transport.Reply(Good(2048), std::vector<uint8_t>(2048, 0xAB), 0xEE);
  std::vector<uint8_t> sectors(2 * 2048, 0x55);
  EXPECT_TRUE(Read10(f.ctx, f.entry, sectors, 0, 2));
  EXPECT_EQ(sectors[2047], 0xAB);
  EXPECT_TRUE(std::all_of(sectors.begin() + 2048, sectors.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Replies, DiscInformationLengthAndCapacityInHostOrder) {
  Fixture f;
  // The stated 0x0020 = 32 bytes plus the length field make 34, the full reply.
  std::vector<uint8_t> info = {0x00, 0x20, 0x0E, 0x01, 0x01, 0x01, 0x01, 0x20};
  f.transport.Reply(Good(34), info);
  // Big-endian: 0x06A8 = 1704 for the last address and 0x0800 = 2048 for the block length.
  f.transport.Reply(Good(8), {0x00, 0x00, 0x06, 0xA8, 0x00, 0x00, 0x08, 0x00});
  std::array<uint8_t, 34> reply{};
  ASSERT_TRUE(ReadDiscInformation(f.ctx, f.entry, reply));
  uint16_t dataLength = 0;
  // Read as a native number on purpose: ReadDiscInformation turns the first two bytes into host
  // order. Left as sent, 00 20 would read as 0x2000 on a little-endian machine. The bytes behind
  // them keep their places.
  std::memcpy(&dataLength, reply.data(), 2);
  EXPECT_EQ(dataLength, 0x20);
  EXPECT_EQ(reply[2], 0x0E);
  uint32_t lastLba = 0, blockLength = 0;
  ASSERT_TRUE(CDROMCapacity(f.ctx, f.entry, lastLba, blockLength));
  EXPECT_EQ(lastLba, 1704u);
  EXPECT_EQ(blockLength, 2048u);
}

TEST(Replies, BuffersSmallerThanTheTransferAreRefusedBeforeSending) {
  Fixture f;
  std::vector<uint8_t> small(100);
  EXPECT_THROW(ReadTOC(f.ctx, f.entry, small, 0), std::invalid_argument);
  EXPECT_THROW(Read10(f.ctx, f.entry, small, 0, 1), std::invalid_argument);
  // One more than the three count bytes of the CDB can hold. Cut to 24 bits it would be 0 sectors,
  // for which any buffer seems large enough.
  EXPECT_THROW(ReadCD(f.ctx, f.entry, small, 0, 0x1000000, 2352, 0x10), std::invalid_argument);
  EXPECT_TRUE(f.transport.commands.empty());
}

// --- Mode pages -------------------------------------------------------------------------------

TEST(ModePages, CapabilitiesFoundBehindBlockDescriptors) {
  // The page starts behind the 8-byte header and the descriptors, whose length is in bytes 6-7: 8
  // + 8 = 16. The offset is returned only if the wanted page code stands there and the page is
  // long enough; otherwise the result is -1.
  std::array<uint8_t, 64> reply{};
  reply[1] = 50;
  reply[7] = 8;  // one block descriptor the drive sent although none were asked for
  reply[16] = 0x2A;
  reply[17] = 0x14;
  reply[16 + 3] = 0x33;
  EXPECT_EQ(ModePageOffset(reply, 0x2A, 20), 16);
  reply[16] = 0x05;
  EXPECT_EQ(ModePageOffset(reply, 0x2A, 20), -1);
  reply[16] = 0x2A;
  reply[17] = 0x08;  // too short to hold the speed field
  EXPECT_EQ(ModePageOffset(reply, 0x2A, 20), -1);
  // The page would start at 8 + 255 = 263, far outside the 64 bytes.
  reply[7] = 0xFF;  // descriptors beyond the reply
  EXPECT_EQ(ModePageOffset(reply, 0x2A, 20), -1);
}

TEST(ModePages, WriteParametersPage) {
  WriteParameterChoice parameters;
  parameters.writeType = 2;
  parameters.dataBlockType = 8;
  parameters.trackMode = 4;
  parameters.sessionFormat = 0x20;
  parameters.testWrite = true;
  parameters.audioPauseLength = 150;
  parameters.inLastSession = false;
  // An 8-byte mode header comes first, so the page begins at byte 8. Its length 0x32 = 50 plus its
  // own two bytes and the header make 60, and byte 1 states 58, the 60 less the length field.
  const auto open = WriteParametersPage(parameters);
  EXPECT_EQ(open[1], 0x3A);
  EXPECT_EQ(open[8], 0x05);
  EXPECT_EQ(open[9], 0x32);
  EXPECT_EQ(open[10], 0x40 | 0x10 | 0x02);
  EXPECT_EQ(open[11], 0xC0 | 0x20 | 0x04);  // multi-session 3: the disc stays open
  EXPECT_EQ(open[12], 0x08);
  EXPECT_EQ(open[16], 0x20);
  EXPECT_EQ(ReadBigEndian16(&open[22]), 150);
  EXPECT_EQ(open[58], 0x08);

  // Two choices change and so do two bytes: byte 10 loses the test-write bit 0x10 (0x52 to 0x42),
  // byte 11 the multi-session bits 0xC0 (0xE4 to 0x24).
  parameters.inLastSession = true;
  parameters.testWrite = false;
  const auto closing = WriteParametersPage(parameters);
  EXPECT_EQ(closing[11], 0x20 | 0x04);  // multi-session 0: closed after this session
  EXPECT_EQ(closing[10], 0x40 | 0x02);

  Fixture f;
  ASSERT_TRUE(SetWriteParameters(f.ctx, f.entry, parameters));
  const auto& sent = f.transport.commands[0].dataOut;
  // Exactly 60 bytes go to the drive, the same as WriteParametersPage builds for these choices.
  EXPECT_EQ(sent, std::vector<uint8_t>(closing.begin(), closing.begin() + 60));
}

// --- Numbers ---------------------------------------------------------------------------------

TEST(Numbers, ProfilesToDiscTypeIndices) {
  // Profiles 0x0000 and 0xFFFF have indices of their own, 0 and 19. Only a profile without an
  // entry gives -1, so 0 must not be taken for a failure.
  const std::pair<uint16_t, int> cases[] = {
      {0x0000, 0}, {0x0008, 6},  {0x0009, 7},  {0x000A, 8},  {0x0010, 9},  {0x0011, 10},
      {0x0013, 12}, {0x0014, 13}, {0x001A, 14}, {0x001B, 15}, {0x0022, 18}, {0xFFFF, 19},
      {0x0016, -1}, {0x0040, -1}, {0x002B, -1}};
  for (const auto& [profile, index] : cases) EXPECT_EQ(ProfileToDiscTypeIndex(profile), index) << profile;
}

TEST(Numbers, GetProfileReadsTheCurrentProfile) {
  for (const auto& [profile, index] : {std::pair<uint16_t, int>{0x001B, 15}, {0x0016, -1}, {0x0008, 6}}) {
    Fixture f;
    // States 16 bytes after a 4-byte length field, 20 in all, as many as are moved below, so the
    // profile in bytes 6-7 (high byte first) survives both limits.
    std::vector<uint8_t> reply = {0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
                                  static_cast<uint8_t>(profile >> 8), static_cast<uint8_t>(profile)};
    f.transport.Reply(Good(20), reply);
    EXPECT_EQ(GetProfile(f.ctx, f.entry), index);
  }
  Fixture failed;
  // A failed call gives the same -1 as an unlisted profile, and no box appears even though this is
  // the pass-through.
  failed.transport.Reply(CallFailed(EIO));
  EXPECT_EQ(GetProfile(failed.ctx, failed.entry), -1);
  EXPECT_TRUE(failed.interaction.boxes.empty());
}

// The arguments are BCD: 0x79 means 79 minutes, not 121. 01:02:03 gives 1 * 4500 + 2 * 75 + 3 =
// 4653. No lead-in offset is taken off, so 00:00:00 is frame 0, and a digit above 9, as in 0x1A,
// throws.
TEST(Numbers, MsfToFrames) {
  EXPECT_EQ(MsfToFrames(0x01, 0x02, 0x03), 4653);
  EXPECT_EQ(MsfToFrames(0x00, 0x00, 0x00), 0);
  EXPECT_EQ(MsfToFrames(0x79, 0x59, 0x74), 79 * 4500 + 59 * 75 + 74);
  EXPECT_THROW(MsfToFrames(0x1A, 0x00, 0x00), std::invalid_argument);
}

// 176.5 kB/s for each step, halves rounded up: 1 gives 176.5 and so 177, 371 gives 65481.5 and so
// 65482. 372 would be 65658, too much for 16 bits, and becomes 0xFFFF, the maximum that zero and
// negative speeds also stand for.
TEST(Numbers, WriteSpeeds) {
  const std::pair<int, uint16_t> cases[] = {{0, 0xFFFF}, {1, 177}, {3, 530}, {4, 706},
                                            {48, 8472}, {371, 65482}, {372, 0xFFFF}, {-2, 0xFFFF}};
  for (const auto& [speed, kilobytes] : cases) EXPECT_EQ(WriteSpeedKilobytes(speed), kilobytes) << speed;
}

TEST(Numbers, ByteOrder) {
  EXPECT_EQ(Swap16(0x1234), 0x3412);
  EXPECT_EQ(Swap32(0x12345678u), 0x78563412u);
}

}  // namespace
}  // namespace voluminar
