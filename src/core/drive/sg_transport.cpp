/*
 * Routes each command by the entry's Kind: an emulated drive runs it in this process, a real one
 * gets it through SendSgIo on an optical device. Emulated drives are kept in a map by medium file,
 * and a separate list says which of them ListDrives shows and in what order. A transfer loop calls
 * OpenDevice first and puts the value into the entry's Handle, which Execute then uses for
 * commands marked onCallerHandle.
 */
#include "core/drive/sg_transport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/drive/drive_listing.h"
#include "core/drive/sg_io.h"
#include "core/platform/file_io.h"

namespace voluminar {

namespace {

int OpenOptical(const std::string& path) {
  // O_NONBLOCK: the device opens also without a medium or with the tray out.
  return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

ScsiOutcome NotOpened(int systemError) {
  ScsiOutcome outcome;
  outcome.deviceOpened = false;
  outcome.systemError = systemError;
  return outcome;
}

// A drive that tells nothing about itself is named by its device.
void NameByDevice(TDeviceEntry& entry) {
  // Either text alone is enough to keep the entry as it is. Otherwise /dev/sr0 becomes the product
  // "sr0", cut to the size of the field.
  if (entry.Vendor[0] != '\0' || entry.Product[0] != '\0') return;
  const std::string name = std::filesystem::path(entry.DevicePath).filename().string();
  std::memcpy(entry.Product.data(), name.data(), std::min(name.size(), entry.Product.size()));
}

}  // namespace

SgTransport::SgTransport(Interaction& interaction, EmulatedDriveOpener openEmulated,
                         OpticalDeviceDirs dirs)
    : interaction_(interaction), openEmulated_(std::move(openEmulated)), dirs_(std::move(dirs)) {}

SgTransport::~SgTransport() = default;

void SgTransport::AddEmulatedMedium(const std::string& mediumFile) {
  // The map and the list are checked separately: a command may already have opened this medium
  // without listing it. Adding a medium twice neither reopens nor repeats it.
  if (emulatedDrives_.count(mediumFile) == 0) {
    if (!openEmulated_) throw std::runtime_error(mediumFile + ": emulated drives are not available");
    emulatedDrives_[mediumFile] = openEmulated_(mediumFile);
  }
  if (std::find(emulatedMedia_.begin(), emulatedMedia_.end(), mediumFile) == emulatedMedia_.end())
    emulatedMedia_.push_back(mediumFile);
}

// The map keeps ownership; the returned pointer stays good while the transport lives, because
// entries with a drive are not removed.
ScsiDevice* SgTransport::Emulated(const std::string& mediumFile) {
  if (auto found = emulatedDrives_.find(mediumFile); found != emulatedDrives_.end())
    return found->second.get();
  if (!openEmulated_) return nullptr;
  try {
    return (emulatedDrives_[mediumFile] = openEmulated_(mediumFile)).get();
  } catch (const std::exception&) {
    // A failed open leaves no entry behind, so the next command for this medium tries again.
    emulatedDrives_.erase(mediumFile);
    return nullptr;
  }
}

ScsiOutcome SgTransport::Execute(const TDeviceEntry& entry, const ScsiCommand& command) {
  if (entry.Kind == DriveKind::Emulated) {
    ScsiDevice* drive = Emulated(entry.DevicePath);
    if (drive == nullptr) return NotOpened(ENOENT);
    // Exceptions of the emulated drive become undelivered outcomes, so callers handle them as they
    // handle a failed ioctl. An error code of 0 is replaced by EIO, since 0 would name no error.
    try {
      return drive->Execute(command);
    } catch (const std::system_error& error) {
      ScsiOutcome outcome;
      outcome.systemError = error.code().value() != 0 ? error.code().value() : EIO;
      return outcome;
    } catch (const std::exception&) {
      ScsiOutcome outcome;
      outcome.systemError = EIO;
      return outcome;
    }
  }
  if (entry.Kind != DriveKind::PassThrough) return NotOpened(ENODEV);
  // Both conditions are needed: a marked command whose entry has no open Handle falls through and
  // opens the device itself.
  if (command.onCallerHandle && entry.Handle > 0) return SendSgIo(entry.Handle, command);
  FileDescriptor fd(OpenOptical(entry.DevicePath));
  if (fd.Get() < 0) return NotOpened(errno);
  return SendSgIo(fd.Get(), command);
}

bool SgTransport::ListDrives(TDeviceList& list, bool writersOnly) {
  list = TDeviceList{};
  MmcContext ctx{*this, interaction_};
  auto consider = [&](DriveKind kind, const std::string& path) {
    // Tested before the drive is examined, so devices past the limit are not queried. Real drives
    // come first, and a full list therefore drops emulated ones.
    if (list.Count >= kMaxDevices) return;
    TDeviceEntry entry;
    entry.Kind = kind;
    entry.DevicePath = path;
    if (!ExamineDrive(ctx, entry, writersOnly)) return;
    // Must follow ExamineDrive, as it looks at the vendor and product texts left in the entry.
    NameByDevice(entry);
    list.Entries[list.Count++] = std::move(entry);
  };
  for (const std::string& device : ListOpticalDevices(dirs_)) consider(DriveKind::PassThrough, device);
  for (const std::string& medium : emulatedMedia_) consider(DriveKind::Emulated, medium);
  return list.Count > 0;
}

DeviceHandle SgTransport::OpenDevice(const TDeviceEntry& entry) {
  if (entry.Kind == DriveKind::Emulated)
    return Emulated(entry.DevicePath) != nullptr ? DeviceHandle(1, false) : DeviceHandle();
  if (entry.Kind != DriveKind::PassThrough) return {};
  const int fd = OpenOptical(entry.DevicePath);
  return fd >= 0 ? DeviceHandle(fd, true) : DeviceHandle();
}

}  // namespace voluminar
