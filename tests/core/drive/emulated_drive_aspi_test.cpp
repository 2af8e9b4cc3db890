// The project's ASPI manager, loaded with dlopen as the program loads it: adapters, device
// types and the emulated drives' commands carried in request blocks.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "core/drive/aspi_blocks.h"
#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "support/temp_tree.h"

#ifndef VOLUMINAR_ASPI_LIBRARY
#error "the build says where libvoluminar-aspi.so is"
#endif

namespace voluminar::test {
namespace {

// One manager per process, as in the program: the media are named before it is first used.
class AspiManagerTest : public ::testing::Test {
 protected:
  // The place of a name in the list is its target number: the blank CD-R is target 0, the drive
  // with the open tray target 1, the missing file target 2. The tests below address them by these
  // numbers, so a change of order here changes what they reach.
  static void SetUpTestSuite() {
    tree_ = new TempTree();
    const std::string blank = (tree_->Path() / "blank.medium").string();
    const std::string open = (tree_->Path() / "open.medium").string();
    WriteMediumFile(blank, MakeBlankMedium(MediumType::CdR));
    Medium trayOpen = MakeBlankMedium(MediumType::DvdPlusRw);
    trayOpen.trayOpen = true;
    WriteMediumFile(open, trayOpen);
    // The third name has no file: its target stays empty.
    const std::string list = blank + "::" + open + ":" + (tree_->Path() / "missing.medium").string();
    ::setenv("VOLUMINAR_EMULATED", list.c_str(), 1);
    // RTLD_NOW resolves the library's symbols at load, so an unresolved one fails here with a
    // message from dlerror and not in the middle of a test.
    library_ = ::dlopen(VOLUMINAR_ASPI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
  }
  static void TearDownTestSuite() {
    if (library_ != nullptr) ::dlclose(library_);
    ::unsetenv("VOLUMINAR_EMULATED");
    delete tree_;
  }

  // F is a function pointer type. dlsym gives a bare address and nothing checks it against F, so
  // the type must match what the library exports under that name.
  template <typename F>
  F Entry(const char* name) {
    void* address = ::dlsym(library_, name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<F>(address);
  }

  uint8_t Send(void* block) { return static_cast<uint8_t>(Entry<SendAspi32CommandFunction>(kSendAspi32CommandName)(block)); }

  // The manager writes into the caller's buffer, which must outlive the call; the block itself
  // comes back as a copy. The return value and the status byte must agree, so a command has to be
  // finished when Send returns.
  AspiExecuteScsiBlock Execute(uint8_t target, std::initializer_list<uint8_t> cdb, uint8_t* buffer, uint32_t length) {
    AspiExecuteScsiBlock block;
    block.target = target;
    block.flags = kAspiDataFromDrive;
    block.buffer = buffer;
    block.bufferLength = length;
    block.senseLength = kAspiSenseLength;
    block.cdbLength = static_cast<uint8_t>(cdb.size());
    std::copy(cdb.begin(), cdb.end(), block.cdb);
    const uint8_t returned = Send(&block);
    EXPECT_EQ(returned, std::atomic_ref<uint8_t>(block.status).load(std::memory_order_acquire));
    return block;
  }

  // Static because googletest makes a new fixture object for each test, while the manager and its
  // media are set up once for the suite.
  static TempTree* tree_;
  static void* library_;
};

TempTree* AspiManagerTest::tree_ = nullptr;
void* AspiManagerTest::library_ = nullptr;

TEST_F(AspiManagerTest, ExportsTheFiveEntryPointsAndIsReady) {
  // The status is in bits 8 to 15 of the result and the number of adapters in bits 0 to 7.
  const uint32_t info = Entry<GetAspi32SupportInfoFunction>(kGetAspi32SupportInfoName)();
  EXPECT_EQ((info >> 8) & 0xFF, kAspiCompleted);
  EXPECT_GE(info & 0xFF, 1u);
  EXPECT_EQ(Entry<GetAspi32BufferFunction>(kGetAspi32BufferName)(nullptr), 0);
  EXPECT_EQ(Entry<FreeAspi32BufferFunction>(kFreeAspi32BufferName)(nullptr), 0);
  EXPECT_EQ(Entry<TranslateAspi32AddressFunction>(kTranslateAspi32AddressName)(nullptr, nullptr), 0);
  // dlsym finds exported names, so null here means the C++ function is not visible outside the
  // library.
  EXPECT_EQ(::dlsym(library_, "_ZN9voluminar13EmulatedDrive4OpenERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
            nullptr)
      << "the engine inside stays hidden";
  EXPECT_EQ(Send(nullptr), kAspiInvalidRequest);
  uint8_t unknown[16] = {0x7F};
  EXPECT_EQ(Send(unknown), kAspiInvalidRequest);
}

TEST_F(AspiManagerTest, AdapterZeroHoldsOneCdDevicePerMediumFile) {
  AspiHostAdapterInquiryBlock inquiry;
  ASSERT_EQ(Send(&inquiry), kAspiCompleted);
  EXPECT_EQ(std::string(inquiry.managerId, 14), "VOLUMINAR ASPI");
  AspiHostAdapterInquiryBlock nowhere;
  nowhere.hostAdapter = 9;
  EXPECT_EQ(Send(&nowhere), kAspiInvalidAdapter);

  const struct {
    uint8_t target;
    uint8_t lun;
    bool present;
  } cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, false}, {3, 0, false}, {0, 1, false}};
  // Target 3 lies past the end of the list, and LUN 1 of target 0 is refused although LUN 0
  // answers.
  for (const auto& c : cases) {
    AspiGetDeviceTypeBlock type;
    type.target = c.target;
    type.lun = c.lun;
    const uint8_t status = Send(&type);
    EXPECT_EQ(status == kAspiCompleted, c.present) << int(c.target) << "/" << int(c.lun);
    if (c.present) {
      EXPECT_EQ(type.deviceType, kAspiCdromDevice);
    }
  }
}

TEST_F(AspiManagerTest, CommandsReachTheEmulatedDrivesAndErrorsCarrySense) {
  uint8_t inquiry[254] = {};
  // The CDB asks for 36 bytes of a 254-byte buffer; the vendor name is at bytes 8 to 15 of the
  // reply.
  AspiExecuteScsiBlock block = Execute(0, {0x12, 0, 0, 0, 36, 0}, inquiry, sizeof inquiry);
  EXPECT_EQ(block.status, kAspiCompleted);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 8), 8), "VOLUMINR");

  uint8_t profile[114] = {};
  block = Execute(0, {0x46, 2, 0, 0, 0, 0, 0, 0, 114, 0}, profile, sizeof profile);
  EXPECT_EQ(block.status, kAspiCompleted);
  EXPECT_EQ(profile[7], 0x09) << "CD-R";

  block = Execute(1, {0x00, 0, 0, 0, 0, 0}, nullptr, 0);
  EXPECT_NE(block.status, kAspiCompleted) << "the tray is open";
  // Target status 2 is CHECK CONDITION. It makes the sense bytes meaningful: key 2 is "not ready",
  // and 0x3A in byte 12 is "medium not present".
  EXPECT_EQ(block.targetStatus, 2);
  EXPECT_EQ(block.sense[2] & 0x0F, 2);
  EXPECT_EQ(block.sense[12], 0x3A);

  block = Execute(2, {0x00, 0, 0, 0, 0, 0}, nullptr, 0);
  EXPECT_NE(block.status, kAspiCompleted) << "no drive there";
  block = Execute(0, {0x12, 0, 0, 0, 36, 0}, nullptr, 36);
  EXPECT_EQ(block.status, kAspiInvalidRequest) << "a length without a buffer";
}

}  // namespace
}  // namespace voluminar::test
