#pragma once
// The medium in an emulated drive, kept as a small text file so that a person can read and
// edit it and a burned disc outlives the process that burned it. One setting a line; `#`
// starts a comment; words are separated by blanks. Example:
//
//   voluminar-medium 1
//   drive recorder                 # recorder (writes CD-R/RW, DVD-R, DVD+R/RW) | reader
//   type cd-r                      # none cd-rom cd-r cd-rw dvd-rom dvd+r dvd+rw dvd-r
//   capacity 359849                # blocks the disc holds
//   status appendable              # empty | appendable | complete
//   closed-sessions 1              # sessions already closed
//   tray closed                    # closed | open
//   locked no                      # yes | no (PREVENT MEDIUM REMOVAL)
//   speed read 7056 write 1411     # kB/s the drive was set to; 0 = its fastest
//   write-parameters type 1 test-write 0 track-mode 4 block-type 8 multi-session 3 session-format 0 pause 150 sub-header 0 0 8 0
//   track 1 session 1 mode1 start 0 length 1705 file disc.iso offset 0 sector 2048
//   track 2 session 1 audio start 1855 pregap 150 length 4000 file disc.bin offset 4363200 sector 2352 open
//   session-at-once no             # the recorder does not write Disc-At-Once (write type 2)
//   cd-text 8000000041...          # one CD-TEXT pack of the lead-in, 18 bytes in hex
//   fault not-ready 3              # the next 3 medium commands answer "not ready"; or: always
//   fault unreadable 100 120       # blocks 100..120 fail to read (3/11/00)
//   fault unwritable 500 500       # block 500 fails to write (3/0C/00)
//   fault refuse 52                # this opcode (hex) is refused as unknown (5/20/00)
//   fault delay-ms 40              # every command takes this long
//
// A track's data lie in `file` (relative to the medium file's folder unless absolute) from
// byte `offset` on, `sector` bytes a block: 2048 (user data), 2336 (Mode 2 without sync and
// header) or 2352 (raw, as CDs written here are kept). Blocks of a `pregap` lie in front of
// `start` in the same file. Only the last track may be `open` (being written).

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace voluminar {

enum class DriveModel : uint8_t { Recorder, Reader };

enum class MediumType : uint8_t { None, CdRom, CdR, CdRw, DvdRom, DvdPlusR, DvdPlusRw, DvdMinusR };

enum class DiscStatus : uint8_t { Empty, Appendable, Complete };

enum class SectorMode : uint8_t { Audio, Mode1, Mode2 };

struct MediumTrack {
  uint32_t number = 1;
  uint32_t session = 1;
  SectorMode mode = SectorMode::Mode1;
  uint32_t start = 0;   // LBA of its first block (INDEX 01)
  uint32_t pregap = 0;  // blocks in front of start, kept with this track's data
  uint32_t length = 0;  // blocks from start on
  bool open = false;    // still being written
  std::string dataFile;  // as written in the medium file
  uint64_t offset = 0;   // byte of block `start` in dataFile
  uint16_t sectorSize = 2048;

  uint32_t End() const { return start + length; }
};

// Mode page 5 as the last MODE SELECT left it.
struct WriteParameters {
  uint8_t writeType = 1;  // 0 packet, 1 track at once, 2 session at once, 3 raw
  bool testWrite = false;
  uint8_t trackMode = 4;      // the Q sub-channel control nibble of tracks written
  uint8_t dataBlockType = 8;  // 0 raw 2352, 8 Mode 1, 9 Mode 2, 10 Form 1, 12 Form 2 ...
  uint8_t multiSession = 0;   // 3: a next session may follow the one being closed
  uint8_t sessionFormat = 0;
  uint16_t audioPause = 150;
  uint8_t subHeader[4] = {0, 0, 0, 0};
};

struct BlockRange {
  uint32_t first = 0;
  uint32_t last = 0;
  bool Holds(uint32_t block) const { return block >= first && block <= last; }
};

struct MediumFaults {
  bool alwaysNotReady = false;
  uint32_t notReadyCount = 0;  // commands still to answer "not ready"
  std::vector<BlockRange> unreadable;
  std::vector<BlockRange> unwritable;
  std::vector<uint8_t> refusedOpcodes;
  uint32_t delayMs = 0;
};

struct Medium {
  DriveModel drive = DriveModel::Recorder;
  MediumType type = MediumType::None;
  uint32_t capacity = 0;
  DiscStatus status = DiscStatus::Empty;
  uint32_t closedSessions = 0;
  bool trayOpen = false;
  bool locked = false;
  uint16_t readSpeed = 0;   // kB/s; 0 the fastest
  uint16_t writeSpeed = 0;  // kB/s; 0 the fastest
  WriteParameters write;
  std::vector<MediumTrack> tracks;
  // The CD-TEXT packs a Disc-At-Once burn put in the lead-in, in the order written.
  std::vector<std::array<uint8_t, 18>> cdText;
  // Whether the recorder offers Disc-At-Once (write type 2); some older ones do not.
  bool sessionAtOnce = true;
  MediumFaults faults;
};

// A medium file that cannot be used: what() names the line and what is wrong with it.
class MediumFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits that keep a hostile file small to hold.
constexpr std::size_t kMaxMediumFileBytes = 1 << 20;
constexpr std::size_t kMaxMediumTracks = 99;
constexpr std::size_t kMaxFaultEntries = 1024;
constexpr std::size_t kMaxMediumCdTextPacks = 256;
constexpr uint32_t kMaxMediumBlocks = 0x7FFFFFFF;
// The largest byte offset of a track's data: far beyond any file, and low enough that an
// offset plus every block a disc can hold stays a valid file position.
constexpr uint64_t kMaxDataOffset = uint64_t{1} << 62;

// Parses and checks a medium file's text (the tracks in order, inside the capacity, status
// and sessions agreeing). Throws MediumFileError.
Medium ParseMedium(std::string_view text);
// The text ParseMedium reads back as the same medium.
std::string FormatMedium(const Medium& medium);

// Reads path. Throws MediumFileError, or std::system_error when it cannot be read.
Medium ReadMediumFile(const std::string& path);
// Replaces path whole with the medium's text. Throws std::system_error.
void WriteMediumFile(const std::string& path, const Medium& medium);

// A track's data file as a path: relative names are taken from the medium file's folder.
std::string ResolveDataFile(const std::string& mediumFile, const std::string& dataFile);

// Names as the file writes them.
const char* MediumTypeName(MediumType type);
const char* DiscStatusName(DiscStatus status);
const char* SectorModeName(SectorMode mode);

// CD media hold Red Book tracks and answer CD-only commands; the others are DVDs.
inline bool IsCd(MediumType type) {
  return type == MediumType::CdRom || type == MediumType::CdR || type == MediumType::CdRw;
}
inline bool IsDvd(MediumType type) { return type != MediumType::None && !IsCd(type); }
inline bool IsRewritable(MediumType type) { return type == MediumType::CdRw || type == MediumType::DvdPlusRw; }
inline bool IsPressed(MediumType type) { return type == MediumType::CdRom || type == MediumType::DvdRom; }

}  // namespace voluminar
