// GRUB's El Torito image names the sector behind its second one (block * 4 + 5, at byte 2548);
// a save that moves the image moves that number, and nothing that only looks near it.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/boot/grub2_boot_info.h"
#include "core/model/both_endian.h"

namespace voluminar {
namespace {

TEST(Grub2BootInfo, FollowsTheImageOnlyWhereItNamesTheOldPlace) {
  struct Case {
    const char* what;
    uint64_t offset;  // of the bytes given, in the image
    uint32_t value;   // at byte 2548 of the image
    uint32_t expected;
  };
  const Case cases[] = {
      {"the image's first chunk", 0, 2973 * 4 + 5, 21 * 4 + 5},
      {"a chunk from the second block", 2048, 2973 * 4 + 5, 21 * 4 + 5},
      {"another number", 0, 2973 * 4 + 4, 2973 * 4 + 4},
      {"a chunk behind the field", 4096, 2973 * 4 + 5, 2973 * 4 + 5},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image(8192, 0);
    PutLe32(image.data() + 2548, c.value);
    MoveGrub2BootInfo(image.data() + c.offset, c.offset, 4096, 2973, 21);
    EXPECT_EQ(GetLe32(image.data() + 2548), c.expected) << c.what;
    EXPECT_EQ(GetLe32(image.data() + 2552), 0u) << c.what;
  }
}

}  // namespace
}  // namespace voluminar
