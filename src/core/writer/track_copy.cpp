/*
 * Saves an opened image by copying its data track instead of building a new one. CopyDataTrack
 * checks the name, lets TrackCopyObstacle measure the track into a TrackExtent, chooses the
 * targets and passes all three to WriteCopy. There a SectorCopier streams the sectors into an
 * OutputFile, as user data for a plain image or as raw sectors for a pair, whose cue sheet
 * follows. Short reads and cancelling leave the copy loops as exceptions, which CopyDataTrack
 * turns into a false result.
 */
#include "core/writer/track_copy.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/model/cindervale.h"
#include "core/platform/file_io.h"
#include "core/reader/opened_image.h"
#include "core/writer/data_cue_sheet.h"
#include "core/writer/edc_ecc.h"
#include "core/writer/file_data.h"
#include "core/writer/output_file.h"
#include "core/writer/save_guard.h"
#include "core/writer/save_targets.h"

namespace voluminar {
namespace {

const char* const kSaveFailed = "Error occued when saving image file.";
const char* const kBlocksCountFromElsewhere =
    "the data track's block numbers count from a point in front of its first sector (a later session, or a "
    "track that follows others), so its sectors alone make no image";

constexpr uint16_t kBlockBytes = 2048;
// A raw sector of 2352 bytes followed by 96 bytes of subchannel data.
constexpr uint16_t kRawWithSubchannel = 2448;
// A raw sector without its first 16 bytes, the sync pattern and header.
constexpr uint16_t kMode2Headerless = 2336;
// Sectors read and written at a time: about a mebibyte either way.
constexpr uint64_t kChunkSectors = 512;
// Bytes the kernel copies between two looks at Ctrl-C.
constexpr uint64_t kKernelChunk = 64u << 20;

// CopyRawSectors treats whatever it has no case for as 2048-byte blocks, so a size added here
// needs its own case there.
bool KnownSectorSize(uint16_t size) {
  return size == kBlockBytes || size == kMode2Headerless || size == kRawSectorSize || size == kRawWithSubchannel;
}

// The file's size; nullopt when it cannot be asked.
std::optional<uint64_t> FileSize(const OpenedImage& file) {
  struct stat st {};
  // Asks the open descriptor, not the path, so the size belongs to the file that is read even if
  // the name has since been given to another.
  if (::fstat(file.Descriptor(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

// The mode the raw sectors of a copy take in its cue sheet.
std::string RawMode(const TrackExtent& extent) {
  if (extent.sectorSize == kBlockBytes) return "MODE1/2352";  // Mode 1 sectors are made
  if (extent.sectorSize == kMode2Headerless) return "MODE2/2352";
  // User data at 24 follows 16 bytes of sync and header and an 8-byte subheader, which Mode 2
  // sectors have; Mode 1 data starts at 16.
  return extent.userDataOffset == 24 ? "MODE2/2352" : "MODE1/2352";
}

// Writes one track front to back into an output it borrows; publishing is left to WriteCopy. The
// descriptor is borrowed from the project too, so the opened file must outlive the copier.
class SectorCopier {
 public:
  // Uses OpenedFile() unchecked: TrackCopyObstacle has already refused a project without one.
  SectorCopier(TCindervale& project, const TrackExtent& extent, OutputFile& output)
      : interaction_(project.UserInteraction()),
        fd_(project.OpenedFile()->Descriptor()),
        name_(project.OpenedFile()->Path()),
        extent_(extent),
        output_(output) {}

  void CopyUserData() {
    if (extent_.sectorSize == kBlockBytes) {
      // The sectors are user data already, so a partial last block goes along unpadded: 5000 bytes
      // are 2 sectors and a tail of 904, and 5000 bytes are written.
      CopyBytes(extent_.sectors * kBlockBytes + extent_.tailBytes);
      return;
    }
    Transform(kBlockBytes, [this](const uint8_t* in, uint64_t, uint8_t* out) {
      std::memcpy(out, in + extent_.userDataOffset, kBlockBytes);
    });
  }

  void CopyRawSectors() {
    switch (extent_.sectorSize) {
      case kRawSectorSize: CopyBytes(extent_.sectors * kRawSectorSize); return;
      case kRawWithSubchannel:
        // Copies the first 2352 of 2448 bytes, which drops the subchannel data.
        Transform(kRawSectorSize, [](const uint8_t* in, uint64_t, uint8_t* out) { std::memcpy(out, in, kRawSectorSize); });
        return;
      case kMode2Headerless:
        // Puts the missing 16 bytes in front: 16 + 2336 = 2352. The block number counts from 0 at
        // the track's first sector, which holds because TrackCopyObstacle refuses tracks that
        // count from elsewhere.
        Transform(kRawSectorSize, [](const uint8_t* in, uint64_t block, uint8_t* out) {
          WriteSyncAndHeader(out, static_cast<uint32_t>(block), 2);
          std::memcpy(out + 16, in, kMode2Headerless);
        });
        return;
      default:
        Transform(kRawSectorSize, [](const uint8_t* in, uint64_t block, uint8_t* out) {
          MakeMode1Sector(out, static_cast<uint32_t>(block), in);
        });
        // Must follow Transform, as the output is written in order and this sector is the last.
        MakeLastPartialSector();
    }
  }

 private:
  // Copies the track's first size bytes as they are, inside the kernel where it can.
  void CopyBytes(uint64_t size) {
    for (uint64_t done = 0; done < size;) {
      const uint64_t chunk = std::min(size - done, kKernelChunk);
      // A short count means the file ended before the measured extent did; going on would leave a
      // hole in the image.
      if (output_.CopyFrom(fd_, extent_.firstByte + done, chunk, name_) < chunk) Shrunk();
      done += chunk;
      Step(done, size);
    }
  }

  // Reads the track's sectors a chunk at a time and has make turn each into outSize bytes.
  template <typename Make>
  void Transform(std::size_t outSize, Make make) {
    const std::size_t inSize = extent_.sectorSize;
    const auto in = std::make_unique<uint8_t[]>(kChunkSectors * inSize);
    const auto out = std::make_unique<uint8_t[]>(kChunkSectors * outSize);
    for (uint64_t first = 0; first < extent_.sectors; first += kChunkSectors) {
      // The last chunk may be smaller: 1000 sectors go as 512 and 488.
      const uint64_t count = std::min(kChunkSectors, extent_.sectors - first);
      const std::size_t want = count * inSize;
      if (ReadAt(fd_, extent_.firstByte + first * inSize, in.get(), want, name_) < want) Shrunk();
      // first + i is the sector's number within the track, which the makers record in the header.
      for (uint64_t i = 0; i < count; ++i) make(in.get() + i * inSize, first + i, out.get() + i * outSize);
      output_.Write(out.get(), count * outSize);
      Step(first + count, extent_.sectors);
    }
  }

  // A plain image whose size is no multiple of 2048 ends in a block the sheet counts whole.
  void MakeLastPartialSector() {
    if (extent_.tailBytes == 0) return;
    // Zeroed so that the part the file lacks is padded: a tail of 904 bytes is followed by 1144
    // zeros.
    uint8_t block[kBlockBytes] = {};
    const uint64_t at = extent_.firstByte + extent_.sectors * kBlockBytes;
    if (ReadAt(fd_, at, block, extent_.tailBytes, name_) < extent_.tailBytes) Shrunk();
    uint8_t sector[kRawSectorSize];
    // The whole sectors are numbered 0 to sectors - 1, so the partial one takes the next number.
    MakeMode1Sector(sector, static_cast<uint32_t>(extent_.sectors), block);
    output_.Write(sector, sizeof sector);
  }

  // Called after each chunk, and the only place where the copy notices a cancel. The lower bound
  // of 1 keeps the division valid for a total of 0.
  void Step(uint64_t done, uint64_t total) {
    interaction_.Progress(static_cast<int>(done * 100 / std::max<uint64_t>(total, 1)));
    if (interaction_.Cancelled()) throw SaveCancelled();
  }

  [[noreturn]] void Shrunk() const { throw std::runtime_error("'" + name_ + "' became shorter while it was copied"); }

  Interaction& interaction_;
  const int fd_;
  const std::string name_;
  const TrackExtent extent_;
  OutputFile& output_;
};

// Writes every output; throws on failure, the temporaries gone by then.
void WriteCopy(TCindervale& project, const TrackExtent& extent, const SaveTargets& targets) {
  // The file that receives the sectors is the image itself for an .iso and the .bin for a pair.
  OutputFile output(targets.plainImage ? targets.imageFile : targets.dataFile);
  SectorCopier copier(project, extent, output);
  if (targets.plainImage) {
    copier.CopyUserData();
    output.Publish();
    return;
  }
  copier.CopyRawSectors();
  // Both files of a pair are written and closed before either is published, so a failure while the
  // sheet is written comes before the old pair is touched.
  output.Close();
  // The data file replaces its old self before the sheet that names it, as a rebuild does.
  OutputFile sheet(targets.imageFile);
  const std::string text = DataCueSheet(targets.dataFile, RawMode(extent));
  sheet.Write(text.data(), text.size());
  sheet.Close();
  output.Publish();
  sheet.Publish();
}

}  // namespace

// Returns the first obstacle found and fills extent only when there is none, so a caller must not
// use extent after a non-empty answer.
std::string TrackCopyObstacle(const TCindervale& project, TrackExtent* extent) {
  const OpenedImage* opened = project.OpenedFile();
  if (!opened || project.FKind == kKindAudio) return "it holds no data track";
  const uint16_t sectorSize = project.FSectorSize;
  // A whole 2048-byte block must fit behind the offset, or CopyUserData would read past the
  // sector: 24 + 2048 = 2072 fits in 2352.
  if (!KnownSectorSize(sectorSize) || project.FUserDataOffset + kBlockBytes > sectorSize)
    return "its sectors of " + std::to_string(sectorSize) + " bytes are of a kind that is not copied";
  // A negative offset has to be refused before the next line, where the cast to unsigned would
  // make it huge.
  if (project.FSessionStart != 0 || project.FTrackOffset < 0) return kBlocksCountFromElsewhere;
  const uint64_t firstByte = project.FTrackFileOffset + uint64_t(project.FTrackOffset) * sectorSize;
  // The cast also turns a negative index into a huge one, so a single comparison covers both ends
  // of the range.
  const TMyTrack* track = static_cast<std::size_t>(project.FDataTrack) < project.FTracks.size()
                              ? project.FTracks[static_cast<std::size_t>(project.FDataTrack)].get()
                              : nullptr;
  // A track of a cue sheet, .toc or .nrg knows where it starts and ends in its file.
  const bool listed = track && !track->DataFile.empty() && track->Length > 0;
  if (listed && track->FileOffset != firstByte) return kBlocksCountFromElsewhere;
  const std::optional<uint64_t> size = FileSize(*opened);
  if (!size) return "the size of its data file cannot be read";
  const uint64_t fileSize = *size;
  // Also keeps the subtraction below from wrapping.
  if (firstByte >= fileSize) return "its data file ends before the data track starts";

  TrackExtent found;
  found.firstByte = firstByte;
  found.sectorSize = sectorSize;
  found.userDataOffset = project.FUserDataOffset;
  const uint64_t bytes = fileSize - firstByte;
  found.sectors = bytes / sectorSize;
  // The listed length keeps tracks that follow in the same file out of the copy.
  if (listed) found.sectors = std::min(found.sectors, uint64_t(track->Length));
  // With 5000 bytes of 2048-byte blocks, 2 are whole. A track listed with 2 blocks ends there and
  // has no tail; one listed with 3, or not listed at all, is cut inside its last block and gets a
  // tail of 904. The tail stays below 2048, as MakeLastPartialSector's buffer requires.
  const bool cutInSector = !listed || uint64_t(track->Length) > found.sectors;
  if (sectorSize == kBlockBytes && cutInSector) found.tailBytes = bytes - found.sectors * kBlockBytes;
  if (extent) *extent = found;
  return {};
}

// Every check comes before WriteCopy opens an output, so a refused copy leaves the targets alone.
bool CopyDataTrack(TCindervale& project, const std::string& targetName) {
  Interaction& interaction = project.UserInteraction();
  if (const std::string problem = OutputNameProblem(targetName); !problem.empty()) {
    interaction.Error(problem);
    return false;
  }
  TrackExtent extent;
  if (const std::string obstacle = TrackCopyObstacle(project, &extent); !obstacle.empty()) {
    interaction.Error("'" + project.FImageFile + "' cannot be copied sector for sector: " + obstacle);
    return false;
  }
  const SaveTargets targets = ChooseSaveTargets(project, targetName);
  if (!CopyKeepsEverything(project, targets)) return false;
  for (const std::string& file : {targets.imageFile, targets.dataFile}) {
    // A plain image has no data file, so whatever is said about the empty name is ignored.
    if (const std::string problem = OutputFileProblem(file); !file.empty() && !problem.empty()) {
      interaction.Error(problem);
      return false;
    }
  }
  interaction.ProgressText("Copying the data track sector for sector");
  try {
    WriteCopy(project, extent, targets);
    interaction.Progress(0);
    return true;
  } catch (const SaveCancelled&) {
    // A cancelled copy resets the progress and returns false without an error message.
    interaction.Progress(0);
    return false;
  } catch (const std::exception& failure) {
    // The particular reason is shown first, then the general message.
    interaction.Error(failure.what());
    interaction.Progress(0);
    interaction.Error(kSaveFailed);
    return false;
  }
}

}  // namespace voluminar
