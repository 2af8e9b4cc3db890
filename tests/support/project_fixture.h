#pragma once
// A data project with helpers that add nodes without touching the disk, and one whose
// files are real local files for saves to read.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/names.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {

class ProjectTest : public ::testing::Test {
 protected:
  ScriptedInteraction interaction;
  RecordingGauge gauge;
  TCindervale project{interaction, &gauge};

  void SetUp() override { ASSERT_TRUE(project.NewProject(kKindData)); }

  TDirRec* Folder(const std::string& name, TDirRec* parent = nullptr) {
    TDirRec* node = nullptr;
    EXPECT_TRUE(project.NewFolder(name, parent ? parent : project.Root(), node));
    return node;
  }
  // Files need no disk content until a save reads them.
  TDirRec* File(const std::string& name, uint64_t size = 1, TDirRec* parent = nullptr) {
    parent = parent ? parent : project.Root();
    project.AddFromDisk(parent, "/nowhere/" + name, CalendarTime{}, size, false);
    TDirRec* last = parent->FirstChild;
    while (last && last->NextSibling) last = last->NextSibling;
    return last;
  }
  std::string JolietText(const TDirRec* node) const {
    std::string text;
    NameToString(project.Codec(), node->JolietName, kNameModeJoliet, text);
    return text;
  }
  std::vector<std::string> ChildNames(const TDirRec* folder) const {
    std::vector<std::string> names;
    for (const TDirRec* c = folder->FirstChild; c; c = c->NextSibling) names.push_back(JolietText(c));
    return names;
  }
  std::vector<std::string> ListOrder() const {
    std::vector<std::string> names;
    for (const auto& node : project.Nodes()) names.push_back(node.get() == project.Root() ? "/" : JolietText(node.get()));
    return names;
  }
};

class LocalFilesTest : public ProjectTest {
 protected:
  TempTree tree;

  // Adds a local file of size bytes, made under the tree's src/, to parent (the root when null).
  TDirRec* AddLocal(const std::string& relative, std::size_t size, TDirRec* parent = nullptr) {
    const std::filesystem::path path = tree.FileOfSize("src/" + relative, size);
    FileInfo info;
    EXPECT_TRUE(TCindervale::GetFileInfo(path, info));
    parent = parent ? parent : project.Root();
    project.AddFromDisk(parent, path, info.time, info.size, false);
    TDirRec* last = parent->FirstChild;
    while (last->NextSibling) last = last->NextSibling;
    return last;
  }
};

}  // namespace voluminar::test
