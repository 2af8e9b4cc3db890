#pragma once
// A tiny ISO 9660 image builder for images no tool would make: any identifier bytes (a '/',
// NUL, "." or ".." as a name), and extents or lengths that point anywhere. Only what readers
// need is written: a primary descriptor, the terminator, one block per directory, file data.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace voluminar::test {

struct CraftedEntry {
  std::string name;  // identifier bytes, as they stand on disc
  std::string data;  // file content
  bool directory = false;
  std::vector<CraftedEntry> children;
  // Overrides for hostile records; the content is then not written anywhere.
  std::optional<uint32_t> extent;
  std::optional<uint32_t> length;
};

inline CraftedEntry CraftedFile(const std::string& name, const std::string& data) {
  CraftedEntry entry;
  entry.name = name;
  entry.data = data;
  return entry;
}

inline CraftedEntry CraftedFolder(const std::string& name, std::vector<CraftedEntry> children) {
  CraftedEntry entry;
  entry.name = name;
  entry.directory = true;
  entry.children = std::move(children);
  return entry;
}

namespace crafted {

constexpr std::size_t kBlock = 2048;

inline void Both32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<uint8_t>(v >> (8 * i));
    p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

inline void Both16(uint8_t* p, uint16_t v) {
  p[0] = p[3] = static_cast<uint8_t>(v);
  p[1] = p[2] = static_cast<uint8_t>(v >> 8);
}

// One directory record: 33 bytes, the identifier, a pad byte to an even length.
inline std::string Record(const std::string& name, uint32_t extent, uint32_t length, bool directory) {
  std::string record(33 + name.size() + (name.size() % 2 == 0 ? 1 : 0), '\0');
  auto* r = reinterpret_cast<uint8_t*>(record.data());
  r[0] = static_cast<uint8_t>(record.size());
  Both32(r + 2, extent);
  Both32(r + 10, length);
  const uint8_t date[7] = {124, 5, 6, 7, 8, 9, 0};  // 2024-05-06 07:08:09 UTC
  std::memcpy(r + 18, date, sizeof date);
  r[25] = directory ? 2 : 0;
  Both16(r + 28, 1);
  r[32] = static_cast<uint8_t>(name.size());
  std::memcpy(r + 33, name.data(), name.size());
  return record;
}

struct Placed {
  const CraftedEntry* entry;
  uint32_t extent = 0;
  uint32_t length = 0;
};

class Builder {
 public:
  std::string Build(const std::vector<CraftedEntry>& root) {
    // Blocks 0-15 system area, 16 the descriptor, 17 the terminator, 18 the root.
    next_ = 19;
    Place(root);
    image_.assign(std::size_t{next_} * kBlock, '\0');
    WriteDirectory(root, 18, 18);
    WriteDescriptors();
    return image_;
  }

 private:
  // Gives every directory one block and every file its blocks, depth first.
  void Place(const std::vector<CraftedEntry>& entries) {
    for (const CraftedEntry& entry : entries) {
      Placed placed{&entry, 0, 0};
      if (entry.directory) {
        placed.extent = next_++;
        placed.length = kBlock;
      } else {
        placed.extent = next_;
        placed.length = static_cast<uint32_t>(entry.data.size());
        next_ += static_cast<uint32_t>((entry.data.size() + kBlock - 1) / kBlock);
      }
      places_.push_back(placed);
      if (entry.directory) Place(entry.children);
    }
  }

  const Placed& Find(const CraftedEntry& entry) const {
    for (const Placed& placed : places_)
      if (placed.entry == &entry) return placed;
    return places_.front();
  }

  void WriteDirectory(const std::vector<CraftedEntry>& entries, uint32_t self, uint32_t parent) {
    std::string block = Record(std::string(1, '\0'), self, kBlock, true) + Record(std::string(1, '\1'), parent, kBlock, true);
    for (const CraftedEntry& entry : entries) {
      const Placed& placed = Find(entry);
      block += Record(entry.name, entry.extent.value_or(placed.extent), entry.length.value_or(placed.length),
                      entry.directory);
      if (entry.directory) {
        WriteDirectory(entry.children, placed.extent, self);
      } else if (!entry.extent) {
        image_.replace(std::size_t{placed.extent} * kBlock, entry.data.size(), entry.data);
      }
    }
    block.resize(kBlock, '\0');
    image_.replace(std::size_t{self} * kBlock, kBlock, block);
  }

  void WriteDescriptors() {
    auto* pvd = reinterpret_cast<uint8_t*>(image_.data() + 16 * kBlock);
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001\x01", 6);
    std::memset(pvd + 8, ' ', 64);
    std::memcpy(pvd + 40, "CRAFTED", 7);
    Both32(pvd + 80, next_);
    Both16(pvd + 120, 1);
    Both16(pvd + 124, 1);
    Both16(pvd + 128, kBlock);
    const std::string root = Record(std::string(1, '\0'), 18, kBlock, true);
    std::memcpy(pvd + 156, root.data(), 34);
    pvd[881] = 1;
    auto* end = reinterpret_cast<uint8_t*>(image_.data() + 17 * kBlock);
    end[0] = 255;
    std::memcpy(end + 1, "CD001\x01", 6);
  }

  std::vector<Placed> places_;
  std::string image_;
  uint32_t next_ = 0;
};

}  // namespace crafted

// The bytes of an image whose root holds entries.
inline std::string CraftIso(const std::vector<CraftedEntry>& root) { return crafted::Builder().Build(root); }

}  // namespace voluminar::test
