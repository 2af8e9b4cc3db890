// Medium lists of VOLUMINAR_EMULATED (':') and the app's settings (';').

#include "core/drive/medium_list.h"

#include <gtest/gtest.h>

namespace voluminar {
namespace {

// An entry of blanks alone counts as empty: the last one of " a.medium ; b.medium;;  " vanishes
// like the empty one before it. Blanks inside a path stay, and only the given separator splits, so
// "x:y.medium" survives a ';' list whole.
TEST(MediumListTest, SplitsSkippingEmptyEntriesAndBlanksAround) {
  const struct {
    const char* list;
    char separator;
    std::vector<std::string> media;
  } cases[] = {
      {"", ':', {}},
      {"a.medium", ':', {"a.medium"}},
      {"a.medium:/media/b c.medium", ':', {"a.medium", "/media/b c.medium"}},
      {"::a.medium::b.medium:", ':', {"a.medium", "b.medium"}},
      {" a.medium ; b.medium;;  ", ';', {"a.medium", "b.medium"}},
      {"x:y.medium;z.medium", ';', {"x:y.medium", "z.medium"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitMediumList(c.list, c.separator), c.media) << c.list;
}

}  // namespace
}  // namespace voluminar
