#pragma once
// How commands reach drives: one CDB with its buffer, direction, length and time-out in; status
// and sense bytes out. Two transports: Linux's SG_IO pass-through (which also carries the
// project's emulated drives) and an ASPI manager library. UseSpti picks one per process.

#include <memory>
#include <string>
#include <vector>

#include "core/drive/device_entry.h"
#include "core/drive/scsi_command.h"

namespace voluminar {

class Interaction;

// A device opened for a transfer loop: its descriptor goes into the entry's Handle while the
// loop runs, and is closed when this object goes.
class DeviceHandle {
 public:
  DeviceHandle() = default;
  // fd: an open descriptor, closed at the end; or a bare marker value (1 under ASPI and for
  // emulated drives) when closeOnDestroy is false.
  DeviceHandle(int fd, bool closeOnDestroy) : fd_(fd), owned_(closeOnDestroy) {}
  DeviceHandle(DeviceHandle&& other) noexcept;
  DeviceHandle& operator=(DeviceHandle&& other) noexcept;
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;
  ~DeviceHandle();

  explicit operator bool() const { return fd_ > 0; }
  int32_t Value() const { return fd_; }

 private:
  void Reset();
  int fd_ = -1;
  bool owned_ = false;
};

class ScsiTransport {
 public:
  virtual ~ScsiTransport() = default;

  // True for the pass-through: commands look at the sense bytes and show their messages.
  // False for ASPI: a command succeeds when its request completed, silently otherwise.
  virtual bool PassThrough() const = 0;

  virtual ScsiOutcome Execute(const TDeviceEntry& entry, const ScsiCommand& command) = 0;

  // Fills the list with the drives this transport reaches, writers only when asked (a drive
  // that writes has one of the bits 0x33 in WriteCaps), never more than kMaxDevices.
  virtual bool ListDrives(TDeviceList& list, bool writersOnly) = 0;

  // Opens the drive for a transfer loop (READ(10), READ CD, WRITE(10) on the entry's Handle).
  // An empty handle when the device cannot be opened.
  virtual DeviceHandle OpenDevice(const TDeviceEntry& entry) = 0;
};

struct TransportSettings {
  // Pass-through: medium files of emulated drives, listed after the real drives.
  std::vector<std::string> emulatedMedia;
  // ASPI: the manager library to load.
  std::string aspiManager;
};

// The transport UseSpti names, ready to use; nullptr after the box that says why not: under
// the pass-through the caller may not open the optical devices read-write, under ASPI the
// manager cannot be loaded. Emulated media that cannot be opened throw std::runtime_error
// saying why.
std::unique_ptr<ScsiTransport> OpenTransport(bool useSpti, const TransportSettings& settings,
                                             Interaction& interaction);

}  // namespace voluminar
