#pragma once
// NRG images: the tracks their chunk table names. The table stands after the sector data and a
// footer at the very end points at it: "NERO" + 32-bit offset (the first version of the
// format) or "NER5" + 64-bit offset (the second). All numbers in it are big-endian.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/dir_rec.h"
#include "core/reader/image_sectors.h"

namespace voluminar {

// A table is a few kilobytes even with CD-Text; one larger than this is not read.
constexpr uint64_t kMaxNrgTableBytes = 1 << 20;
// A CD holds tracks 1 to 99.
constexpr std::size_t kMaxNrgTracks = 99;

// An NRG whose footer is there but whose table cannot be used; what() says why.
class NrgRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NrgTrack {
  uint8_t session = 1;
  uint8_t nrgMode = 0;      // the table's own mode code
  uint8_t mode = 0;         // the track list's code (kModeAudio ...); 0 for a mode not read
  uint16_t sectorSize = 0;  // bytes of one sector in the file
  uint16_t userDataOffset = 0;
  uint64_t dataOffset = 0;  // where its first sector (index 1) starts in the file
  uint64_t sectors = 0;     // from index 1 to the track's end
  uint64_t gapSectors = 0;  // from index 0 to index 1, just in front of dataOffset
  int32_t startLba = 0;     // disc address of index 1
};

struct NrgLayout {
  int version = 0;  // 1 ("NERO") or 2 ("NER5")
  bool trackAtOnce = false;
  uint32_t mediaType = 0;  // MTYP, when the table has one
  std::vector<NrgTrack> tracks;

  // Bytes of the tracks' sectors, as an audio image counts them.
  uint64_t TrackBytes() const;
};

// The layout of file by its footer and chunk table; nullopt when the file does not end in an
// NRG footer (sectors alone, named .nrg). Throws NrgRefused when the footer is there but the
// table is damaged or describes what is not in the file, std::system_error when it cannot be
// read.
std::optional<NrgLayout> ReadNrgLayout(ImageSectors& file);

// The track list of an NRG, in the shape cue sheets give: session, mode, index 1 as
// minutes:seconds:frames without the 150-sector lead-in, length in sectors, and where each
// track's sectors lie in the file (DataFile left for the caller, who knows the file's name).
std::vector<std::unique_ptr<TMyTrack>> NrgTrackList(const NrgLayout& layout);

// Where the blocks of a track lie: its sectors from its offset in the file on, block numbers
// counted on the disc, so block startLba is its first sector.
SectorGeometry NrgTrackGeometry(const NrgTrack& track);

}  // namespace voluminar
