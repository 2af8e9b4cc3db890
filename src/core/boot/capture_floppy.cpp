/*
 * Copies a floppy disk, or a regular file standing in for one, into a boot image file.
 * CaptureFloppyBootImage first asks GetDriveInfo for the kind and size of the drive, then loops
 * over ReadSectors and writes each run to a ReplacingFile, which is committed only at the end.
 * Failures inside the loop leave it as exceptions, caught in the same function, so that the gauge
 * returns to 0 on each way out of the copy.
 */
#include "core/boot/capture_floppy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/boot/capture_messages.h"
#include "core/platform/file_io.h"
#include "core/platform/interaction.h"
#include "core/platform/replacing_file.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;

bool SysfsSaysRemovable(const fs::path& folder) {
  std::ifstream flag(folder / "removable");
  char value = '0';
  return flag >> value && value == '1';
}

// The kernel's removable flag for the disk of a block device; a partition has none of its own
// and takes its disk's.
bool BlockDeviceRemovable(const std::string& drive, dev_t device) {
  // Goes by the file name alone, before sysfs is asked.
  if (fs::path(drive).filename().string().starts_with("fd")) return true;
  std::error_code error;
  // The major:minor entry is a symbolic link; resolving it gives the device's real folder, in
  // which a partition's parent is its disk.
  const fs::path folder = fs::canonical("/sys/dev/block/" + std::to_string(major(device)) + ":" +
                                            std::to_string(minor(device)),
                                        error);
  if (error) return false;
  if (fs::exists(folder / "partition")) return SysfsSaysRemovable(folder.parent_path());
  return SysfsSaysRemovable(folder);
}

// Where a failed capture stops: the message is shown by whoever threw.
struct CaptureStopped {};

}  // namespace

bool GetDriveInfo(const std::string& drive, DriveType& type, uint64_t& totalBytes) {
  // Set before anything can fail, so an early return leaves a size of 0 and a fixed drive.
  totalBytes = 0;
  type = DriveType::Fixed;
  // Not O_NONBLOCK: Linux's floppy driver learns the geometry of the disk in the drive only on
  // a blocking open; a non-blocking one may report another size (4 KiB in QEMU's drive before
  // the first read).
  FileDescriptor fd(::open(drive.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return false;
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) return false;
  if (S_ISREG(status.st_mode)) {
    type = DriveType::Removable;
    totalBytes = static_cast<uint64_t>(status.st_size);
  } else if (S_ISBLK(status.st_mode)) {
    if (BlockDeviceRemovable(drive, status.st_rdev)) type = DriveType::Removable;
    // A failed ioctl is turned into size 0, which the last line reports as false.
    if (::ioctl(fd.Get(), BLKGETSIZE64, &totalBytes) != 0) totalBytes = 0;
  }
  return totalBytes > 0;
}

bool ReadSectors(const std::string& drive, uint64_t first, uint32_t count, std::span<uint8_t> buffer,
                 Interaction& interaction) {
  const std::size_t length = std::size_t{count} * kFloppySectorSize;
  // A buffer that is too small gives false without a message, before the drive is opened.
  if (buffer.size() < length) return false;
  FileDescriptor fd(::open(drive.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return false;
  std::size_t done = 0;
  int systemError = 0;
  while (done < length) {
    // The offset is absolute and moves with done, so a short read resumes where it stopped: for
    // first = 100 with 512 bytes already in, the next read starts at 51200 + 512 = 51712.
    const ssize_t got = ::pread(fd.Get(), buffer.data() + done, length - done,
                                static_cast<off_t>(first * kFloppySectorSize + done));
    // A signal that interrupts the read is no failure; the same range is asked for again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The end of the medium is no error of the system's, but the sectors are still missing.
      systemError = got < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  if (done == length) return true;
  interaction.Error(SectorReadErrorMessage(systemError, drive, first, count));
  return false;
}

bool CaptureFloppyBootImage(const std::string& fileName, const std::string& drive, Gauge& bar,
                            Interaction& interaction) {
  DriveType type = DriveType::Fixed;
  uint64_t totalBytes = 0;
  if (!GetDriveInfo(drive, type, totalBytes)) {
    interaction.Error(kDriveNotReadyMessage);
    return false;
  }
  if (type != DriveType::Removable) {
    interaction.Error(NotRemovableMessage(drive));
    return false;
  }
  // A 1,474,560-byte disk has 2880 sectors: the loop copies 28 runs of 100, and the copy after it
  // takes the last 80.
  const uint64_t sectors = totalBytes / kFloppySectorSize;
  std::vector<uint8_t> buffer(std::size_t{kFloppySectorsPerRead} * kFloppySectorSize);
  try {
    ReplacingFile output(fileName);
    // The buffer is shared by all runs and holds one full run, so count must not exceed
    // kFloppySectorsPerRead.
    const auto copy = [&](uint64_t first, uint32_t count) {
      if (!ReadSectors(drive, first, count, buffer, interaction)) throw CaptureStopped{};
      WriteAll(output.Descriptor(), buffer.data(), std::size_t{count} * kFloppySectorSize, output.ShownPath());
    };
    uint64_t position = 0;
    for (uint64_t run = 0; run < sectors / kFloppySectorsPerRead; ++run) {
      interaction.ProcessEvents();
      if (interaction.Cancelled()) throw CaptureStopped{};
      copy(position, kFloppySectorsPerRead);
      position += kFloppySectorsPerRead;
      bar.SetPosition(static_cast<int>(std::lround(100.0 * static_cast<double>(position) / static_cast<double>(sectors))));
    }
    bar.SetPosition(100);
    // A disk of fewer than 100 sectors skips the loop and is copied wholly here.
    if (position < sectors) copy(position, static_cast<uint32_t>(sectors - position));
    // Both catch blocks bypass this call, so a partial copy never replaces the existing file.
    output.Commit();
  } catch (const CaptureStopped&) {
    bar.SetPosition(0);
    return false;
  } catch (const std::exception& failure) {
    bar.SetPosition(0);
    interaction.Error(failure.what());
    return false;
  }
  bar.SetPosition(0);
  return true;
}

}  // namespace voluminar
