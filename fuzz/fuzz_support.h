#pragma once
// What the fuzz programs share: a folder of their own in which each input becomes the file that
// the parser under test opens, beside the files it refers to.

#include <cstddef>
#include <cstdint>
#include <string>

namespace voluminar::fuzz {

class FuzzFolder {
 public:
  // Made under $TMPDIR (else /tmp); removed with its content when the program ends normally.
  FuzzFolder();
  ~FuzzFolder();
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  // The folder, with a trailing '/'.
  const std::string& Path() const { return path_; }
  // Writes the bytes as the file name in the folder, replacing what was there; its path.
  std::string Write(const std::string& name, const uint8_t* data, std::size_t size) const;
  // A file of that size whose bytes do not matter (sparse); its path.
  std::string Sized(const std::string& name, uint64_t size) const;

 private:
  std::string path_;
};

}  // namespace voluminar::fuzz
