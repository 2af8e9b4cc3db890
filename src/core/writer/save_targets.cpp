/*
 * Turns the name a save was given into the one or two files it will write, and finds reasons why
 * they cannot be written. ChooseSaveTargets picks the container by extension, derives the
 * partner's name and uses SameFile to see whether the opened image's own files are hit. The two
 * problem functions return a sentence for the error box, or an empty string when nothing stands in
 * the way.
 */
#include "core/writer/save_targets.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/platform/device_folder.h"
#include "core/platform/path_text.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;

// Compares spelled paths only, so two names that reach one folder through different links count as
// different folders.
bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::absolute(a, error).lexically_normal().parent_path() ==
         fs::absolute(b, error).lexically_normal().parent_path();
}

std::string LastComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasLowerCase(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The extension of the pair's other file, in the case of the given one's.
std::string PartnerExtension(const std::string& given, const char* lower) {
  // ".CUE" has no lower-case letter and gives ".BIN"; ".Cue" has some and gives ".bin".
  std::string extension = lower;
  if (!HasLowerCase(given))
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
  return extension;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  // A plain image leaves dataFile empty, and two empty names would otherwise compare equal.
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  // Where both exist the file system decides, so links and other spellings of one file are
  // recognised.
  if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
  return fs::absolute(a, error).lexically_normal() == fs::absolute(b, error).lexically_normal();
}

std::string OutputNameProblem(const std::string& targetName) {
  if (targetName.empty()) return "The image needs a file name.";
  const std::string name = LastComponent(targetName);
  struct stat st {};
  // A name ending in a slash has an empty last component; stat follows links, so a link to a
  // folder is refused too.
  if (name.empty() || name == "." || name == ".." ||
      (::stat(targetName.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    return "'" + targetName + "' names a folder; the image needs a file name.";
  return "";
}

std::string OutputFileProblem(const std::string& path) {
  struct stat st {};
  // A failed stat is taken as a free name, which still has to pass the device folder check.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return DeviceFolderProblem(path);
  if (S_ISDIR(st.st_mode)) return "'" + path + "' names a folder; the image needs a file name.";
  return "'" + path + "' is not a regular file; an image can only replace a regular file.";
}

SaveTargets ChooseSaveTargets(const TCindervale& project, const std::string& targetName) {
  SaveTargets targets;
  const std::string base = WithoutExtension(targetName);
  // Cuts the extension off by length, so base must be a prefix of targetName.
  const std::string extension = targetName.substr(base.size());
  const std::string lower = LowerExtension(targetName);
  targets.plainImage = lower == ".iso";
  if (targets.plainImage) {
    targets.imageFile = targetName;
  } else if (lower == ".cue") {
    targets.imageFile = targetName;
    targets.dataFile = base + PartnerExtension(extension, ".bin");
  } else if (lower == ".bin") {
    targets.imageFile = base + PartnerExtension(extension, ".cue");
    targets.dataFile = targetName;
  } else {
    // Neither file takes targetName itself here; both names are made from the base.
    targets.imageFile = base + ".cue";
    targets.dataFile = base + ".bin";
  }
  // Saving over an opened cue sheet keeps the data file it names (other tools' sheets often
  // name one of another name), so no stale copy of the old data is left beside it.
  if (!targets.plainImage && project.FSourceFormat == kSourceCue && SameFile(targets.imageFile, project.FImageFile) &&
      SameFolder(targets.imageFile, project.FDataFile))
    targets.dataFile = project.FDataFile;

  // Runs after dataFile has its final name, since the cue sheet case above can change it.
  for (const std::string& output : {targets.imageFile, targets.dataFile})
    if (SameFile(output, project.FImageFile) || SameFile(output, project.FDataFile)) targets.inPlace = true;
  return targets;
}

}  // namespace voluminar
