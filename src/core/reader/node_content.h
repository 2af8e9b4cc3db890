#pragma once
// A file's bytes as the opened image holds them, handed out in order whatever form they are
// stored in: plain blocks in one or several extents, bytes a UDF entry embeds, zisofs blocks
// inflated, or Mode 2 Form 2 payloads. Extract, View and the save all read files through it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/dir_rec.h"

namespace voluminar {

class ImageSectors;
class ZisofsInflater;

// A read the image's data cannot answer: damaged compressed data, a Form 2 file on an image
// without raw sectors. The text names the file.
struct ContentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class NodeContent {
 public:
  // Bytes of the file that lie as they are in the image file: where they start there.
  struct PlainRun {
    uint64_t offset = 0;
    uint64_t length = 0;
  };

  // name is how errors call the file. extent is where a file in one plain extent starts: the
  // record's extent, or the one a running save keeps aside (the save moves the records').
  NodeContent(ImageSectors& image, const TDirRec& node, std::string name, uint32_t extent);
  ~NodeContent();
  NodeContent(const NodeContent&) = delete;
  NodeContent& operator=(const NodeContent&) = delete;

  uint64_t Size() const { return size_; }
  uint64_t Done() const { return done_; }
  // The run of bytes from here on that lies plain in the image file, for a caller that copies
  // it faster itself and then Skips it; nullopt when the next bytes need reading here.
  std::optional<PlainRun> PlainAhead() const;
  void Skip(uint64_t bytes);
  // Up to size bytes from here on; fewer only at the end of the file or where the image ends
  // inside it. Throws ContentError when the stored form is damaged.
  std::size_t Read(uint8_t* out, std::size_t size);

 private:
  // The extent holding stored byte `at`, and where in it; nullopt past the last.
  struct Place {
    std::size_t extent = 0;
    uint64_t offset = 0;
  };
  struct Extent {
    uint64_t block = 0;
    uint64_t length = 0;
    uint64_t skip = 0;  // bytes of the first block in front of the data
  };
  std::optional<Place> Locate(uint64_t at) const;
  // Bytes of the extents as stored, from byte at on; fewer where the image ends.
  std::size_t ReadStored(uint64_t at, uint8_t* out, std::size_t size);
  // Payload bytes of Form 2 sectors from here on.
  std::size_t ReadForm2(uint8_t* out, std::size_t size);

  ImageSectors& image_;
  const TDirRec& node_;
  std::string name_;
  std::vector<Extent> extents_;  // as stored
  uint64_t size_ = 0;
  uint64_t done_ = 0;
  std::vector<uint8_t> scratch_;
  std::unique_ptr<ZisofsInflater> zisofs_;
};

class TextCodec;
// The node's path in the image, as errors name it.
std::string ImagePathOf(const TextCodec& codec, const TDirRec& node);

}  // namespace voluminar
