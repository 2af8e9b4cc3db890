// A local file that is something else by the time the save reads it: a pipe or a device at
// its name must fail the save cleanly, never stall it nor pour endless bytes into the image.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/project_fixture.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Box;

const char* const kSaveFailed = "Error occued when saving image file.";

class LocalSourceKindTest : public test::LocalFilesTest {};

TEST_F(LocalSourceKindTest, PipeOrDeviceAtASourceNameFailsTheSave) {
  const struct {
    const char* label;
    void (*put)(const fs::path& at);
    const char* reason;
  } cases[] = {
      {"pipe with no writer", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "is a pipe"},
      {"device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }, "is a device"},
      {"folder", [](const fs::path& at) { fs::create_directory(at); }, "Is a directory"},
  };
  AddLocal("first.txt", 3000);
  TDirRec* changing = AddLocal("changing.bin", 5000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(changing->SourcePath);
    c.put(changing->SourcePath);
    interaction.boxes.clear();
    const fs::path out = tree.Path() / "out.iso";
    EXPECT_FALSE(project.SaveImage(out.string()));
    ASSERT_EQ(interaction.boxes.size(), 2u) << ::testing::PrintToString(interaction.Texts());
    EXPECT_NE(interaction.boxes[0].text.find(changing->SourcePath), std::string::npos) << interaction.boxes[0].text;
    EXPECT_NE(interaction.boxes[0].text.find(c.reason), std::string::npos) << interaction.boxes[0].text;
    EXPECT_EQ(interaction.boxes[1], (Box{Box::Kind::Error, kSaveFailed}));
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace voluminar
