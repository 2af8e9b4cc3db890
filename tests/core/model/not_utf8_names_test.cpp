// Names that are not UTF-8 text: Joliet shows stand-ins, Rock Ridge keeps the bytes, the save
// names them once, and two of them never become one.

#include "core/model/not_utf8_names.h"

#include <gtest/gtest.h>

#include "support/project_fixture.h"

namespace voluminar {
namespace {

using Strings = std::vector<std::string>;

class NotUtf8NamesTest : public test::ProjectTest {
 protected:
  Strings FittedNotUtf8() {
    EXPECT_TRUE(project.FitNames());
    return project.FShortenedNames.notUtf8;
  }
};

TEST_F(NotUtf8NamesTest, StandInsAreNamedOnceAndNamesStayApart) {
  TDirRec* docs = Folder("docs");
  TDirRec* e9 = File("caf\xE9.txt", 1, docs);
  TDirRec* fe = File("a\xFE", 1, docs);
  TDirRec* ff = File("a\xFF", 1, docs);
  File("\xF0\x9F\x98\x80 smile.txt", 1, docs);
  File("caf\xC3\xA9.txt", 1, docs);

  EXPECT_EQ(JolietText(e9), "caf%E9.txt");
  EXPECT_NE(JolietText(fe), JolietText(ff));
  EXPECT_EQ(ChildNames(docs), (Strings{"caf%E9.txt", "a%FE", "a%FF", "\xF0\x9F\x98\x80 smile.txt", "caf\xC3\xA9.txt"}));
  // Without Rock Ridge a node's own name is its Joliet name; the bytes are in its path.
  EXPECT_EQ(OwnName(project.Codec(), *e9), "caf%E9.txt");
  EXPECT_EQ(FittedNotUtf8(), (Strings{"/docs/caf%E9.txt", "/docs/a%FE", "/docs/a%FF"}));

  const std::string warning = NotUtf8NamesWarning(project.FShortenedNames.notUtf8);
  EXPECT_NE(warning.find("3 names are not UTF-8 text"), std::string::npos) << warning;
  EXPECT_NE(warning.find("\r  /docs/a%FF"), std::string::npos) << warning;
}

TEST_F(NotUtf8NamesTest, ARenamedOrTextOnlyNameIsNotCounted) {
  TDirRec* renamed = File("caf\xE9.txt");
  ASSERT_TRUE(project.RenameNode(renamed, "cafe.txt"));
  File("plain.txt");
  EXPECT_TRUE(FittedNotUtf8().empty());

  // Without Joliet and UDF nothing needs a stand-in.
  File("a\xFF");
  project.FFileSystems = kFsIso9660;
  EXPECT_TRUE(FittedNotUtf8().empty());
  project.FFileSystems = kFsIso9660 | kFsUdf;
  EXPECT_EQ(FittedNotUtf8(), Strings{"/a%FF"});
}

TEST_F(NotUtf8NamesTest, RockRidgeNameIsTheBytesTheStandInStandsFor) {
  TDirRec* node = File("x");
  node->RockRidge = std::make_unique<TRockRidge>();
  node->RockRidge->Name = "r\xE9sum\xE9";
  ASSERT_TRUE(SetNodeNames(project.Codec(), *node, node->RockRidge->Name));
  EXPECT_EQ(JolietText(node), "r%E9sum%E9");
  EXPECT_EQ(OwnName(project.Codec(), *node), "r\xE9sum\xE9");
  EXPECT_EQ(FittedNotUtf8(), Strings{"/r%E9sum%E9"});
}

}  // namespace
}  // namespace voluminar
