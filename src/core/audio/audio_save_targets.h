#pragma once
// Which two files an audio save writes: a raw .bin of CD audio and the cue sheet naming it.

#include <string>

namespace voluminar {

class TCindervale;

struct AudioSaveTargets {
  std::string binFile;
  std::string cueFile;
  // One of them is a file of the opened image (its sheet, or a file holding its tracks).
  bool inPlace = false;
};

// Both names are fileName without its extension plus ".bin" and ".cue". A given ".bin" or
// ".cue" keeps its spelling; the other takes upper case when the given extension is all upper
// case (DISC.CUE gives DISC.BIN).
AudioSaveTargets ChooseAudioSaveTargets(const TCindervale& project, const std::string& fileName);

// Why a cue sheet cannot name binFile ("" when it can): its name must fit between the double
// quotes of one FILE line.
std::string CueNameProblem(const std::string& binFile);

}  // namespace voluminar
