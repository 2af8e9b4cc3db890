#pragma once
// The image file a project was opened from, held open for as long as the project is that
// image. Every later read of it (tree, boot catalog, the save's copy, extraction) goes through
// this one descriptor, so a file put at the same path afterwards never mixes in.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "core/platform/file_io.h"

namespace voluminar {

// Opens path for reading without ever waiting (a pipe with no writer, a device) and refuses
// what is not a regular file. Throws std::system_error naming path when it cannot be opened
// or is a folder, std::runtime_error saying what it is when it is something else.
int OpenRegularFileForReading(const std::string& path);

class OpenedImage {
 public:
  // Throws as OpenRegularFileForReading does.
  explicit OpenedImage(const std::string& path);
  OpenedImage(const OpenedImage&) = delete;
  OpenedImage& operator=(const OpenedImage&) = delete;

  int Descriptor() const { return file_.Get(); }
  const std::string& Path() const { return path_; }
  // Whether path names this very file now (same device and inode), not one put there since.
  bool StillAt(const std::string& path) const;

 private:
  std::string path_;
  FileDescriptor file_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace voluminar
