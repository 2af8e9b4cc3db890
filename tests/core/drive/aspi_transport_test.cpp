// The ASPI transport: the manager's scan of adapters, targets and LUNs, requests that complete
// later or never, and loading a manager library with dlopen.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "core/drive/aspi_blocks.h"
#include "core/drive/aspi_transport.h"
#include "core/drive/drive_messages.h"
#include "core/drive/recording_transport.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

using test::Box;
using test::ScriptedInteraction;

using Address = std::tuple<int, int, int>;  // host adapter, target, LUN

// A default entry is a CD-ROM without write abilities, so the request tests can add a plain drive
// with {}.
struct FakeDevice {
  uint8_t type = kAspiCdromDevice;
  uint8_t writeCaps = 0;
};

// A manager in this process. Requests complete after `completeAfterPauses` pauses of the
// transport (0: at once); never when negative.
class FakeManager {
 public:
  // The low byte is the adapter count and the next one the manager's state: 0x0103 is ready with
  // three adapters. The default counts no adapters, so a listing test has to set its own value.
  uint32_t supportInfo = 0x0100;
  std::set<int> failingAdapters;
  std::map<Address, FakeDevice> devices;
  int completeAfterPauses = 0;
  // Status bytes inside blocks the transport owns. Each block has to stay alive until
  // CompletePending has written to it.
  std::vector<uint8_t*> pending;
  // Counts over the manager's whole life and is not reset between requests: once it has reached
  // completeAfterPauses, a later request completes at its first pause.
  int pausesSeen = 0;

  // The functions returned here and by Pause hold this object's address, so the manager must stay
  // in place and outlive the transport using them.
  AspiManager Entry() {
    return {[this](void* request) { return Send(static_cast<uint8_t*>(request)); },
            [this] { return supportInfo; }};
  }

  PauseFunction Pause() {
    // The duration is ignored and nothing sleeps, so a time-out of thousands of polls passes
    // without real waiting.
    return [this](std::chrono::milliseconds) {
      ++pausesSeen;
      if (completeAfterPauses >= 0 && pausesSeen >= completeAfterPauses) CompletePending();
    };
  }

  void CompletePending() {
    // Stored atomically with release order, as a manager completing on another thread would: a
    // reader that sees the status with an acquire load also sees the data Execute put in the
    // buffer.
    for (uint8_t* status : pending) std::atomic_ref<uint8_t>(*status).store(kAspiCompleted, std::memory_order_release);
    // Without this a later pause would write again into blocks the transport may have released by
    // then.
    pending.clear();
  }

 private:
  // Byte 0 of a request is its command, byte 1 its status and byte 2 the adapter. An immediate
  // answer goes both into the block and into the return value.
  uint32_t Send(uint8_t* request) {
    uint8_t status = kAspiCompleted;
    switch (request[0]) {
      case kAspiHostAdapterInquiry:
        if (failingAdapters.count(request[2]) != 0) status = kAspiInvalidAdapter;
        break;
      case kAspiGetDeviceType: {
        auto* block = reinterpret_cast<AspiGetDeviceTypeBlock*>(request);
        const auto found = devices.find({block->hostAdapter, block->target, block->lun});
        if (found == devices.end()) status = kAspiInvalidRequest;
        else block->deviceType = found->second.type;
        break;
      }
      // The buffer is filled now even if completion is held back, so the data is in place before
      // the status says so. An absent device still ends as completed, just without data.
      case kAspiExecuteScsi: Execute(reinterpret_cast<AspiExecuteScsiBlock*>(request)); break;
    }
    // Only SCSI commands are held back; adapter and device type queries are answered at once. A
    // negative count also lands here, and Pause then never completes the request.
    if (completeAfterPauses != 0 && request[0] == kAspiExecuteScsi && status == kAspiCompleted) {
      pending.push_back(&request[1]);
      return kAspiPending;
    }
    request[1] = status;
    return status;
  }

  void Execute(AspiExecuteScsiBlock* block) {
    const auto found = devices.find({block->hostAdapter, block->target, block->lun});
    if (found == devices.end() || block->buffer == nullptr) return;
    // Fields not set below read as zero, whatever the caller's buffer held before.
    std::memset(block->buffer, 0, block->bufferLength);
    // INQUIRY: vendor in bytes 8 to 15, product in 16 to 31, revision in 32 to 35, hence the
    // minimum of 36 bytes.
    if (block->cdb[0] == 0x12 && block->bufferLength >= 36) {
      std::memcpy(&block->buffer[8], "FAKE    ", 8);
      const std::string product = "DRIVE " + std::to_string(block->hostAdapter) + "-" +
                                  std::to_string(block->target) + "-" + std::to_string(block->lun);
      // The product field is padded with spaces, not terminated. The name must not exceed 16
      // characters; "DRIVE 0-1-0" takes 11.
      std::memset(&block->buffer[16], ' ', 16);
      std::memcpy(&block->buffer[16], product.data(), product.size());
      std::memcpy(&block->buffer[32], "1.00", 4);
      // The additional length counts the bytes after byte 4: 36 - 5 = 31.
      block->buffer[4] = 31;
    } else if (block->cdb[0] == 0x5A && block->bufferLength >= 30) {
      // MODE SENSE(10): an 8-byte header, then page 0x2A with 2 + 0x14 bytes, 30 in all. The
      // length field leaves out its own two bytes, which gives 28.
      block->buffer[1] = 28;
      block->buffer[8] = 0x2A;
      block->buffer[9] = 0x14;
      block->buffer[11] = found->second.writeCaps;
      // The maximum write speed, high byte first: 0x1B90 is 7056 kB/s, the value the listing test
      // expects.
      block->buffer[26] = 0x1B;
      block->buffer[27] = 0x90;
    }
  }
};

// Member order matters: the transport is built from the two members above it and destroyed before
// them.
struct AspiFixture {
  FakeManager manager;
  ScriptedInteraction interaction;
  AspiTransport transport{manager.Entry(), interaction, manager.Pause()};
};

TEST(AspiListing, ScansEveryAdapterTargetAndLun) {
  AspiFixture f;
  f.manager.supportInfo = 0x0103;  // ready, three adapters
  f.manager.failingAdapters = {1};
  f.manager.devices[{0, 1, 0}] = {kAspiCdromDevice, 0x01};
  f.manager.devices[{0, 2, 0}] = {0x00, 0x00};  // a disk
  f.manager.devices[{1, 0, 0}] = {kAspiCdromDevice, 0x01};  // behind the failing adapter
  f.manager.devices[{2, 0, 5}] = {kAspiCdromDevice, 0x00};

  TDeviceList list;
  ASSERT_TRUE(f.transport.ListDrives(list, false));
  // The disk is skipped and so is the drive on failing adapter 1, but the scan goes on to adapter
  // 2. That leaves 0-1-0 and 2-0-5.
  ASSERT_EQ(list.Count, 2);
  const TDeviceEntry& writer = list.Entries[0];
  EXPECT_EQ(writer.Kind, DriveKind::Aspi);
  EXPECT_EQ(std::tie(writer.HostAdapter, writer.Target, writer.Lun), std::make_tuple(0, 1, 0));
  EXPECT_EQ(DeviceDisplayName(writer), "FAKE DRIVE 0-1-0 1.00");
  EXPECT_EQ(writer.WriteCaps, 0x01);
  EXPECT_EQ(writer.MaxWriteSpeed, 7056);
  EXPECT_EQ(std::tie(list.Entries[1].HostAdapter, list.Entries[1].Lun), std::make_tuple(2, 5));
  EXPECT_EQ(f.interaction.boxes, (std::vector<Box>{{Box::Kind::Information, "ASPI Error at Hostadapter 1"}}));

  f.interaction.boxes.clear();
  // With true only writers are listed, so 2-0-5 with its zero capabilities drops out. The same
  // list is passed again, so a scan must replace the old entries, not add to them.
  ASSERT_TRUE(f.transport.ListDrives(list, true));
  EXPECT_EQ(list.Count, 1);
  EXPECT_EQ(list.Entries[0].Target, 1);

  // A scan that finds nothing has still run.
  f.manager.devices.clear();
  EXPECT_TRUE(f.transport.ListDrives(list, false));
  EXPECT_EQ(list.Count, 0);
}

TEST(AspiListing, ManagerNotReadyLeavesTheListAsItWas) {
  AspiFixture f;
  // The state byte says there are no adapters although the low byte counts two: the state decides,
  // not the count.
  f.manager.supportInfo = (uint32_t{kAspiNoAdapters} << 8) | 2;
  TDeviceList list;
  // A marker value, to show that a refused scan does not even reset the count.
  list.Count = 5;
  EXPECT_FALSE(f.transport.ListDrives(list, false));
  EXPECT_EQ(list.Count, 5);
  EXPECT_EQ(f.interaction.boxes, (std::vector<Box>{{Box::Kind::Error, "SCSI-Manager not available."}}));
}

TEST(AspiListing, FirstTwentySevenDevicesInScanOrder) {
  AspiFixture f;
  f.manager.supportInfo = 0x0102;
  for (int adapter = 0; adapter < 2; ++adapter)
    for (int target = 0; target < 8; ++target)
      for (int lun = 0; lun < 8; ++lun) f.manager.devices[{adapter, target, lun}] = {kAspiCdromDevice, 0x02};
  TDeviceList list;
  ASSERT_TRUE(f.transport.ListDrives(list, true));
  ASSERT_EQ(list.Count, 27);
  // The LUN runs fastest, then the target, then the adapter. Index 26 is 3 * 8 + 2, so the last of
  // the 128 devices to fit is target 3, LUN 2 on adapter 0.
  EXPECT_EQ(std::tie(list.Entries[26].HostAdapter, list.Entries[26].Target, list.Entries[26].Lun),
            std::make_tuple(0, 3, 2));
}

TEST(AspiRequests, CompletionIsPolledWithWindowEventsBetween) {
  AspiFixture f;
  f.manager.devices[{0, 0, 0}] = {};
  f.manager.completeAfterPauses = 3;
  MmcContext ctx{f.transport, f.interaction};
  TDeviceEntry entry;
  entry.Kind = DriveKind::Aspi;
  EXPECT_TRUE(TestUnitReady(ctx, entry));
  EXPECT_EQ(f.manager.pausesSeen, 3);
  // Window events are pumped once for each pause, so the program stays responsive during a long
  // command.
  EXPECT_EQ(f.interaction.eventPumps, 3);
}

TEST(AspiRequests, ARequestThatNeverCompletesFailsAfterItsTimeOut) {
  AspiFixture f;
  f.manager.devices[{0, 0, 0}] = {};
  f.manager.completeAfterPauses = -1;
  MmcContext ctx{f.transport, f.interaction};
  TDeviceEntry entry;
  entry.Kind = DriveKind::Aspi;
  EXPECT_FALSE(TestUnitReady(ctx, entry));
  EXPECT_EQ(ctx.last.systemError, ETIMEDOUT);
  EXPECT_GE(f.manager.pausesSeen, 5000);  // 5 s of 1 ms polls
  EXPECT_LE(f.manager.pausesSeen, 5001);
  EXPECT_TRUE(f.interaction.boxes.empty());
  // The manager may still finish it: its block is kept for that.
  ASSERT_EQ(f.manager.pending.size(), 1u);
  // Writes through the pointer kept in pending, after the transport has given up on the request.
  // Had the block been freed at the time-out, this would write into freed memory.
  f.manager.CompletePending();
}

// --- Loading a manager library --------------------------------------------------------------

TEST(AspiLoading, LibrariesThatAreNoManagerAreRefused) {
  ScriptedInteraction interaction;
  EXPECT_EQ(AspiTransport::Load("/nonexistent/libaspi.so", interaction), nullptr);
  EXPECT_EQ(AspiTransport::Load("", interaction), nullptr);
  EXPECT_EQ(AspiTransport::Load("libm.so.6", interaction), nullptr);  // loads, lacks the entry points
  // Load reports failure only by returning null; the message box comes from OpenTransport, as the
  // next test shows.
  EXPECT_TRUE(interaction.boxes.empty());
}

TEST(AspiLoading, OpenTransportSaysWhenTheManagerIsMissing) {
  ScriptedInteraction interaction;
  TransportSettings settings;
  settings.aspiManager = "/nonexistent/libaspi.so";
  EXPECT_EQ(OpenTransport(false, settings, interaction), nullptr);
  EXPECT_EQ(interaction.boxes,
            (std::vector<Box>{{Box::Kind::Error,
                               "Can not load ASPI manager, ASPI manager is need for using this function."}}));
}

// A manager library compiled from the shared header, loaded as users load theirs.
constexpr const char* kManagerSource = R"(
#include <cstring>
#include "core/drive/aspi_blocks.h"
using namespace voluminar;
extern "C" uint32_t GetASPI32SupportInfo() { return 0x0101; }
extern "C" uint32_t SendASPI32Command(void* request) {
  auto* bytes = static_cast<uint8_t*>(request);
  uint8_t status = kAspiCompleted;
  if (bytes[0] == kAspiGetDeviceType) {
    auto* block = static_cast<AspiGetDeviceTypeBlock*>(request);
    if (block->target == 4 && block->lun == 0) block->deviceType = kAspiCdromDevice;
    else status = kAspiInvalidRequest;
  } else if (bytes[0] == kAspiExecuteScsi) {
    auto* block = static_cast<AspiExecuteScsiBlock*>(request);
    if (block->senseLength != kAspiSenseLength || block->completion != nullptr) status = kAspiError;
    else if (block->cdb[0] == 0x12 && block->bufferLength >= 36 && block->flags == kAspiDataFromDrive) {
      std::memcpy(block->buffer, "\x05\x80\x05\x32\x1f\0\0\0MANAGER TEST DRIVE      0.1 ", 36);
    } else if (block->cdb[0] == 0x5A && block->bufferLength >= 30) {
      std::memset(block->buffer, 0, block->bufferLength);
      block->buffer[1] = 28; block->buffer[8] = 0x2A; block->buffer[9] = 0x14;
      block->buffer[11] = 0x3F; block->buffer[26] = 0x04; block->buffer[27] = 0xD2;
    }
  }
  bytes[1] = status;
  return status;
}
extern "C" int GetASPI32Buffer(void*) { return 0; }
extern "C" int FreeASPI32Buffer(void*) { return 0; }
extern "C" int TranslateASPI32Address(uint32_t*, uint32_t*) { return 0; }
)";

TEST(AspiLoading, AManagerBuiltFromTheSharedHeaderListsItsDrive) {
  // Declared before the transport, so the folder with the library is removed only after the
  // transport is gone.
  test::TempTree tree;
  const auto source = tree.File("manager.cpp", kManagerSource);
  const auto library = tree.Path() / "libmanager.so";
  const auto sourceRoot = std::filesystem::path(__FILE__).parent_path() / "../../../src";
  const test::CommandResult built = test::RunCommand(
      {"g++", "-std=c++20", "-shared", "-fPIC", "-I", sourceRoot.string(), "-o", library.string(), source.string()});
  // 127 is the customary exit code for a command that was not found. A compiler that runs but
  // fails is a test failure, not a skip.
  if (built.exitCode == 127) GTEST_SKIP() << "no g++ to build the manager";
  ASSERT_EQ(built.exitCode, 0) << built.Describe();

  ScriptedInteraction interaction;
  TransportSettings settings;
  settings.aspiManager = library.string();
  std::unique_ptr<ScsiTransport> transport = OpenTransport(false, settings, interaction);
  ASSERT_NE(transport, nullptr);
  EXPECT_FALSE(transport->PassThrough());
  TDeviceList list;
  // This also checks the request blocks: the library answers a SCSI command with an error if the
  // sense length is not kAspiSenseLength or a completion pointer is set, and gives INQUIRY data
  // only when the flags say data comes from the drive.
  ASSERT_TRUE(transport->ListDrives(list, true));
  ASSERT_EQ(list.Count, 1);
  EXPECT_EQ(list.Entries[0].Target, 4);
  EXPECT_EQ(DeviceDisplayName(list.Entries[0]), "MANAGER TEST DRIVE 0.1");
  EXPECT_EQ(list.Entries[0].WriteCaps, 0x3F);
  // Bytes 0x04 and 0xD2 of the library's mode page: 4 * 256 + 210 = 1234.
  EXPECT_EQ(list.Entries[0].MaxWriteSpeed, 1234);
  EXPECT_TRUE(transport->OpenDevice(list.Entries[0]));
  EXPECT_TRUE(interaction.boxes.empty());
}

}  // namespace
}  // namespace voluminar
