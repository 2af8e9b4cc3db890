/*
 * Derives the .bin and .cue names of an audio save from one given name, and marks the save as in
 * place when either matches a file the project was opened from. AudioSaveKeepsEverything branches
 * on that mark, so the targets have to be chosen first.
 */
#include "core/audio/audio_save_targets.h"

#include <algorithm>
#include <filesystem>

#include "core/model/cindervale.h"
#include "core/platform/path_text.h"
#include "core/writer/save_targets.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;

bool AllUpperCase(const std::string& extension) {
  // At least one capital is required, so an empty extension counts as not upper case; a single
  // small letter also fails it, as in ".Cue".
  return std::any_of(extension.begin(), extension.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
         std::none_of(extension.begin(), extension.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

AudioSaveTargets ChooseAudioSaveTargets(const TCindervale& project, const std::string& fileName) {
  const std::string base = WithoutExtension(fileName);
  const std::string extension = fileName.substr(base.size());
  const std::string lower = LowerExtension(fileName);
  const bool upper = AllUpperCase(extension);
  AudioSaveTargets targets;
  // "Song.Cue" stays the sheet and gives "Song.bin"; "DISC.WAV" matches neither, so both names are
  // built: "DISC.BIN" and "DISC.CUE".
  targets.binFile = lower == ".bin" ? fileName : base + (upper ? ".BIN" : ".bin");
  targets.cueFile = lower == ".cue" ? fileName : base + (upper ? ".CUE" : ".cue");

  // Each track carries its own data file name, so checking the project's two names alone could
  // miss an overwrite.
  std::vector<std::string> opened = {project.FImageFile, project.FDataFile};
  for (const auto& track : project.FTracks) opened.push_back(track->DataFile);
  for (const std::string& output : {targets.binFile, targets.cueFile})
    for (const std::string& file : opened)
      if (SameFile(output, file)) targets.inPlace = true;
  return targets;
}

std::string CueNameProblem(const std::string& binFile) {
  const std::string name = fs::path(binFile).filename().string();
  // Only the last path component is tested; a quote in a folder name passes.
  if (name.find_first_of("\"\r\n") == std::string::npos) return "";
  return "A cue sheet cannot name '" + name +
         "': the name of its data file may hold no double quote and no line break. Choose another name.";
}

}  // namespace voluminar
