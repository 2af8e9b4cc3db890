#pragma once
// What the commands that read an image share: opening it (with the track chosen by --track)
// and finding a path inside its tree.

#include <functional>
#include <optional>
#include <string>

#include "cli/command.h"
#include "core/model/cindervale.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

// Adds --track N (1-based, as people count tracks) to a command.
void AddTrackOption(CLI::App& command, std::optional<int>& track);

// Runs work with an interaction that answers the track question with track, when given.
int WithTrack(const std::optional<int>& track, TerminalInteraction& terminal,
              const std::function<int(TerminalInteraction&)>& work);

// Opens the image as the project; false after the engine or this said why. A track named by
// --track must be the data track that was read: one the image does not have, an audio track or
// one that could not be chosen ends the command instead of reading another.
bool OpenForReading(TCindervale& project, const std::string& image);

// False, after saying so, when the opened image is an audio image, which holds no files.
bool HoldsFiles(TCindervale& project, const std::string& image);

// The node at path ("/" or "" is the root; components separated by '/'). Components match the
// names as listed, letter case ignored, and also without a trailing ";1". nullptr when none.
TDirRec* FindImagePath(const TCindervale& project, const std::string& path);

// A node's name as listed: its Rock Ridge name's bytes, else its Joliet name as text.
std::string ListedName(const TCindervale& project, const TDirRec& node);

}  // namespace voluminar::cli
