#pragma once
// Drives reached through Linux's SCSI pass-through (SG_IO on /dev/srN), and the project's
// emulated drives beside them.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/drive/optical_devices.h"
#include "core/drive/scsi_device.h"
#include "core/drive/scsi_transport.h"

namespace voluminar {

class Interaction;

// Opens the emulated drive of a medium file; throws std::runtime_error saying why it cannot.
using EmulatedDriveOpener = std::function<std::unique_ptr<ScsiDevice>(const std::string& mediumFile)>;

class SgTransport final : public ScsiTransport {
 public:
  SgTransport(Interaction& interaction, EmulatedDriveOpener openEmulated,
              OpticalDeviceDirs dirs = {});
  ~SgTransport() override;

  // Lists the medium's drive after the real ones. Opens it now: throws std::runtime_error
  // when it cannot be opened.
  void AddEmulatedMedium(const std::string& mediumFile);

  bool PassThrough() const override { return true; }
  ScsiOutcome Execute(const TDeviceEntry& entry, const ScsiCommand& command) override;
  bool ListDrives(TDeviceList& list, bool writersOnly) override;
  DeviceHandle OpenDevice(const TDeviceEntry& entry) override;

 private:
  // The emulated drive of a medium file, opened on first use; nullptr when it cannot be.
  ScsiDevice* Emulated(const std::string& mediumFile);

  Interaction& interaction_;
  EmulatedDriveOpener openEmulated_;
  OpticalDeviceDirs dirs_;
  std::vector<std::string> emulatedMedia_;  // in the order they were added
  std::map<std::string, std::unique_ptr<ScsiDevice>> emulatedDrives_;
};

}  // namespace voluminar
