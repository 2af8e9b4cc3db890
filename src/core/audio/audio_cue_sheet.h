#pragma once
// The cue sheet of an audio image: one data file beside it, one session, AUDIO tracks one
// after another, each with the gap (INDEX 00) its data file holds in front of it, and the
// album's and tracks' titles and performers as TITLE and PERFORMER lines.

#include <cstdint>
#include <string>
#include <vector>

namespace voluminar {

class OutputFile;

struct AudioCueTrack {
  int64_t pregap = 0;  // sectors of the gap (INDEX 00) in front of the track's data
  int64_t length = 0;  // sectors from INDEX 01 on
  std::string title{};
  std::string performer{};
};

struct AudioCueAlbum {
  std::string title;
  std::string performer;
};

// The sheet's text; binFile is named without its folder, since it lies beside the sheet.
std::string AudioCueSheet(const std::string& binFile, const std::vector<AudioCueTrack>& tracks,
                          const AudioCueAlbum& album = {});

void WriteAudioCue(OutputFile& cue, const std::string& binFile, const std::vector<AudioCueTrack>& tracks,
                   const AudioCueAlbum& album = {});

}  // namespace voluminar
