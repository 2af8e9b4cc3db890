#pragma once
// Drives reached through an ASPI manager library (see aspi_blocks.h): each command travels in an
// execute-SCSI request block whose completion is polled, letting window events run meanwhile.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/drive/mmc_commands.h"
#include "core/drive/scsi_transport.h"

namespace voluminar {

class Interaction;

// The two entry points the transport calls.
struct AspiManager {
  std::function<uint32_t(void* request)> sendCommand;
  std::function<uint32_t()> supportInfo;
};

class AspiTransport final : public ScsiTransport {
 public:
  // Loads the manager library at path and looks up its entry points; nullptr when it cannot be
  // loaded or lacks SendASPI32Command or GetASPI32SupportInfo.
  static std::unique_ptr<AspiTransport> Load(const std::string& path, Interaction& interaction);

  AspiTransport(AspiManager manager, Interaction& interaction, PauseFunction pause = SleepPause);
  ~AspiTransport() override;

  bool PassThrough() const override { return false; }
  ScsiOutcome Execute(const TDeviceEntry& entry, const ScsiCommand& command) override;
  // Host adapters from 0 up, on each target 0-7 and LUN 0-7, the devices of type CD-ROM.
  bool ListDrives(TDeviceList& list, bool writersOnly) override;
  // No descriptor under ASPI: the marker value 1.
  DeviceHandle OpenDevice(const TDeviceEntry& entry) override;

 private:
  struct Library;
  // Sends the block and polls its status until it is final or timeoutSeconds passed; the final
  // status, or kAspiPending on a time-out (the block is then kept, the manager may still
  // write it).
  uint8_t SendAndWait(std::shared_ptr<void> block, uint8_t* status, uint32_t timeoutSeconds);

  AspiManager manager_;
  Interaction& interaction_;
  PauseFunction pause_;
  std::vector<std::shared_ptr<void>> abandoned_;
  // Last member: the library is unloaded before the blocks it might still touch are freed.
  std::unique_ptr<Library> library_;
};

}  // namespace voluminar
