// The UDF volume set identifier of a saved image begins with a value of its own, so two discs
// never share it (UDF wants its first characters unique); the person's text follows.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/model/volume_settings.h"
#include "core/writer/udf_volume_descriptors.h"
#include "support/image_fixtures.h"
#include "support/project_fixture.h"

namespace voluminar {
namespace {

constexpr std::size_t kVolumeSetField = 72;  // in the primary volume descriptor, a 128-byte dstring

TEST(UdfVolumeSetTest, ValueInHexThenTheTextWithoutItsPadding) {
  EXPECT_EQ(UniqueVolumeSetId("SET   ", 0x0123456789ABCDEFull), "0123456789ABCDEFSET");
  EXPECT_EQ(UniqueVolumeSetId("", 0x1Full), "000000000000001F");
}

class UdfVolumeSetSave : public test::LocalFilesTest {
 protected:
  // The volume set identifier of the main and the reserve sequence of a saved image.
  std::pair<std::string, std::string> SavedVolumeSets(const std::string& name) {
    const std::string path = (tree.Path() / name).string();
    EXPECT_TRUE(project.SaveImage(path)) << testing::PrintToString(interaction.Texts());
    const std::string image = test::ReadFileBytes(path);
    const auto field = [&](std::size_t block) {
      const std::string dstring = image.substr(block * 2048 + kVolumeSetField, 128);
      // Compression 8: one byte a character after the compression byte, the length last.
      EXPECT_EQ(dstring[0], '\x08');
      return dstring.substr(1, static_cast<uint8_t>(dstring[127]) - 1);
    };
    return {field(kUdfMainVdsBlock), field(kUdfReserveVdsBlock)};
  }
};

TEST_F(UdfVolumeSetSave, EveryImageBeginsWithItsOwnValue) {
  project.FFileSystems |= kFsUdf;
  AddLocal("a.txt", 10);
  VolumeProperties properties = project.ReadVolumeProperties();
  properties.udf = true;
  properties.texts[kVolumeSetId] = "MY SET";
  project.ApplyVolumeProperties(properties);

  const auto [main1, reserve1] = SavedVolumeSets("one.iso");
  const auto [main2, reserve2] = SavedVolumeSets("two.iso");
  EXPECT_EQ(main1, reserve1);
  EXPECT_EQ(main2, reserve2);
  for (const std::string& set : {main1, main2}) {
    ASSERT_EQ(set.size(), 16u + 6u) << set;
    for (std::size_t i = 0; i < 16; ++i) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(set[i]))) << set;
    EXPECT_EQ(set.substr(16), "MY SET");
  }
  EXPECT_NE(main1.substr(0, 8), main2.substr(0, 8));
}

}  // namespace
}  // namespace voluminar
