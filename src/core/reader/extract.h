#pragma once
// Copying files and folders out of the opened image. Names read from the image become single,
// harmless path components, and every target is opened relative to its folder's descriptor
// without following links, so nothing lands outside the chosen folder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace voluminar {

class ImageSectors;
class TCindervale;
struct TDirRec;

// What a run of extraction did, for callers that report more than the Boolean result.
struct ExtractTally {
  uint64_t files = 0;       // files written whole
  uint64_t skipped = 0;     // existing files kept because the answer was No
  uint64_t incomplete = 0;  // files cut short by the end of the image (a warning named each)
  uint64_t failed = 0;      // files and folders that could not be written
  std::vector<std::string> failures;  // the first few failures: path and reason
  bool stopped = false;               // the person cancelled
};

// A name read from the image as one path component: '/' and NUL become '_', "." and ".."
// become "_" and "__", and an empty name "_".
std::string SafeComponent(std::string name);

// The name a folder is extracted under: its Joliet text, made safe.
std::string ExtractedFolderName(const TCindervale& project, const TDirRec& node);
// The name a file is extracted under: its Joliet text without a trailing ";1".
std::string ExtractedFileName(const TCindervale& project, const TDirRec& node);

// One extraction run. The opened image is opened on first need and then serves every file
// of the run, however many there are.
class Extraction {
 public:
  // Bytes copied between two looks at Cancel when the kernel copies.
  static constexpr uint64_t kKernelCopyStep = 32u << 20;

  Extraction(TCindervale& project, ExtractTally& tally);
  ~Extraction();
  Extraction(const Extraction&) = delete;
  Extraction& operator=(const Extraction&) = delete;

  // TCindervale::ExtractFile and ExtractTree, counting into the tally.
  bool File(TDirRec* node, uint8_t overwrite, const std::string& folder, std::string* shownPath);
  bool Tree(TDirRec* node, const std::string& folder, uint8_t overwrite);

 private:
  static constexpr int kKept = -2;

  bool Walk(int folderFd, const std::string& folderPath, const TDirRec& folder, uint8_t overwrite);
  bool CopyFile(int folderFd, const std::string& folderPath, const TDirRec& node, uint8_t overwrite,
                std::string* shownPath);
  // Creates the target: its descriptor, kKept when the existing file stays (answer No), or -1
  // with error set.
  int CreateTarget(int folderFd, const std::string& name, const std::string& path, uint8_t overwrite, int& error);
  // Copies the node's data; false when the image ended inside it.
  bool CopyData(int target, const TDirRec& node, const std::string& path);
  ImageSectors& Image();
  uint8_t* Buffer(std::size_t bytes);
  void Failure(const std::string& path, const std::string& reason);

  TCindervale& project_;
  ExtractTally& tally_;
  std::unique_ptr<ImageSectors> image_;
  std::unique_ptr<uint8_t[]> buffer_;
  bool kernelCopy_ = true;  // until the kernel says it cannot copy to the chosen folder
  std::size_t bufferSize_ = 0;
};

}  // namespace voluminar
