/*
 * Checks how a path is split into a lowercased extension and the rest, which keeps its case.
 */
#include "core/platform/path_text.h"

#include <gtest/gtest.h>

namespace voluminar {
namespace {

TEST(PathText, ExtensionComesFromTheLastComponentOnly) {
  // Dots in folder names do not count, and a name that is only .iso is all extension, leaving
  // out/.
  const struct {
    const char* path;
    const char* extension;
    const char* rest;
  } cases[] = {
      {"/home/me/Disc.ISO", ".iso", "/home/me/Disc"},
      {"game.tar.Cue", ".cue", "game.tar"},
      {"my.discs/image", "", "my.discs/image"},
      {"out/.iso", ".iso", "out/"},
      {"noextension", "", "noextension"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LowerExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(WithoutExtension(c.path), c.rest) << c.path;
  }
}

}  // namespace
}  // namespace voluminar
