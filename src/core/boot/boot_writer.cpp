#include "core/boot/boot_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/boot/boot_catalog.h"
#include "core/boot/boot_file_system.h"
#include "core/boot/boot_image_source.h"
#include "core/boot/boot_info_table.h"

namespace voluminar {
namespace {

// Whole output buffers at a time.
constexpr uint64_t kChunkBlocks = OutputFile::kBufferSize / kBootBlockBytes;

// True when the table's checksum matches the boot file's bytes.
bool ChecksumMatches(BootImageSource& source, const BootInfoTable& table) {
  const uint64_t blocks = (uint64_t{table.length} + kBootBlockBytes - 1) / kBootBlockBytes;
  std::vector<uint8_t> chunk(kChunkBlocks * kBootBlockBytes);
  uint32_t sum = 0;
  for (uint64_t done = 0; done < blocks;) {
    const uint64_t count = std::min(blocks - done, kChunkBlocks);
    source.Read(done, count, chunk.data());
    sum = AddBootInfoChecksum(sum, chunk.data(), done * kBootBlockBytes,
                              static_cast<std::size_t>(count * kBootBlockBytes), table.length);
    done += count;
  }
  return sum == table.checksum;
}

// The boot image's first block with its boot information table pointing at imageLba, when it
// has one. Only a no-emulation image can: an emulated disk has its BPB or partition code there.
// A table is taken as real when the primary descriptor's block, the length and the checksum
// agree with the image, and, for an image taken from the opened one, the block it names is
// where the image lay there. A local file's table names a block we cannot check.
std::optional<BootBlock> RelocatedFirstBlock(const TCindervale& project, BootImageSource& source,
                                             uint8_t mediaType, uint32_t imageLba) {
  if (mediaType != kNoEmulation || source.Blocks() == 0) return std::nullopt;
  BootBlock first{};
  source.Read(0, 1, first.data());
  const std::optional<BootInfoTable> table = BootInfoTableCandidate(first.data(), source.Blocks() * kBootBlockBytes);
  if (!table) return std::nullopt;
  const bool fromImage = project.FBoot.ImageFile.empty();
  if (fromImage && table->fileLba != static_cast<uint32_t>(project.FSourceBoot.ImageLba)) return std::nullopt;
  if (!ChecksumMatches(source, *table)) return std::nullopt;
  MoveBootInfoTable(first.data(), imageLba);
  return first;
}

void WriteBootImage(const TCindervale& project, OutputFile& output, uint8_t mediaType, uint32_t imageLba) {
  BootImageSource source(project);
  const std::optional<BootBlock> firstBlock = RelocatedFirstBlock(project, source, mediaType, imageLba);
  const uint64_t blocks = source.Blocks();
  for (uint64_t done = 0; done < blocks;) {
    const uint64_t count = std::min(blocks - done, kChunkBlocks);
    const auto bytes = static_cast<std::size_t>(count * kBootBlockBytes);
    uint8_t* room = output.Claim(bytes);
    source.Read(done, count, room);
    if (done == 0 && firstBlock) std::memcpy(room, firstBlock->data(), kBootBlockBytes);
    output.Commit(bytes);
    done += count;
  }
}

}  // namespace

void WriteBootRecord(OutputFile& output, uint32_t catalogLba) {
  const BootBlock record = MakeBootRecord(catalogLba);
  output.Write(record.data(), record.size());
}

void WriteBootCatalog(const TCindervale& project, OutputFile& output, uint32_t imageLba, uint64_t sectorCount,
                      uint8_t mediaType) {
  const BootBlock catalog = MakeBootCatalog(imageLba, sectorCount, mediaType);
  output.Write(catalog.data(), catalog.size());
  WriteBootImage(project, output, mediaType, imageLba);
}

}  // namespace voluminar
