/*
 * Puts images before fdisk, sgdisk and xorriso and turns their printed text into test expectations
 * and numbers. The partition check is relative: the lines sgdisk prints about the original form
 * the allowed set, and a line about the saved image fails the test only when it is not in that
 * set. The El Torito lookup picks one line out of xorriso's report.
 */
#include "integration/boot/hybrid_checks.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "integration/boot/qemu_boot.h"
#include "support/run_command.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// The first lines of sgdisk's paragraphs about faults, and its count of them; its cautions on
// alignment and its notes on free space are no faults.
std::set<std::string> SgdiskProblems(const fs::path& image) {
  const CommandResult checked = RunCommand({FindProgram("sgdisk"), "-v", image.string()});
  std::set<std::string> problems;
  std::stringstream lines(checked.out + checked.err);
  for (std::string line; std::getline(lines, line);)
    for (const char* start : {"Problem", "Warning", "Identified", "Invalid"})
      if (line.rfind(start, 0) == 0) problems.insert(line);
  return problems;
}

}  // namespace

void ExpectSoundPartitionTables(const fs::path& original, const fs::path& saved) {
  const CommandResult listed = RunCommand({FindProgram("fdisk"), "-l", saved.string()});
  EXPECT_EQ(listed.exitCode, 0) << listed.Describe();
  EXPECT_EQ(listed.err, "") << listed.Describe();
  const std::set<std::string> before = SgdiskProblems(original);
  // Whole lines are compared, so a count that rises from 1 to 2 is a new problem too.
  for (const std::string& problem : SgdiskProblems(saved))
    EXPECT_TRUE(before.count(problem)) << saved << ": sgdisk -v says \"" << problem << "\", of "
                                       << original << " it did not";
}

uint64_t ElToritoLba(const fs::path& image, const std::string& platform) {
  const CommandResult report = RunCommand({"xorriso", "-indev", image.string(), "-report_el_torito", "plain"});
  std::stringstream lines(Squeezed(report.out));
  for (std::string line; std::getline(lines, line);) {
    if (!Contains(line, "El Torito boot img : ") || !Contains(line, " " + platform + " ")) continue;
    // The block number is the line's last field: a line ending in " 57" gives 57. The first
    // matching entry wins.
    return std::stoull(line.substr(line.find_last_of(' ') + 1));
  }
  return 0;
}

uint64_t ImageSectors(const fs::path& image) { return fs::file_size(image) / 512; }

}  // namespace voluminar::test
