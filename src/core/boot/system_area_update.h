#pragma once
// A hybrid image's system area (its first 16 blocks: MBR, GPT) brought up to date for the
// layout a save gives the image, as far as its kinds allow.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/boot/partition_extent.h"

namespace voluminar {

struct SystemAreaUpdate {
  std::vector<uint8_t> area;  // the 16 blocks to write; all zeros when nothing could be kept
  std::vector<uint8_t> tail;  // whole blocks that end the image: the backup GPT, when there is one
  // What the saved image does not carry over, one text each; empty when everything was.
  std::vector<std::string> lost;
  bool keptNothing = false;  // the area held something, and none of it is kept
};

// Blocks the image's end must leave for the tail of the area's update.
uint64_t SystemAreaTailBlocks(std::span<const uint8_t> area);

// The area as the moved image needs it. An MBR and a sound GPT are kept, their partitions and
// the boot code's pointer moved; partitions of data the save does not keep in place are
// cleared. An Apple partition map is cleared (appleMap: the image has one): its HFS+ volume is
// not saved. Anything else, or a GPT that does not check out, is not kept.
SystemAreaUpdate UpdateSystemArea(std::span<const uint8_t> area, const ImageMove& move, bool appleMap);

}  // namespace voluminar
