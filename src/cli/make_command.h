#pragma once
// `make`: a data image from files and folders of the local disks.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/model/cindervale.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

// The image was written, but folders that could not be listed are empty in it.
inline constexpr int kExitFoldersUnread = 3;

// Only the texts given on the command line; the others keep what the project holds.
using VolumeTexts = std::array<std::optional<std::string>, kVolumeTextCount>;

struct MakeOptions {
  std::string output;
  std::vector<std::string> paths;
  VolumeTexts texts;
  bool joliet = true;
  int isoLevel = 1;
  bool jolietLong = false;
  bool udf = false;  // a UDF file system beside ISO 9660 and Joliet
  bool rockRidge = false;  // Rock Ridge on the ISO 9660 records; links in folders kept as links
  std::string bootImage;  // empty: not bootable
  BootEmulation bootEmulation = BootEmulation::FromContents;
  std::string efiBootImage;  // a FAT image for UEFI; empty: none
};

// Adds `make` to app; run is set to its work when it is the command chosen.
CLI::App* AddMakeCommand(CLI::App& app, CommandRun& run);

// Adds --volume-id, --publisher and the other volume texts to command; each one given lands in
// texts, which must outlive the command line's parse. withDefaults: the help names what a new
// image gets (an edit keeps the opened image's texts instead).
void AddVolumeTextOptions(CLI::App& command, VolumeTexts& texts, bool withDefaults);

// Puts the texts given into properties, warning of any longer than its field (for Joliet when
// properties has Joliet on).
void ApplyVolumeTexts(TCindervale& project, const VolumeTexts& texts, VolumeProperties& properties);

// Sets the volume texts and file-system options the way the Properties dialog does.
void ApplyMakeOptions(TCindervale& project, const MakeOptions& options);

// Adds the paths to the root folder in order: a path ending in '/' adds the folder's
// entries, any other path the file or folder itself. False, after telling the person, when
// a path cannot be read, a name is taken already, or an entry could not be added; the other
// paths are still tried so that every problem is reported at once. Folders inside the paths
// that cannot be listed go in empty; the project's FUnreadableFolders names them.
bool AddMakePaths(TCindervale& project, const std::vector<std::string>& paths);

// AddMakePaths into folder, a folder of the project's tree, checked against its names.
bool AddPathsToFolder(TCindervale& project, TDirRec* folder, const std::vector<std::string>& paths);

int RunMake(const MakeOptions& options, TerminalInteraction& interaction);

}  // namespace voluminar::cli
