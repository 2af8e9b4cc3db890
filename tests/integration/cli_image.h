#pragma once
// Making images the way a user does: through voluminar-cli.

#include <filesystem>
#include <string>
#include <vector>

#include "integration/fixture_trees.h"
#include "support/run_command.h"

namespace voluminar::test {

// A volume text, its option, how isoinfo -d and iso-info label it, and the value the checks pass.
struct VolumeTextOption {
  const char* option;
  const char* isoinfoLabel;
  const char* isoInfoLabel;  // nullptr: iso-info does not show it
  const char* value;
};
extern const std::vector<VolumeTextOption> kVolumeTexts;

// The default volume identifier is the date and time of the save; the others are these.
extern const char* const kDefaultVolumeIdPattern;
std::string DefaultVolumeText(const VolumeTextOption& text);

// voluminar-cli make for the case's settings and paths; output's extension picks the kind.
CommandResult MakeImage(const ImageCase& imageCase, const std::filesystem::path& sourceFolder,
                        const std::filesystem::path& output);

// Readers print names in the locale's character set.
CommandResult RunReader(const std::vector<std::string>& argv);

}  // namespace voluminar::test
