#include "core/boot/boot_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/boot/boot_catalog.h"
#include "core/boot/boot_file_system.h"
#include "core/boot/boot_image_source.h"
#include "core/boot/boot_info_table.h"
#include "core/boot/boot_layout.h"
#include "core/boot/grub2_boot_info.h"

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

// The boot image's first block with its boot information table pointing at its new block,
// when it has one. Only a no-emulation image can: an emulated disk has its BPB or partition
// code there. A table is taken as real when the primary descriptor's block, the length and
// the checksum agree with the image, and, for an image taken from the opened one, the block
// it names is where the image lay there. A local file's table names a block we cannot check.
std::optional<BootBlock> RelocatedFirstBlock(const TBootSetting& boot, BootImageSource& source, uint32_t sourceLba) {
  if (boot.MediaType != kNoEmulation || source.Blocks() == 0) return std::nullopt;
  BootBlock first{};
  source.Read(0, 1, first.data());
  const std::optional<BootInfoTable> table = BootInfoTableCandidate(first.data(), source.Blocks() * kBootBlockBytes);
  if (!table) return std::nullopt;
  if (boot.ImageFile.empty() && table->fileLba != sourceLba) return std::nullopt;
  if (!ChecksumMatches(source, *table)) return std::nullopt;
  MoveBootInfoTable(first.data(), static_cast<uint32_t>(boot.ImageLba));
  return first;
}

void WriteBootImage(const TCindervale& project, const TBootSetting& boot, uint32_t sourceLba, OutputFile& output) {
  BootImageSource source(project, boot, sourceLba);
  const std::optional<BootBlock> firstBlock = RelocatedFirstBlock(boot, source, sourceLba);
  const uint64_t blocks = source.Blocks();
  for (uint64_t done = 0; done < blocks;) {
    const uint64_t count = std::min(blocks - done, kChunkBlocks);
    const auto bytes = static_cast<std::size_t>(count * kBootBlockBytes);
    uint8_t* room = output.Claim(bytes);
    source.Read(done, count, room);
    if (done == 0 && firstBlock) std::memcpy(room, firstBlock->data(), kBootBlockBytes);
    if (boot.ImageFile.empty())
      MoveGrub2BootInfo(room, done * kBootBlockBytes, bytes, sourceLba, static_cast<uint32_t>(boot.ImageLba));
    output.Commit(bytes);
    done += count;
  }
}

}  // namespace

void WriteBootRecord(OutputFile& output, uint32_t catalogLba) {
  const BootBlock record = MakeBootRecord(catalogLba);
  output.Write(record.data(), record.size());
}

void WriteBootCatalog(const TCindervale& project, const ImageLayout& layout, OutputFile& output) {
  const std::vector<uint8_t> catalog = MakeBootCatalog(CatalogImagesOf(project));
  output.Write(catalog.data(), catalog.size());
  for (std::size_t entry = 0; entry < BootEntryCount(project); ++entry)
    if (!layout.bootTreeFiles.at(entry))
      WriteBootImage(project, BootEntry(project, entry), SourceLbaOf(project, entry), output);
}

void PatchTreeBootImages(const TCindervale& project, const ImageLayout& layout, OutputFile& output) {
  for (std::size_t entry = 0; entry < layout.bootTreeFiles.size(); ++entry) {
    if (!layout.bootTreeFiles[entry]) continue;
    const TBootSetting& boot = BootEntry(project, entry);
    const uint32_t sourceLba = SourceLbaOf(project, entry);
    BootImageSource source(project, boot, sourceLba);
    // GRUB's blocklist lies in the second block, the information table in the first.
    const uint64_t blocks = std::min<uint64_t>(source.Blocks(), 2);
    if (blocks == 0) continue;
    std::vector<uint8_t> head(static_cast<std::size_t>(blocks * kBootBlockBytes));
    source.Read(0, blocks, head.data());
    const std::vector<uint8_t> asRead = head;
    if (const std::optional<BootBlock> firstBlock = RelocatedFirstBlock(boot, source, sourceLba))
      std::memcpy(head.data(), firstBlock->data(), kBootBlockBytes);
    if (boot.ImageFile.empty())
      MoveGrub2BootInfo(head.data(), 0, head.size(), sourceLba, static_cast<uint32_t>(boot.ImageLba));
    if (head == asRead) continue;
    // Only the file's own bytes: the rest of a short file's block is the file data's padding.
    output.Seek(uint64_t{static_cast<uint32_t>(boot.ImageLba)} * kBootBlockBytes);
    output.Write(head.data(), std::min<std::size_t>(head.size(), static_cast<std::size_t>(boot.ImageSize)));
  }
}

}  // namespace voluminar
