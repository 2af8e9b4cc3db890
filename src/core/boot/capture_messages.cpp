/*
 * Builds the capture error texts that carry details such as a drive, a sector or a range of
 * blocks.
 */
#include "core/boot/capture_messages.h"

namespace voluminar {

std::string NotRemovableMessage(const std::string& drive) { return drive + " isn't a removable drive."; }

std::string SectorReadErrorMessage(int systemError, const std::string& drive, uint64_t first, uint32_t count) {
  return "Error when reading data:\nError Code:" + std::to_string(systemError) + "\nDrive:" + drive +
         "   Sector Number:" + std::to_string(first) + "   Blocks:" + std::to_string(count);
}

std::string DiscReadErrorMessage(uint32_t firstBlock, uint32_t count) {
  // Added in 64 bits, since a catalog's start block near the 32-bit limit would wrap; blocks 100
  // and count 20 give 119.
  const uint64_t last = uint64_t{firstBlock} + count - 1;
  return "Error when reading the disc: blocks " + std::to_string(firstBlock) + " to " + std::to_string(last) +
         " could not be read; no image was saved.";
}

}  // namespace voluminar
