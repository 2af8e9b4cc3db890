#pragma once
// UDF file entries (plain and extended), where their data lies (short, long or in-entry
// allocation descriptors, with continuation extents), and the file identifiers of folders.
// Everything read is outside input: every length, count and hop is bounded, and damage throws
// std::runtime_error with the reason.

#include <cstdint>
#include <string>
#include <vector>

#include "core/reader/udf_volume.h"

namespace voluminar {

// A run of the file's bytes in the image.
struct UdfExtent {
  uint64_t block = 0;  // volume block
  uint32_t bytes = 0;
  bool recorded = true;  // false: allocated or sparse, read as zero bytes
};

struct UdfEntry {
  bool directory = false;
  uint64_t size = 0;
  uint8_t recDate[7] = {};  // modification time as a directory record date
  bool embedded = false;    // the data lies inside the entry itself
  std::vector<uint8_t> data;        // that data, when embedded
  std::vector<UdfExtent> extents;   // else where the bytes lie, in order; they cover size
  uint64_t entryBlock = 0;          // volume block of the entry that was read
};

struct UdfChild {
  std::u16string name;
  UdfAddress entry;
  bool directory = false;
  bool hidden = false;
};

// Reads the file entry of the ICB at, following indirect entries.
UdfEntry ReadUdfEntry(UdfVolume& volume, UdfAddress at);
// The whole data of an entry (a folder's identifiers); refuses more than maxBytes.
std::vector<uint8_t> ReadUdfData(UdfVolume& volume, const UdfEntry& entry, uint64_t maxBytes);
// The children named by a folder's file identifier descriptors (deleted ones and the parent
// left out). A damaged descriptor ends the list; damaged is then set.
std::vector<UdfChild> ParseFileIdentifiers(const std::vector<uint8_t>& data, bool& damaged);
// A UDF timestamp as a directory record date (local fields, offset in 15-minute units).
void UdfTimeToRecDate(const uint8_t* stamp, uint8_t recDate[7]);

}  // namespace voluminar
