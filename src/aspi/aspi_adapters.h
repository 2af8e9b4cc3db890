#pragma once
// The host adapters the manager offers and how each request block is answered. Adapter 0
// holds the emulated drives of VOLUMINAR_EMULATED (':'-separated medium files) as targets
// 0..n-1; adapter 1, present when the system has optical devices, reaches /dev/srN as
// target N through SG_IO. Every drive has LUN 0 only.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/drive/aspi_blocks.h"
#include "core/drive/emulated_drive.h"

namespace voluminar::aspi {

class AspiAdapters {
 public:
  // emulatedList: the value of VOLUMINAR_EMULATED (may be empty).
  explicit AspiAdapters(const std::string& emulatedList);

  uint32_t SupportInfo();
  // Answers the block and returns its final status. Never throws.
  uint8_t Send(void* request);

 private:
  uint8_t AdapterCount() const;
  uint8_t Inquire(AspiHostAdapterInquiryBlock& block);
  uint8_t DeviceType(AspiGetDeviceTypeBlock& block);
  uint8_t Execute(AspiExecuteScsiBlock& block);
  EmulatedDrive* Emulated(uint8_t target);
  std::string OpticalDevice(uint8_t target) const;

  std::mutex lock_;
  std::vector<std::string> media_;
  std::vector<std::unique_ptr<EmulatedDrive>> drives_;
};

// The manager of this process, made on first use from the environment.
AspiAdapters& Adapters();

}  // namespace voluminar::aspi
