#pragma once
// Writes an image file (.iso, a raw or plain .bin, a cue sheet with its .bin) onto the blank
// disc in a drive, track at once, closing each track and then the session (which closes the
// disc). The TCDLib methods BurnImage and QuickErase (core/drive/cd_lib.h) are built on this.

#include <cstdint>
#include <string>
#include <vector>

#include "core/burn/burn_track.h"
#include "core/drive/cd_text.h"
#include "core/drive/mmc_commands.h"

namespace voluminar {

class BurnLog;
class Gauge;

struct BurnOptions {
  bool testWrite = false;  // the drive goes through the motions and records nothing
  bool verify = false;     // read the written tracks back and compare them with the image
  bool eject = true;       // open the tray at the end (after the verify)
  // Disc-At-Once (a cue sheet only): gaps as the image has them and CD-TEXT; else track at once.
  bool discAtOnce = false;
};

// Where a track landed on the disc, for the verify.
struct WrittenTrack {
  burn::TMyTrack track;
  uint32_t startLba = 0;    // as the drive gave it before the track was written
  uint64_t fileOffset = 0;  // of its first sector in the data file
};

// One burn on one drive: the steps of TCDLib::BurnImage, each usable alone by the tests.
class Burner {
 public:
  Burner(MmcContext& ctx, const TDeviceEntry& entry, std::vector<burn::TMyTrack>& trackList, BurnLog* log,
         Gauge& bar);

  // Ready check, lock, WriteImageFile, then (on every path out, cancel included) unlock and
  // progress 0; once writing began also the wait until ready and the eject options.eject asks
  // for. "Device not ready." when the drive is not ready at the start (no lock, no eject then).
  bool BurnImage(const std::string& fileName, const BurnOptions& options);

  // Builds the track list by the file's extension (.iso, .bin, .cue) and writes it. False
  // silently for a missing file or another extension.
  bool WriteImageFile(const std::string& fileName, bool testWrite);
  // Blank, DVD track kinds, room for `sectors`.
  bool CheckDisc(uint32_t sectors);
  bool CheckDvdTracks();
  // trackIndex: 0-based position in the track list.
  bool WriteTrack(const std::string& dataFile, std::size_t trackIndex, uint64_t offset, uint32_t totalSectors,
                  bool testWrite);

  // Writes a cue sheet's session Disc-At-Once (core/burn/burn_dao.h): write parameters in
  // session-at-once mode, the cue sheet, the lead-in's CD-TEXT when the sheet has texts, then
  // every block from the first track's gap to the lead-out. False after the box saying why.
  bool WriteAtOnce(const std::string& fileName, bool testWrite);

  // Reads back every written track and compares it with its data file: what was written byte
  // for byte. False after logging the first block that differs or cannot be read.
  bool Verify();

  const std::vector<WrittenTrack>& Written() const { return written_; }

 private:
  // The end of every burn past the ready check: see BurnImage.
  void LetTrayGo(bool eject);

  MmcContext& ctx_;
  const TDeviceEntry& entry_;
  std::vector<burn::TMyTrack>& tracks_;
  BurnLog* log_;
  Gauge& bar_;
  // The tracks of a cue sheet, from the files it names.
  bool WriteCueSheet(const std::string& fileName, bool testWrite);
  // The drive, open for the writes that follow; an empty handle after the box.
  DeviceHandle OpenForWriting();
  // Pieces of WriteAtOnce; lba moves on past the blocks written. False after the box.
  bool WriteLeadInText(const TDeviceEntry& device, const std::vector<CdTextPack>& packs, int32_t& lba);
  bool SendBlocks(const TDeviceEntry& device, int fd, const std::string& dataFile, uint64_t offset, uint32_t count,
                  const burn::TrackWriteLayout& layout, int32_t& lba, uint64_t& done, uint64_t total);

  std::vector<WrittenTrack> written_;
  bool onDvd_ = false;  // as the disc check found the disc
  std::string dataFile_;  // the file the written tracks came from, for the verify
  bool writingBegan_ = false;  // a write was sent to the drive in this burn
};

// Minimal blank of a rewritable disc, then wait until ready and eject. True when the drive
// accepted the erase. A refused erase (no disc, a disc that is not rewritable, the drive's
// refusal) says why, naming the drive, and leaves the tray alone.
bool QuickEraseDisc(MmcContext& ctx, const TDeviceEntry& entry, BurnLog* log);

}  // namespace voluminar
