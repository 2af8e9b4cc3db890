#pragma once
// The bytes of the boot image a save writes: the local boot image file, or the boot image's
// blocks in the image that was opened.

#include <cstdint>
#include <memory>
#include <string>

#include "core/model/cindervale.h"

namespace voluminar {

class ImageSectors;

class BootImageSource {
 public:
  // Opens boot's local image file, or takes the opened image, where the boot image starts
  // at sourceLba; throws saying why not.
  BootImageSource(const TCindervale& project, const TBootSetting& boot, uint32_t sourceLba);
  ~BootImageSource();
  BootImageSource(const BootImageSource&) = delete;
  BootImageSource& operator=(const BootImageSource&) = delete;

  // Blocks of 2048 bytes the boot image fills.
  uint64_t Blocks() const { return (size_ + 2047) / 2048; }
  // Fills count blocks of out from the image's block first on; a local file's bytes after
  // its end are F6. Throws when the source holds less than the boot image's size, so the
  // save never writes a shorter image than its layout.
  void Read(uint64_t first, uint64_t count, uint8_t* out);

 private:
  void ReadLocal(uint64_t first, uint64_t count, uint8_t* out);
  void ReadFromImage(uint64_t first, uint64_t count, uint8_t* out);

  std::string path_;
  bool local_;
  uint64_t size_;
  uint32_t sourceLba_;
  std::unique_ptr<ImageSectors> file_;
};

}  // namespace voluminar
