// The pass-through transport: how the kernel's answer becomes an outcome, which devices are
// listed and in what order, emulated drives beside real ones, and devices that cannot be used.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "core/drive/drive_messages.h"
#include "core/drive/optical_devices.h"
#include "core/drive/recording_transport.h"
#include "core/drive/sg_io.h"
#include "core/drive/sg_transport.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

using test::ScriptedInteraction;
using test::TempTree;

// --- The kernel's answer ------------------------------------------------------------------------

struct SgCase {
  // Also becomes the last part of the test's name, so it must be unique and hold only letters,
  // digits or underscores.
  const char* name;
  // The values stand in this order: SCSI status, host status, driver status, sense bytes written,
  // residual, transfer length, sense pointer. The pointer stays null in the table, since the test
  // supplies its own buffer.
  SgReply reply;
  // What the drive left in the sense buffer. An empty list leaves the buffer all zero.
  std::vector<uint8_t> sense;
  bool delivered;
  int systemError;
  // 0x70 here with an empty `sense` means that the interpreter had to make up sense data itself.
  uint8_t senseByte0;
  uint8_t senseKey;
  // Length minus residual, kept between zero and the length: 804 - 784 gives 20, a residual of
  // 9000 gives 0, and -5 gives the full 804.
  uint32_t transferred;
};

class SgReplies : public testing::TestWithParam<SgCase> {};

// Runs one row of the table through `InterpretSgReply`, without a device or a system call.
TEST_P(SgReplies, BecomeOutcomes) {
  const SgCase& c = GetParam();
  // Zero-filled, so that bytes beyond the row's sense read as absent. A row must not carry more
  // than `kSenseBytes`, as the copy below does not check.
  std::array<uint8_t, kSenseBytes> sense{};
  std::copy(c.sense.begin(), c.sense.end(), sense.begin());
  SgReply reply = c.reply;
  // The reply only points at the sense, so the buffer has to live until the outcome has been
  // built.
  reply.sense = sense.data();
  const ScsiOutcome outcome = InterpretSgReply(reply);
  EXPECT_EQ(outcome.delivered, c.delivered);
  EXPECT_EQ(outcome.systemError, c.systemError);
  EXPECT_EQ(outcome.sense[0], c.senseByte0);
  EXPECT_EQ(outcome.SenseKey(), c.senseKey);
  EXPECT_EQ(outcome.transferred, c.transferred);
}

// Fixed-format sense of 18 bytes: byte 7 counts the bytes that follow it, and 8 + 10 = 18. The
// qualifier in byte 13 stays zero.
std::vector<uint8_t> Sense(uint8_t key, uint8_t asc) {
  std::vector<uint8_t> sense(18);
  sense[0] = 0x70;
  sense[2] = key;
  sense[7] = 10;
  sense[12] = asc;
  return sense;
}

// Three rules run through the rows. Sense from the drive outranks a host error, so host status 7
// with key 7 is still delivered. A CHECK CONDITION moves nothing, whatever the residual says,
// except with key 1, a recovered error, whose data is good. Without usable sense, status 2 becomes
// key 0x0B, while a bare host or driver error becomes an undelivered call with ETIMEDOUT or EIO.
INSTANTIATE_TEST_SUITE_P(
    Kernel, SgReplies,
    testing::Values(
        SgCase{"Good", {0, 0, 0, 0, 0, 2048, nullptr}, {}, true, 0, 0, 0, 2048},
        SgCase{"ShortReply", {0, 0, 0, 0, 784, 804, nullptr}, {}, true, 0, 0, 0, 20},
        SgCase{"ResidBeyondLength", {0, 0, 0, 0, 9000, 804, nullptr}, {}, true, 0, 0, 0, 0},
        SgCase{"NegativeResid", {0, 0, 0, 0, -5, 804, nullptr}, {}, true, 0, 0, 0, 804},
        SgCase{"CheckCondition", {2, 0, 0x08, 18, 34, 34, nullptr}, Sense(5, 0x20), true, 0, 0x70, 5, 0},
        // virtio-scsi reports a refused READ TRACK INFORMATION's 38 bytes as moved.
        SgCase{"CheckConditionMovesNothing", {2, 0, 0x08, 18, 0, 38, nullptr}, Sense(5, 0x20), true, 0, 0x70, 5, 0},
        SgCase{"RecoveredErrorKeepsItsData", {2, 0, 0x08, 18, 0, 2048, nullptr}, Sense(1, 0x17), true, 0, 0x70, 1,
               2048},
        // A refusal without sense still reads as the drive's error.
        SgCase{"CheckWithoutSense", {2, 0, 0, 0, 0, 0, nullptr}, {}, true, 0, 0x70, 0x0B, 0},
        SgCase{"CheckWithZeroSense", {2, 0, 0x08, 18, 0, 0, nullptr}, std::vector<uint8_t>(18), true, 0, 0x70,
               0x0B, 0},
        // virtio-scsi fails some commands at the transport, without any sense.
        SgCase{"HostErrorNoSense", {0, 7, 0, 0, 0, 0, nullptr}, {}, false, EIO, 0, 0, 0},
        SgCase{"HostErrorWithSense", {2, 7, 0x08, 18, 0, 0, nullptr}, Sense(7, 0x27), true, 0, 0x70, 7, 0},
        SgCase{"HostTimedOut", {0, 3, 0, 0, 0, 0, nullptr}, {}, false, ETIMEDOUT, 0, 0, 0},
        SgCase{"DriverTimedOut", {0, 0, 6, 0, 0, 0, nullptr}, {}, false, ETIMEDOUT, 0, 0, 0},
        SgCase{"DriverError", {0, 0, 4, 0, 0, 0, nullptr}, {}, false, EIO, 0, 0, 0}),
    [](const testing::TestParamInfo<SgCase>& param) { return std::string(param.param.name); });

// --- Finding devices ----------------------------------------------------------------------------

TEST(OpticalDevices, ListedInNumberOrder) {
  // Sorting by text would put sr10 before sr2. The names srx and sr1a show that only digits may
  // follow "sr".
  TempTree tree;
  for (const char* name : {"sr10", "sr2", "sr0", "sda", "srx", "sr1a", "loop0"}) tree.Folder(std::string("sys/") + name);
  // Nothing is created under /devices: the paths are put together from the names in the first
  // folder, without looking for the device nodes.
  const OpticalDeviceDirs dirs{(tree.Path() / "sys").string(), "/devices"};
  EXPECT_EQ(ListOpticalDevices(dirs), (std::vector<std::string>{"/devices/sr0", "/devices/sr2", "/devices/sr10"}));
}

TEST(OpticalDevices, DeviceFolderWhenSysfsIsMissing) {
  TempTree tree;
  // Plain files are enough here, because the fallback goes by name and does not ask whether an
  // entry is a device.
  for (const char* name : {"sr3", "sr1", "tty0", "sg0"}) tree.File(std::string("dev/") + name, "");
  const std::string dev = (tree.Path() / "dev").string();
  EXPECT_EQ(ListOpticalDevices({(tree.Path() / "nosys").string(), dev}),
            (std::vector<std::string>{dev + "/sr1", dev + "/sr3"}));
  // With both folders missing the answer is an empty list and not an exception.
  EXPECT_TRUE(ListOpticalDevices({(tree.Path() / "nosys").string(), (tree.Path() / "nodev").string()}).empty());
}

// --- Listing with emulated drives ---------------------------------------------------------------

// An emulated drive that answers INQUIRY and the capabilities page.
class FakeDrive : public ScsiDevice {
 public:
  FakeDrive(std::string product, uint8_t writeCaps, uint16_t maxSpeed, bool pageReadable)
      : product_(std::move(product)), writeCaps_(writeCaps), maxSpeed_(maxSpeed), pageReadable_(pageReadable) {}

  // Commands other than the two below leave `reply` empty and succeed with nothing moved, which is
  // how TEST UNIT READY finds this drive ready.
  ScsiOutcome Execute(const ScsiCommand& command) override {
    std::vector<uint8_t> reply;
    // INQUIRY: the 36 standard bytes, with the text fields padded with spaces. Byte 0 holds device
    // type 5, a CD/DVD drive, and byte 4 counts the bytes after it, 36 - 5 = 31.
    if (command.cdb[0] == 0x12) {
      reply.assign(36, ' ');
      reply[0] = 0x05;
      reply[4] = 31;
      std::memcpy(&reply[8], "VOLUMINR", 8);
      // The product field is 16 bytes wide; a longer medium name is cut so that it cannot run into
      // the revision at byte 32.
      std::memcpy(&reply[16], product_.data(), std::min<std::size_t>(product_.size(), 16));
      std::memcpy(&reply[32], "1.0", 3);
    } else if (command.cdb[0] == 0x5A) {
      // MODE SENSE(10) for a drive without the page: the refusal carries the illegal-request key
      // and moves no data.
      if (!pageReadable_) return test::Refused(0x05, 0x24);
      // An 8-byte header and a 22-byte page. The header's length leaves out its own two bytes, 30
      // - 2 = 28, and the page's length leaves out its first two, 22 - 2 = 0x14.
      reply.assign(30, 0);
      reply[1] = 28;
      reply[8] = 0x2A;
      reply[9] = 0x14;
      // Offsets are written as header plus position in the page, so this is byte 3 of the page.
      reply[8 + 3] = writeCaps_;
      // The speed is big-endian: 7056 is 0x1B90 and goes out as 1B, then 90.
      reply[8 + 18] = static_cast<uint8_t>(maxSpeed_ >> 8);
      reply[8 + 19] = static_cast<uint8_t>(maxSpeed_);
    }
    // Never more than the caller's buffer takes; the count returned is what was really copied.
    const std::size_t moved = std::min<std::size_t>(reply.size(), command.transferLength);
    // A command without data may come with a null buffer, and `memcpy` must not be given one even
    // for zero bytes.
    if (moved > 0) std::memcpy(command.buffer, reply.data(), moved);
    return test::Good(static_cast<uint32_t>(moved));
  }

 private:
  std::string product_;
  uint8_t writeCaps_;
  uint16_t maxSpeed_;
  bool pageReadable_;
};

// The defaults describe a drive that writes nothing but does return its capabilities page.
struct FakeMedium {
  uint8_t writeCaps = 0;
  uint16_t maxSpeed = 0;
  bool pageReadable = true;
};

// Member order matters. `transport` is built last, from `interaction` and the paths in `tree`, and
// is destroyed first. Its opener captures `this`, so a fixture must stay where it was made and not
// be copied or moved.
struct ListingFixture {
  TempTree tree;
  ScriptedInteraction interaction;
  std::map<std::string, FakeMedium> media;
  SgTransport transport{interaction,
                        [this](const std::string& medium) -> std::unique_ptr<ScsiDevice> {
                          // The lookup happens when a medium is opened, not when the fixture is
                          // built, so a test can add to `media` at any time before that.
                          const auto found = media.find(medium);
                          // Throwing is how an opener says that a medium cannot be opened.
                          if (found == media.end()) throw std::runtime_error(medium + ": no such medium");
                          const FakeMedium& m = found->second;
                          // The medium's name doubles as the product text, which lets a test tell
                          // from the display name which drive answered.
                          return std::make_unique<FakeDrive>(medium, m.writeCaps, m.maxSpeed, m.pageReadable);
                        },
                        OpticalDeviceDirs{(tree.Path() / "sys").string(), (tree.Path() / "dev").string()}};

  void Add(const std::string& name, FakeMedium medium) {
    // Must come before `AddEmulatedMedium`, which opens the medium at once and would throw if the
    // name were not in the map yet.
    media[name] = medium;
    transport.AddEmulatedMedium(name);
  }
};

TEST(SgListing, RealDevicesFirstThenEmulatedInTheOrderAdded) {
  ListingFixture f;
  f.tree.Folder("sys/sr0");  // the kernel knows it, but it cannot be opened here
  f.Add("cdr", {0x01, 7056, true});
  f.Add("reader", {0x00, 0, true});
  f.Add("dvdr", {0x13, 11080, true});
  f.Add("nopage", {0x00, 0, false});

  TDeviceList list;
  // With false every drive is wanted: sr0, although it cannot be opened, and the four emulated
  // ones make five.
  ASSERT_TRUE(f.transport.ListDrives(list, false));
  ASSERT_EQ(list.Count, 5);
  EXPECT_EQ(list.Entries[0].Kind, DriveKind::PassThrough);
  EXPECT_EQ(list.Entries[0].DevicePath, (f.tree.Path() / "dev/sr0").string());
  EXPECT_EQ(DeviceDisplayName(list.Entries[0]), "sr0");
  EXPECT_EQ(list.Entries[1].Kind, DriveKind::Emulated);
  EXPECT_EQ(list.Entries[1].DevicePath, "cdr");
  EXPECT_EQ(DeviceDisplayName(list.Entries[1]), "VOLUMINR cdr 1.0");
  EXPECT_EQ(list.Entries[1].WriteCaps, 0x01);
  EXPECT_EQ(list.Entries[1].MaxWriteSpeed, 7056);
  // A refused capabilities page does not drop the drive from a full listing; it stays with zero
  // capabilities and zero speed.
  EXPECT_EQ(list.Entries[4].DevicePath, "nopage");
  EXPECT_EQ(list.Entries[4].WriteCaps, 0);
  EXPECT_EQ(list.Entries[4].MaxWriteSpeed, 0);
  EXPECT_TRUE(f.interaction.boxes.empty());

  // Writers only: the next writer takes the place of a dropped reader.
  ASSERT_TRUE(f.transport.ListDrives(list, true));
  // sr0 goes because its capabilities cannot be read, and "reader" and "nopage" because theirs are
  // zero.
  ASSERT_EQ(list.Count, 2);
  EXPECT_EQ(list.Entries[0].DevicePath, "cdr");
  EXPECT_EQ(list.Entries[1].DevicePath, "dvdr");
  // One past the count. This slot held "reader" after the first listing, so an empty path shows
  // that old or dropped entries do not linger.
  EXPECT_EQ(list.Entries[2].DevicePath, "");
}

TEST(SgListing, NothingToListIsFalseWithAnEmptyList) {
  ListingFixture f;
  f.Add("reader", {0x00, 0, true});
  TDeviceList list;
  // A leftover count, to show that a failed listing resets it and does not merely leave the list
  // alone.
  list.Count = 3;
  EXPECT_FALSE(f.transport.ListDrives(list, true));
  EXPECT_EQ(list.Count, 0);
}

TEST(SgListing, NeverATwentyEighthEntry) {
  ListingFixture f;
  for (int i = 0; i < 30; ++i) f.Add("medium" + std::to_string(i), {0x02, 1000, true});
  TDeviceList list;
  ASSERT_TRUE(f.transport.ListDrives(list, true));
  // Entries run from 0 to 26; the last three of the 30 media are left out, and the listing still
  // succeeds.
  EXPECT_EQ(list.Count, 27);
  EXPECT_EQ(list.Entries[26].DevicePath, "medium26");
}

TEST(SgListing, AMediumThatCannotBeOpenedIsRefusedWhenAdded) {
  ListingFixture f;
  // The opener's exception reaches the caller. The listing below then finds nothing, so the failed
  // name was not kept.
  EXPECT_THROW(f.transport.AddEmulatedMedium("missing"), std::runtime_error);
  TDeviceList list;
  EXPECT_FALSE(f.transport.ListDrives(list, false));
}

TEST(SgTransport, EmulatedEntriesReachTheirDrive) {
  ListingFixture f;
  f.Add("dvdr", {0x13, 11080, true});
  TDeviceEntry entry;
  entry.Kind = DriveKind::Emulated;
  entry.DevicePath = "dvdr";
  MmcContext ctx{f.transport, f.interaction};
  // `Inquiry` also stores the vendor, product and revision in the entry; the display name on the
  // next line is made from them.
  EXPECT_TRUE(Inquiry(ctx, entry));
  EXPECT_EQ(DeviceDisplayName(entry), "VOLUMINR dvdr 1.0");
  EXPECT_TRUE(f.transport.OpenDevice(entry));

  // Not added before: opened on first use, or not opened at all.
  f.media["late"] = {};
  entry.DevicePath = "late";
  EXPECT_TRUE(TestUnitReady(ctx, entry));
  // When a medium is opened on first use, the opener's exception does not come through: it turns
  // into an outcome with `deviceOpened` false.
  entry.DevicePath = "unknown";
  EXPECT_FALSE(TestUnitReady(ctx, entry));
  EXPECT_FALSE(ctx.last.deviceOpened);
  EXPECT_FALSE(f.transport.OpenDevice(entry));
  EXPECT_TRUE(f.interaction.boxes.empty());
}

// --- Devices that cannot be used ----------------------------------------------------------------

SgTransport PlainTransport(ScriptedInteraction& interaction) {
  // There is no opener for emulated media, and both folders are missing, so these tests can reach
  // only the path they put in an entry.
  return SgTransport(interaction, nullptr, OpticalDeviceDirs{"/nonexistent/sys", "/nonexistent/dev"});
}

// A regular file opens normally, but the kernel answers the pass-through request on it with
// ENOTTY.
TEST(SgTransport, APathThatIsNotADeviceFailsWithTheSystemsText) {
  TempTree tree;
  const std::string file = tree.FileOfSize("image.iso", 4096).string();
  ScriptedInteraction interaction;
  SgTransport transport = PlainTransport(interaction);
  MmcContext ctx{transport, interaction};
  TDeviceEntry entry;
  entry.DevicePath = file;

  std::vector<uint8_t> sector(2048);
  EXPECT_FALSE(Read10(ctx, entry, sector, 16, 1));
  EXPECT_FALSE(TestUnitReady(ctx, entry));
  EXPECT_EQ(ctx.last.systemError, ENOTTY);
  // Both commands failed, yet there is one text: `Read10` reports its failure and `TestUnitReady`
  // keeps silent.
  EXPECT_EQ(interaction.Texts(),
            (std::vector<std::string>{"Read10: " + std::system_category().message(ENOTTY)}));
}

TEST(SgTransport, ADeviceThatDoesNotOpenFailsWithoutAMessage) {
  ScriptedInteraction interaction;
  SgTransport transport = PlainTransport(interaction);
  MmcContext ctx{transport, interaction};
  TDeviceEntry entry;
  entry.DevicePath = "/nonexistent/dev/sr0";
  std::vector<uint8_t> sector(2048);
  std::array<uint8_t, 34> info{};
  EXPECT_FALSE(Read10(ctx, entry, sector, 16, 1));
  EXPECT_FALSE(ReadDiscInformation(ctx, entry, info));
  // `GetProfile` has no bool to return; -1 is its sign of failure.
  EXPECT_EQ(GetProfile(ctx, entry), -1);
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_FALSE(transport.OpenDevice(entry));
}

TEST(SgTransport, TransfersRunOnTheHandleTheirCallerOpened) {
  TempTree tree;
  const std::string file = tree.FileOfSize("image.iso", 4096).string();
  ScriptedInteraction interaction;
  SgTransport transport = PlainTransport(interaction);
  MmcContext ctx{transport, interaction};
  TDeviceEntry opener;
  opener.DevicePath = file;
  // The handle owns the open file and must outlive the transfers that borrow its value through
  // `entry.Handle`.
  DeviceHandle handle = transport.OpenDevice(opener);
  ASSERT_TRUE(handle);

  // The entry's path no longer opens; only the transfer, on the handle, reaches the file.
  TDeviceEntry entry;
  entry.DevicePath = "/nonexistent/dev/sr0";
  entry.Handle = handle.Value();
  std::vector<uint8_t> sector(2048);
  EXPECT_FALSE(Read10(ctx, entry, sector, 16, 1));
  // ENOTTY can only come from a file that was opened. Had the transfer used the entry's path, it
  // would have failed with ENOENT.
  EXPECT_EQ(ctx.last.systemError, ENOTTY);
  // `TestUnitReady` moves no data and so does not use the handle: it opens the path, which does
  // not exist.
  EXPECT_FALSE(TestUnitReady(ctx, entry));
  EXPECT_FALSE(ctx.last.deviceOpened);
}

// Runs `check` in a child process that has become the user nobody; returns its exit status.
int AsNobody(const std::function<int()>& check) {
  // The identity is dropped in a child because the change cannot be undone, and the test process
  // must stay root.
  const pid_t child = ::fork();
  if (child == 0) {
    // Groups go first and the user last: once the user is no longer root, the process may not
    // change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
      ::_exit(100);
    ::_exit(check());
  }
  // Exit status 100 means that the identity could not be dropped and 200 that the child did not
  // exit normally. Both lie outside the 0 to 15 that the check's bits can give.
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST(SgTransport, ADeviceWithoutPermissionFailsWithoutAMessageAndFailsTheAccessCheck) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a device this user may not open";
  TempTree tree;
  // Others may pass through the folder, so the refusal comes from the device's own mode and not
  // from the path to it.
  std::filesystem::permissions(tree.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_exec);
  const std::string device = tree.File("sr0", "").string();
  // A system without a cdrom group gets null here; the root group then takes its place, in the
  // file and in the expected name.
  const group* cdrom = ::getgrnam("cdrom");
  const gid_t gid = cdrom != nullptr ? cdrom->gr_gid : 0;
  const std::string groupName = cdrom != nullptr ? "cdrom" : "root";
  ASSERT_EQ(::chown(device.c_str(), 0, gid), 0);
  // Read and write for owner and group, nothing for others; nobody, stripped of its groups, falls
  // under others.
  ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
  EXPECT_TRUE(CheckOpticalAccess({device}).allowed);

  // Failed expectations in the child would not reach the parent's test result, so each kind of
  // failure sets a bit in the exit status.
  const int failures = AsNobody([&] {
    int failed = 0;
    ScriptedInteraction interaction;
    SgTransport transport = PlainTransport(interaction);
    MmcContext ctx{transport, interaction};
    TDeviceEntry entry;
    entry.DevicePath = device;
    std::vector<uint8_t> sector(2048);
    // `TestUnitReady` runs only if `Read10` failed, as it should; `ctx.last` below is then its
    // outcome.
    if (Read10(ctx, entry, sector, 0, 1) || TestUnitReady(ctx, entry)) failed |= 1;
    if (!interaction.boxes.empty()) failed |= 2;
    if (ctx.last.deviceOpened || ctx.last.systemError != EACCES) failed |= 4;
    // The missing device comes first and must not be the one reported: the check names the device
    // that exists but is denied, with its group.
    const OpticalAccess access = CheckOpticalAccess({"/nonexistent/sr9", device});
    if (access.allowed || access.device != device || access.group != groupName) failed |= 8;
    return failed;
  });
  EXPECT_EQ(failures, 0) << "bits: 1 succeeded, 2 a message, 4 the outcome, 8 the access check";
}

TEST(AccessMessage, NamesTheGroupThatOwnsTheDevice) {
  EXPECT_EQ(OpticalAccessMessage("cdrom", "/dev/sr0"),
            "You must log on with administrator authority.\n"
            "Optical drives need read-write access: run as root, or add your user to the group that owns "
            "/dev/sr0 (e.g. 'sudo usermod -aG cdrom $USER', then log in again).");
  // With no devices there is nothing to be denied, so access counts as allowed.
  EXPECT_TRUE(CheckOpticalAccess({}).allowed);
}

TEST(DeviceDisplayName, TrimsJoinsAndMasks) {
  TDeviceEntry entry;
  std::memcpy(entry.Vendor.data(), "QEMU    ", 8);
  // The fields have a fixed width and no terminator; the product is 12 characters and 4 NULs,
  // which count as padding just as spaces do.
  std::memcpy(entry.Product.data(), "QEMU DVD-ROM\0\0\0\0", 16);
  std::memcpy(entry.Revision.data(), "2.5+", 4);
  EXPECT_EQ(DeviceDisplayName(entry), "QEMU QEMU DVD-ROM 2.5+");
  // A revision of nothing but padding disappears together with the space that would have joined
  // it.
  entry.Revision = {' ', ' ', '\0', ' '};
  entry.Vendor[1] = '\x07';
  entry.Vendor[2] = '\xC3';
  EXPECT_EQ(DeviceDisplayName(entry), "Q??U QEMU DVD-ROM");
}

}  // namespace
}  // namespace voluminar
