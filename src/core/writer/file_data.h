#pragma once
// The file-data pass of a save: every non-empty file, in FNodes order, from its local file
// or from the opened image, each padded to whole blocks.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/model/cindervale.h"
#include "core/writer/output_file.h"

namespace voluminar {

class ImageSectors;
class NodeContent;

// The person stopped the save.
struct SaveCancelled : std::runtime_error {
  SaveCancelled() : std::runtime_error("cancelled") {}
};

class FileDataWriter {
 public:
  FileDataWriter(TCindervale& project, OutputFile& output);
  // WriteAllFileData: false after the failure's own text was shown.
  bool WriteAllFileData();

 private:
  void WriteFileData(const TDirRec& node, ImageSectors* source);
  void WriteLocalFile(const TDirRec& node);
  void WriteFromImage(const TDirRec& node, ImageSectors* source);
  // The image ends inside the node's data: a failure, or zeros for the rest when the person
  // asked for them.
  void EndedInside(const NodeContent& content);
  // Appends size zero bytes, for data the source image does not hold.
  void WriteZeros(uint64_t size);
  // Appends size bytes of fd from offset on in steps; fewer when the file ends first.
  uint64_t CopyInSteps(int fd, uint64_t offset, uint64_t size, const std::string& name);
  void Advance(uint64_t bytes);

  TCindervale& project_;
  OutputFile& output_;
  Interaction& interaction_;
  uint64_t written_ = 0;
  int shownPercent_ = -1;
};

}  // namespace voluminar
