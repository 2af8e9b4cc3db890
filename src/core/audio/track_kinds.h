#pragma once
// The kinds of files that become audio tracks, by their extension: the app's file dialog,
// its drops and the command line take the same ones.

#include <string>
#include <vector>

namespace voluminar {

// Lower-case extensions with their dot: MP3 through libmpg123, the others through libsndfile.
const std::vector<std::string>& TrackFileExtensions();

// lowerExtension as LowerExtension gives it.
bool IsTrackFileExtension(const std::string& lowerExtension);

}  // namespace voluminar
