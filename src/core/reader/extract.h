#pragma once
// Copying files and folders out of the opened image. Names read from the image become single,
// harmless path components, and every target is opened relative to its folder's descriptor
// without following links, so nothing lands outside the chosen folder.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/same_file.h"

namespace voluminar {

class ImageSectors;
class Interaction;
class TCindervale;
struct TDirRec;

// What happens to a file that stands at a target name already.
enum : uint8_t {
  kAskBeforeReplacing = 0,  // the person answers, Yes/No to all answering for the rest of the run
  kReplaceExisting = 1,
  kKeepExisting = 2,
};

// What a run of extraction did, for callers that report more than the Boolean result.
struct ExtractTally {
  uint64_t files = 0;       // files written whole
  uint64_t skipped = 0;     // existing files kept (the answer was No, or kKeepExisting)
  uint64_t incomplete = 0;  // files cut short by the end of the image (a warning named each)
  uint64_t failed = 0;      // files and folders that could not be written
  uint64_t refused = 0;     // names that lead to a file of the image being read (an error named each)
  std::vector<std::string> failures;  // the first few failures: path and reason
  bool stopped = false;               // the person cancelled
};

// The files of the project's opened image, as it was opened and as its names lead now: the
// image (for a cue sheet, the sheet) and every data file its tracks read.
FileSet OpenedImageFiles(const TCindervale& project);

// Refuses, with an error naming both, a target that found (links followed) is one of
// imageFiles: writing it would replace the image being read. True when it was refused.
bool RefuseImageAsTarget(Interaction& interaction, const FileSet& imageFiles, const struct stat& found,
                         const std::string& path);

// A name read from the image as one path component: '/' and NUL become '_', "." and ".."
// become "_" and "__", and an empty name "_".
std::string SafeComponent(std::string name);

// The name a folder is extracted under: its Joliet text, made safe.
std::string ExtractedFolderName(const TCindervale& project, const TDirRec& node);
// The name a file is extracted under: its Joliet text without a trailing ";1".
std::string ExtractedFileName(const TCindervale& project, const TDirRec& node);

// One extraction run. It reads the project's opened image only through the descriptor the
// project holds, and never writes at a name that leads to a file of that image, whatever the
// overwrite mode. An "all" answer to the overwrite question holds for the rest of the run.
class Extraction {
 public:
  // Bytes copied between two looks at Cancel when the kernel copies.
  static constexpr uint64_t kKernelCopyStep = 32u << 20;

  Extraction(TCindervale& project, ExtractTally& tally);
  ~Extraction();
  Extraction(const Extraction&) = delete;
  Extraction& operator=(const Extraction&) = delete;

  // TCindervale::ExtractFile and ExtractTree, counting into the tally; overwrite is one of
  // kAskBeforeReplacing, kReplaceExisting, kKeepExisting.
  bool File(TDirRec* node, uint8_t overwrite, const std::string& folder, std::string* shownPath);
  bool Tree(TDirRec* node, const std::string& folder, uint8_t overwrite);

 private:
  bool Walk(int folderFd, const std::string& folderPath, const TDirRec& folder, uint8_t overwrite);
  bool CopyFile(int folderFd, const std::string& folderPath, const TDirRec& node, uint8_t overwrite,
                std::string* shownPath);
  // Whether the file standing at path stays: asks unless the mode or an earlier "all" answer
  // says.
  bool KeepExisting(const std::string& path, uint8_t overwrite);
  // Makes a Rock Ridge symbolic link as a link, its target stored and never followed.
  bool Link(int folderFd, const std::string& path, const std::string& name, const TDirRec& node,
            std::string* shownPath);
  // Copies the node's data; false when the image ended inside it.
  bool CopyData(int target, const TDirRec& node, const std::string& path);
  ImageSectors& Image();
  uint8_t* Buffer(std::size_t bytes);
  void Failure(const std::string& path, const std::string& reason);

  TCindervale& project_;
  ExtractTally& tally_;
  const FileSet imageFiles_;
  std::unique_ptr<ImageSectors> image_;
  std::unique_ptr<uint8_t[]> buffer_;
  bool kernelCopy_ = true;  // until the kernel says it cannot copy to the chosen folder
  std::optional<bool> replaceAll_;  // set by Yes to all (true) or No to all (false)
  std::size_t bufferSize_ = 0;
};

}  // namespace voluminar
