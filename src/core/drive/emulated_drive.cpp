#include "core/drive/emulated_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/drive/byte_order.h"
#include "core/drive/cd_text.h"
#include "core/drive/emulated_cd_sectors.h"
#include "core/drive/emulated_disc.h"
#include "core/drive/emulated_replies.h"
#include "core/drive/emulated_sao.h"
#include "core/drive/medium_file.h"
#include "core/platform/file_io.h"
#include "core/writer/edc_ecc.h"

namespace voluminar {
namespace {

// The track the first write after a closed one starts, where the disc says the next one goes.
MediumTrack StartedTrack(const InvisibleTrack& next, SectorMode mode, bool cd) {
  MediumTrack track;
  track.number = next.number;
  track.session = next.session;
  track.mode = mode;
  track.start = next.start;
  track.open = true;
  track.sectorSize = cd ? 2352 : 2048;
  return track;
}

constexpr std::size_t kFixedSenseBytes = 18;
constexpr CheckCondition kInternalFailure{4, 0x44, 0x00};

// What a drive reports when the medium's files cannot take what it records: a file or file
// system that may not be written is a write-protected disc, a full one a write error.
CheckCondition RecordingFailure(int error) {
  switch (error) {
    case EROFS: case EPERM: case EACCES: return sense::kWriteProtected;
    case ENOSPC: case EDQUOT: case EFBIG: return sense::kWriteError;
    default: return kInternalFailure;
  }
}

// A medium file without any write permission bit is a write-protected disc. The bits, not
// access(): root may write any file, but not a disc with its tab set.
bool WriteProtected(const std::string& mediumFile) {
  struct stat info {};
  return ::stat(mediumFile.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

// Identifies one version of the medium file, so that a change made by another drive object
// (another process, or the same file opened twice) is read before the next command.
struct FileSignature {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileSignature& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

std::optional<FileSignature> SignatureOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileSignature{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

std::optional<FileSignature> SignatureOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FileSignature{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

uint32_t Cdb32(const ScsiCommand& c, int at) { return ReadBigEndian32(c.cdb.data() + at); }
uint16_t Cdb16(const ScsiCommand& c, int at) { return ReadBigEndian16(c.cdb.data() + at); }

// Commands that need a disc in the drive, and so answer "not ready" without one.
bool NeedsDisc(uint8_t opcode) {
  switch (opcode) {
    case 0x00: case 0x25: case 0x28: case 0x2A: case 0x35: case 0x43: case 0x51:
    case 0x52: case 0x5B: case 0x5D: case 0xA1: case 0xAD: case 0xBE:
      return true;
    default:
      return false;
  }
}

// Commands that only read or report: the drive's read-ahead stays valid across them. Any other
// (a write, close, blank, tray move, mode page, even one this drive refuses) drops it.
bool LeavesMediumAsItIs(uint8_t opcode) {
  switch (opcode) {
    case 0x00: case 0x03: case 0x12: case 0x25: case 0x28: case 0x43: case 0x46: case 0x4A:
    case 0x51: case 0x52: case 0x5A: case 0xAD: case 0xBD: case 0xBE:
      return true;
    default:
      return false;
  }
}

// Every byte at offset; false on a failure or a write that takes nothing (a full disk).
bool WriteAllAt(int fd, uint64_t offset, const uint8_t* data, std::size_t size) {
  while (size != 0) {
    const ssize_t put = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
    offset += static_cast<uint64_t>(put);
  }
  return true;
}

// A command that ends short: the bytes moved before the error go with it.
struct PartialFailure {
  CheckCondition condition;
  uint32_t transferred;
};

// A test write goes through the motions on this copy of the medium's track state: tracks open,
// grow and close and the next writable address moves on, while the medium and its file keep
// what they had.
struct Simulation {
  WriteParameters write;  // the page that asked for the test write; the file keeps the old one
  std::vector<MediumTrack> tracks;
  uint32_t closedSessions = 0;
  DiscStatus status = DiscStatus::Empty;
};

// Closes on m what CLOSE TRACK/SESSION names; true when m changed.
bool CloseOn(Medium& m, uint8_t function, uint32_t number) {
  const bool open = !m.tracks.empty() && m.tracks.back().open;
  switch (function) {
    case 1:
      if (open && m.tracks.back().number == number) {
        m.tracks.back().open = false;
        return true;
      }
      if (number >= 1 && number <= m.tracks.size()) return false;  // closed already
      throw sense::kInvalidField;
    case 2:
    case 5:
    case 6: {
      if ((function != 2) && !IsDvd(m.type)) throw sense::kInvalidField;
      if (m.tracks.empty() || m.status == DiscStatus::Complete || m.closedSessions >= m.tracks.back().session)
        throw sense::kSequenceError;
      m.tracks.back().open = false;
      m.closedSessions = m.tracks.back().session;
      const bool nextAllowed = function == 2 && m.write.multiSession == 3;
      m.status = nextAllowed ? DiscStatus::Appendable : DiscStatus::Complete;
      return true;
    }
    default: throw sense::kInvalidField;
  }
}

// The lead-in of an 80-minute blank starts here (97:26:66), as the ATIP says.
constexpr int32_t kLeadInStart = -11634;

// A Disc-At-Once session being written: its cue sheet, the next block the host must send,
// and the CD-TEXT packs the lead-in brought, each once.
struct SaoRun {
  SaoLayout layout;
  int32_t next = 0;
  std::vector<std::array<uint8_t, 18>> packs;
};

}  // namespace

// Blocks a run of writes may add to the open track before the medium file says so: a reader
// of the file (or a crash) meanwhile sees the track a little shorter, never longer than the
// recording holds. Few steps: a save replaces the file, and where the disk is mounted with
// discard, letting the old file go waits for the device.
constexpr uint32_t kUnsavedBlocksAtMost = 1u << 18;
// Written blocks the drive holds before they go to the recording file, as a recorder's buffer
// does: a system call per write of a few blocks costs more than the bytes it moves.
constexpr std::size_t kDriveBufferBytes = std::size_t{2} << 20;
// The drive's read-ahead: stored blocks from a requested one on, kept across read commands as
// a drive's cache is, since a reader asks for neighbouring blocks a few at a time and a system
// call per request costs more than the bytes it moves. Any command that may change the medium
// drops it, and so does a change of the data file seen at the start of a read command.
struct StoredRun {
  static constexpr std::size_t kMostBytes = std::size_t{1} << 20;  // 512 blocks of 2048
  const MediumTrack* track = nullptr;  // into medium.tracks: dropped whenever they may change
  uint32_t first = 0;
  uint32_t count = 0;
  std::vector<uint8_t> bytes;
  FileSignature file;   // the data file the bytes came from, as it was then
  bool checked = false;  // the data file was compared with `file` during this command

  static uint32_t MostBlocks(const MediumTrack& t) {
    return static_cast<uint32_t>(kMostBytes / std::max<std::size_t>(t.sectorSize, 1));
  }

  const uint8_t* Block(const MediumTrack& t, uint32_t lba) const {
    if (&t != track || lba < first || lba - first >= count) return nullptr;
    return bytes.data() + static_cast<std::size_t>(lba - first) * t.sectorSize;
  }

  void Drop() {
    count = 0;
    track = nullptr;
  }
};

struct EmulatedDrive::State {
  std::string path;
  Medium medium;
  FileSignature signature;
  std::optional<CheckCondition> pendingSense;
  std::map<std::string, std::unique_ptr<FileDescriptor>> readers;
  std::optional<Simulation> simulation;  // while the write parameters say test write
  std::optional<SaoRun> sao;             // from SEND CUE SHEET to the session's end
  Medium seen;                           // what Seen() last put together
  // The recording file, open across the writes of a track rather than once per request.
  std::string recordingPath;
  std::unique_ptr<FileDescriptor> recording;
  // Blocks written to the open track since the medium file was last written.
  uint32_t unsavedBlocks = 0;
  // The open track's last blocks, not yet in the recording file, and where they go there.
  // The medium file never counts them: every save puts them into the file first.
  std::vector<uint8_t> pending;
  uint64_t pendingAt = 0;
  uint32_t pendingBlocks = 0;
  // Held blocks could not be put into the file: the next command fails, as a drive reports a
  // deferred error.
  bool pendingLost = false;
  int pendingLostError = 0;  // errno of that failure

  ~State() {
    try {
      SaveWrittenBlocks();
    } catch (...) {
      // The file keeps the shorter track it last had; the recording holds the rest.
    }
  }
  StoredRun ahead;

  // The medium as commands see it: during a test write with the simulated tracks.
  const Medium& Seen() {
    if (!simulation) return medium;
    seen = medium;
    seen.write = simulation->write;
    seen.tracks = simulation->tracks;
    seen.closedSessions = simulation->closedSessions;
    seen.status = simulation->status;
    return seen;
  }

  // The simulated tracks go; a test write still asked for starts again from the medium.
  void RestartSimulation() {
    if (simulation) simulation = Simulation{simulation->write, medium.tracks, medium.closedSessions, medium.status};
  }

  void Load() {
    medium = ReadMediumFile(path);
    RestartSimulation();
    signature = SignatureOf(path).value_or(FileSignature{});
    readers.clear();
    recording.reset();
    unsavedBlocks = 0;
    pending.clear();
    pendingBlocks = 0;
    ahead.Drop();
  }

  // Puts the pending blocks into the recording file. When that fails they are lost and the open
  // track ends before them.
  void Flush() {
    if (pending.empty()) return;
    if (!recording || !WriteAllAt(recording->Get(), pendingAt, pending.data(), pending.size())) {
      pendingLostError = recording ? errno : 0;
      recording.reset();
      ahead.Drop();
      if (!medium.tracks.empty()) medium.tracks.back().length -= pendingBlocks;
      unsavedBlocks -= std::min(unsavedBlocks, pendingBlocks);
      pendingLost = true;
    }
    pending.clear();
    pendingBlocks = 0;
  }

  void Save() {
    Flush();
    WriteMediumFile(path, medium);
    signature = SignatureOf(path).value_or(FileSignature{});
    unsavedBlocks = 0;
  }

  // The medium file changed under this drive: read it again, keeping the blocks this drive
  // wrote to the open track that the file does not count yet.
  void Reload() {
    Flush();
    const std::optional<MediumTrack> written =
        unsavedBlocks != 0 ? std::optional<MediumTrack>(medium.tracks.back()) : std::nullopt;
    Load();
    if (!written || medium.tracks.empty()) return;
    MediumTrack& track = medium.tracks.back();
    if (track.open && track.number == written->number && track.start == written->start &&
        track.dataFile == written->dataFile && track.length < written->length) {
      track.length = written->length;
      Save();
    }
  }

  void SaveWrittenBlocks() {
    if (unsavedBlocks == 0) return;
    const std::optional<FileSignature> now = SignatureOf(path);
    if (now && !(*now == signature))
      Reload();
    else
      Save();
  }

  // fresh: the file starts empty (a blank disc's first track).
  int Recording(const std::string& file, bool fresh) {
    if (!recording || recordingPath != file || fresh) {
      recording.reset();
      recording = std::make_unique<FileDescriptor>(
          ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (fresh ? O_TRUNC : 0), 0644));
      recordingPath = file;
    }
    return recording->Get();
  }

  // Recording, for writing now: a file that cannot be opened is the drive's write error.
  int OpenRecording(const std::string& file, bool fresh) {
    if (fresh) readers.erase(file);
    const int out = Recording(file, fresh);
    if (out >= 0) return out;
    const int error = errno;
    recording.reset();
    throw RecordingFailure(error);
  }

  // The file new tracks are recorded into, beside the medium file.
  std::string RecordingFileName() const {
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? path : path.substr(slash + 1)) + ".sectors";
  }

  int Reader(const MediumTrack& track) {
    const std::string file = ResolveDataFile(path, track.dataFile);
    auto& slot = readers[file];
    if (!slot) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) return -1;
      slot = std::make_unique<FileDescriptor>(fd);
    }
    return slot->Get();
  }

  // The stored bytes of block lba (track.sectorSize of them), zeros where the data file ends
  // inside the block; nullptr when the block is not in the file at all. Valid until the next call.
  const uint8_t* ReadStored(const MediumTrack& track, uint32_t lba) {
    if (ahead.count != 0 && !ahead.checked) {
      // Another program may have rewritten or cut the data file since the blocks were fetched.
      ahead.checked = true;
      const int held = Reader(*ahead.track);
      const std::optional<FileSignature> now = held < 0 ? std::nullopt : SignatureOf(held);
      if (!now || !(*now == ahead.file)) ahead.Drop();
    }
    if (const uint8_t* held = ahead.Block(track, lba)) return held;
    ahead.Drop();
    const int fd = Reader(track);
    if (fd < 0) return nullptr;
    const int64_t delta = static_cast<int64_t>(lba) - static_cast<int64_t>(track.start);
    const int64_t offset = static_cast<int64_t>(track.offset) + delta * track.sectorSize;
    if (offset < 0) return nullptr;
    uint32_t blocks = std::min(track.End() - lba, StoredRun::MostBlocks(track));
    std::size_t got = 0;
    for (;;) {
      ahead.bytes.resize(static_cast<std::size_t>(std::max(blocks, 1u)) * track.sectorSize);
      try {
        got = ReadAt(fd, static_cast<uint64_t>(offset), ahead.bytes.data(), ahead.bytes.size(), track.dataFile);
        break;
      } catch (const std::system_error&) {
        // A failure further on must not take this block with it.
        if (blocks <= 1) return nullptr;
        blocks = 1;
      }
    }
    if (got == 0) return nullptr;
    std::memset(ahead.bytes.data() + got, 0, ahead.bytes.size() - got);
    ahead.file = SignatureOf(fd).value_or(FileSignature{});
    ahead.checked = true;
    ahead.track = &track;
    ahead.first = lba;
    ahead.count = static_cast<uint32_t>((got + track.sectorSize - 1) / track.sectorSize);
    return ahead.bytes.data();
  }

  const MediumTrack& ReadableTrack(uint32_t lba) {
    const MediumTrack* track = TrackHolding(medium, lba);
    if (track == nullptr) throw sense::kOutOfRange;
    return *track;
  }

  void CheckReadable(uint32_t lba) {
    for (const BlockRange& range : medium.faults.unreadable)
      if (range.Holds(lba)) throw CheckCondition{3, 0x11, 0x00, lba};
  }

  ScsiOutcome Run(const ScsiCommand& command);
  uint32_t Dispatch(const ScsiCommand& command, uint8_t* buffer, uint32_t length);

  uint32_t Give(const Reply& reply, uint32_t allocation, uint8_t* buffer, uint32_t length) {
    const auto count = static_cast<uint32_t>(std::min<std::size_t>({reply.size(), allocation, length}));
    if (count != 0) std::memcpy(buffer, reply.data(), count);
    return count;
  }

  uint32_t Read10(const ScsiCommand& command, uint8_t* buffer, uint32_t length);
  uint32_t ReadCd(const ScsiCommand& command, uint8_t* buffer, uint32_t length);
  uint32_t Write10(const ScsiCommand& command, const uint8_t* buffer, uint32_t length);
  void SendCueSheet(const ScsiCommand& command, const uint8_t* buffer, uint32_t length);
  uint32_t WriteSao(const ScsiCommand& command, const uint8_t* buffer, uint32_t length);
  void RecordSao(int32_t lba, uint32_t count, std::size_t blockLength, const uint8_t* buffer);
  void FinishSao();
  void Close(const ScsiCommand& command);
  void Blank(const ScsiCommand& command);
  void StartStop(const ScsiCommand& command);
  Reply RequestSense();
};

uint32_t EmulatedDrive::State::Read10(const ScsiCommand& command, uint8_t* buffer, uint32_t length) {
  const uint32_t lba = Cdb32(command, 2);
  const uint32_t count = Cdb16(command, 7);
  if (static_cast<uint64_t>(count) * 2048 > length) throw sense::kInvalidField;
  std::vector<uint8_t> raw(2352);
  ahead.checked = false;
  uint32_t done = 0;
  try {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t block = lba + i;
      if (block < lba) throw sense::kOutOfRange;
      const MediumTrack& track = ReadableTrack(block);
      if (track.mode == SectorMode::Audio) throw sense::kIllegalTrackMode;
      CheckReadable(block);
      const uint8_t* stored = ReadStored(track, block);
      if (stored == nullptr) throw CheckCondition{3, 0x11, 0x00, block};
      uint8_t* out = buffer + static_cast<std::size_t>(i) * 2048;
      if (track.sectorSize == 2048) {
        std::memcpy(out, stored, 2048);
      } else {
        MakeRawFromStored(track, stored, block, raw.data());
        const CdSectorKind kind = KindOfSector(track.mode, raw.data());
        if (kind == CdSectorKind::Mode2Form2) throw sense::kIllegalTrackMode;
        std::memcpy(out, raw.data() + (kind == CdSectorKind::Mode1 ? 16 : 24), 2048);
      }
      done += 2048;
    }
  } catch (const CheckCondition& condition) {
    throw PartialFailure{condition, done};
  }
  return done;
}

uint32_t EmulatedDrive::State::ReadCd(const ScsiCommand& command, uint8_t* buffer, uint32_t length) {
  if (!IsCd(medium.type)) throw sense::kIncompatibleMedium;
  const uint8_t expected = (command.cdb[1] >> 2) & 7;
  const uint32_t lba = Cdb32(command, 2);
  const uint32_t count = (uint32_t{command.cdb[6]} << 16) | Cdb16(command, 7);
  const uint8_t flags = command.cdb[9];
  if (expected > 5 || (command.cdb[10] & 7) != 0) throw sense::kInvalidField;
  std::vector<uint8_t> raw(2352);
  ahead.checked = false;
  uint32_t done = 0;
  try {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t block = lba + i;
      if (block < lba) throw sense::kOutOfRange;
      const MediumTrack& track = ReadableTrack(block);
      CheckReadable(block);
      const uint8_t* stored = ReadStored(track, block);
      if (stored == nullptr) throw CheckCondition{3, 0x11, 0x00, block};
      // A Mode 1 block kept as user data is made only as far as the fields asked for go: user
      // data alone are copied as they are, a whole sector is made in the reply, and parity
      // nobody asked for is not worked out.
      const bool userDataKept = track.sectorSize == 2048 && track.mode == SectorMode::Mode1;
      if (!userDataKept) MakeRawFromStored(track, stored, block, raw.data());
      const CdSectorKind kind = userDataKept ? CdSectorKind::Mode1 : KindOfSector(track.mode, raw.data());
      if (!MatchesExpectedType(expected, kind)) throw sense::kIllegalTrackMode;
      const std::optional<std::size_t> size = ReadCdBlockSize(flags, kind);
      if (!size || *size > length - done) throw sense::kInvalidField;
      uint8_t* out = buffer + done;
      if (userDataKept && flags == 0x10) {
        std::memcpy(out, stored, 2048);
      } else if (userDataKept && flags == 0xF8) {
        MakeMode1Sector(out, block, stored);
      } else {
        if (userDataKept && (flags & 0x08) == 0) {
          WriteSyncAndHeader(raw.data(), block, 1);
          std::memcpy(raw.data() + 16, stored, 2048);
        } else if (userDataKept) {
          MakeMode1Sector(raw.data(), block, stored);
        }
        CopyReadCdFields(flags, kind, raw.data(), out);
      }
      done += static_cast<uint32_t>(*size);
    }
  } catch (const CheckCondition& condition) {
    throw PartialFailure{condition, done};
  }
  return done;
}

void EmulatedDrive::State::SendCueSheet(const ScsiCommand& command, const uint8_t* buffer, uint32_t length) {
  const Medium& m = Seen();
  if (m.drive != DriveModel::Recorder) throw sense::kInvalidOpcode;
  if (IsPressed(m.type)) throw sense::kCannotWriteMedium;
  if (!IsCd(m.type)) throw sense::kIncompatibleMedium;
  if (WriteProtected(path)) throw sense::kWriteProtected;
  // Disc-At-Once is asked for by the write parameters, on a blank disc here.
  if (m.write.writeType != 2 || !m.tracks.empty()) throw sense::kSequenceError;
  const uint32_t listLength = (uint32_t{command.cdb[6]} << 16) | Cdb16(command, 7);
  if (listLength > length) throw sense::kInvalidField;
  SaoRun run{ParseSaoCueSheet(buffer, listLength), 0, {}};
  if (run.layout.LeadOutLba() > static_cast<int64_t>(m.capacity)) throw sense::kOutOfRange;
  run.next = run.layout.LeadInHasText() ? kLeadInStart : run.layout.FirstTrackLba();
  sao = std::move(run);
}

uint32_t EmulatedDrive::State::WriteSao(const ScsiCommand& command, const uint8_t* buffer, uint32_t length) {
  SaoRun& run = *sao;
  const auto lba = static_cast<int32_t>(Cdb32(command, 2));
  const uint32_t count = Cdb16(command, 7);
  if (lba != run.next) throw sense::kInvalidWriteAddress;
  if (count == 0) return 0;
  const bool leadIn = lba < run.layout.FirstTrackLba();
  const SaoArea& area = leadIn ? run.layout.areas.front() : run.layout.AreaOf(lba);
  const std::size_t blockLength = leadIn ? kSaoLeadInTextBytes : SaoBlockLength(area.dataForm);
  const int64_t end = int64_t{lba} + count;
  // One WRITE stays in blocks of one size: the lead-in, or areas whose data form matches.
  if (end > (leadIn ? run.layout.FirstTrackLba() : run.layout.LeadOutLba())) throw sense::kInvalidWriteAddress;
  if (!leadIn && SaoBlockLength(run.layout.AreaOf(static_cast<int32_t>(end - 1)).dataForm) != blockLength)
    throw sense::kInvalidField;
  if (static_cast<uint64_t>(count) * blockLength > length) throw sense::kInvalidField;
  if (leadIn) {
    for (uint32_t i = 0; i < count; ++i) {
      const auto packs = PacksOfSubchannel(std::span<const uint8_t, kSubchannelBytes>(buffer + i * blockLength, kSubchannelBytes));
      for (const CdTextPack& pack : packs)
        if (std::find(run.packs.begin(), run.packs.end(), pack) == run.packs.end() && run.packs.size() < kMaxMediumCdTextPacks)
          run.packs.push_back(pack);
    }
  } else if (!simulation && end > 0) {
    // The first track's pregap lies in the lead-in's area of the disc: nothing keeps it.
    const int32_t skipped = std::max(0, -lba);
    RecordSao(lba + skipped, count - static_cast<uint32_t>(skipped), blockLength,
              buffer + static_cast<std::size_t>(skipped) * blockLength);
  }
  run.next = static_cast<int32_t>(end);
  return static_cast<uint32_t>(count * blockLength);
}

// Puts blocks of the session's tracks (their pregaps included) into the recording file, block
// lba at lba whole sectors, starting each track as its first block comes.
void EmulatedDrive::State::RecordSao(int32_t lba, uint32_t count, std::size_t blockLength, const uint8_t* buffer) {
  const SaoLayout& layout = sao->layout;
  const bool fresh = medium.tracks.empty();
  const int out = OpenRecording(ResolveDataFile(path, RecordingFileName()), fresh);
  std::vector<uint8_t> sectors(static_cast<std::size_t>(count) * 2352);
  for (uint32_t i = 0; i < count; ++i) {
    const auto block = static_cast<uint32_t>(lba) + i;
    const SaoArea& area = layout.AreaOf(static_cast<int32_t>(block));
    if (medium.tracks.empty() || medium.tracks.back().number != area.track) {
      if (!medium.tracks.empty()) medium.tracks.back().open = false;
      MediumTrack track;
      track.number = area.track;
      track.mode = area.dataForm == kSaoAudio ? SectorMode::Audio : area.dataForm == kSaoMode1 ? SectorMode::Mode1 : SectorMode::Mode2;
      track.start = static_cast<uint32_t>(layout.TrackStart(area.track));
      track.pregap = area.track == 1 ? 0 : track.start - static_cast<uint32_t>(layout.TrackFirstBlock(area.track));
      track.open = true;
      track.dataFile = RecordingFileName();
      track.sectorSize = 2352;
      track.offset = uint64_t{track.start} * track.sectorSize;
      medium.tracks.push_back(track);
      medium.status = DiscStatus::Appendable;
      Save();
    }
    MakeWrittenSector(SaoBlockType(area.dataForm), medium.write.subHeader, buffer + i * blockLength, block,
                      sectors.data() + std::size_t{i} * 2352);
    MediumTrack& track = medium.tracks.back();
    if (block >= track.start) track.length = block + 1 - track.start;
  }
  if (!WriteAllAt(out, uint64_t{static_cast<uint32_t>(lba)} * 2352, sectors.data(), sectors.size())) {
    const int error = errno;
    recording.reset();
    throw RecordingFailure(error);
  }
  ahead.Drop();
}

// The host has sent the whole session: the drive writes the lead-in and lead-out and closes it.
void EmulatedDrive::State::FinishSao() {
  if (!sao || sao->next != sao->layout.LeadOutLba()) return;
  if (simulation) {
    sao.reset();
    RestartSimulation();
    return;
  }
  for (MediumTrack& track : medium.tracks) track.open = false;
  medium.closedSessions = medium.tracks.empty() ? 0 : medium.tracks.back().session;
  medium.status = medium.write.multiSession == 3 ? DiscStatus::Appendable : DiscStatus::Complete;
  medium.cdText = std::move(sao->packs);
  sao.reset();
  Save();
}

uint32_t EmulatedDrive::State::Write10(const ScsiCommand& command, const uint8_t* buffer, uint32_t length) {
  const Medium& m = Seen();
  if (m.drive != DriveModel::Recorder) throw sense::kInvalidOpcode;
  if (sao) return WriteSao(command, buffer, length);
  if (IsPressed(m.type)) throw sense::kCannotWriteMedium;
  if (WriteProtected(path)) throw sense::kWriteProtected;
  if (m.status == DiscStatus::Complete) throw sense::kInvalidWriteAddress;
  const uint32_t lba = Cdb32(command, 2);
  const uint32_t count = Cdb16(command, 7);
  const bool cd = IsCd(m.type);
  const uint8_t blockType = m.write.dataBlockType;
  const std::size_t blockLength = cd ? CdWriteBlockLength(blockType) : 2048;
  if (blockLength == 0 || static_cast<uint64_t>(count) * blockLength > length) throw sense::kInvalidField;
  if (count == 0) return 0;

  const bool open = !m.tracks.empty() && m.tracks.back().open;
  const InvisibleTrack next = NextTrack(m);
  const uint32_t writable = open ? m.tracks.back().End() : next.start;
  if (lba != writable) throw sense::kInvalidWriteAddress;
  if (static_cast<uint64_t>(lba) + count > m.capacity) throw sense::kOutOfRange;
  const SectorMode mode = cd ? ModeOfWrittenTrack(blockType, m.write.trackMode, buffer) : SectorMode::Mode1;
  if (open && m.tracks.back().mode != mode) throw sense::kIllegalTrackMode;

  uint32_t writeCount = count;
  std::optional<CheckCondition> fault;
  for (uint32_t i = 0; i < count && !fault; ++i)
    for (const BlockRange& range : medium.faults.unwritable)
      if (range.Holds(lba + i)) {
        writeCount = i;
        fault = CheckCondition{3, 0x0C, 0x00, lba + i};
        break;
      }
  // A test write goes through the motions and records nothing.
  if (simulation) {
    if (!open) {
      simulation->tracks.push_back(StartedTrack(next, mode, cd));
      simulation->status = DiscStatus::Appendable;
    }
    simulation->tracks.back().length += writeCount;
    if (fault) throw PartialFailure{*fault, static_cast<uint32_t>(writeCount * blockLength)};
    return static_cast<uint32_t>(count * blockLength);
  }

  // A blank disc starts a fresh recording file. The file is opened before the track starts, so
  // that a file that cannot be written leaves the disc as it was.
  const bool fresh = !open && medium.tracks.empty();
  const int out =
      OpenRecording(ResolveDataFile(path, open ? medium.tracks.back().dataFile : RecordingFileName()), fresh);
  if (!open) {
    MediumTrack track = StartedTrack(next, mode, cd);
    track.dataFile = RecordingFileName();
    track.offset = static_cast<uint64_t>(next.start) * track.sectorSize;
    medium.tracks.push_back(track);
    medium.status = DiscStatus::Appendable;
  }
  MediumTrack& track = medium.tracks.back();
  const uint64_t at = track.offset + static_cast<uint64_t>(lba - track.start) * track.sectorSize;
  const std::size_t kept = static_cast<std::size_t>(writeCount) * track.sectorSize;
  if (!pending.empty() && (at != pendingAt + pending.size() || pending.size() + kept > kDriveBufferBytes)) {
    Flush();
    if (std::exchange(pendingLost, false)) throw RecordingFailure(pendingLostError);
  }
  // A DVD keeps the blocks as they came; a CD sector is made whole.
  const auto makeSectors = [&](uint8_t* into) {
    for (uint32_t i = 0; i < writeCount; ++i)
      MakeWrittenSector(blockType, medium.write.subHeader, buffer + i * blockLength, lba + i,
                        into + static_cast<std::size_t>(i) * track.sectorSize);
  };
  if (kept <= kDriveBufferBytes) {
    if (pending.empty()) {
      pending.reserve(kDriveBufferBytes);
      pendingAt = at;
    }
    if (cd) {
      pending.resize(pending.size() + kept);
      makeSectors(pending.data() + pending.size() - kept);
    } else {
      pending.insert(pending.end(), buffer, buffer + kept);
    }
    pendingBlocks += writeCount;
  } else {
    const uint8_t* bytes = buffer;
    std::vector<uint8_t> sectors;
    if (cd) {
      sectors.resize(kept);
      makeSectors(sectors.data());
      bytes = sectors.data();
    }
    if (!WriteAllAt(out, at, bytes, kept)) {
      const int error = errno;
      recording.reset();
      throw RecordingFailure(error);
    }
  }
  const bool firstBlocks = track.length == 0;
  track.length += writeCount;
  unsavedBlocks += writeCount;
  // The file learns of a new track at once, of its growth in steps, and of a fault at once.
  if (firstBlocks || fault || unsavedBlocks >= kUnsavedBlocksAtMost) Save();
  if (fault) throw PartialFailure{*fault, static_cast<uint32_t>(writeCount * blockLength)};
  return static_cast<uint32_t>(count * blockLength);
}

void EmulatedDrive::State::Close(const ScsiCommand& command) {
  if (medium.drive != DriveModel::Recorder) throw sense::kInvalidOpcode;
  if (IsPressed(medium.type)) throw sense::kCannotWriteMedium;
  if (WriteProtected(path)) throw sense::kWriteProtected;
  const uint8_t function = command.cdb[2] & 7;
  const uint32_t number = Cdb16(command, 4);
  if (!simulation) {
    if (CloseOn(medium, function, number)) Save();
    return;
  }
  Medium work = Seen();
  if (!CloseOn(work, function, number)) return;
  // Closing a session ends what a test write went through.
  if (work.closedSessions != simulation->closedSessions) {
    RestartSimulation();
    return;
  }
  simulation->tracks = std::move(work.tracks);
  simulation->status = work.status;
}

void EmulatedDrive::State::Blank(const ScsiCommand& command) {
  if (medium.drive != DriveModel::Recorder) throw sense::kInvalidOpcode;
  if (!IsRewritable(medium.type)) throw sense::kCannotWriteMedium;
  if (WriteProtected(path)) throw sense::kWriteProtected;
  const uint8_t type = command.cdb[1] & 7;
  if (type > 1) throw sense::kInvalidField;
  const std::string file = ResolveDataFile(path, RecordingFileName());
  if (::truncate(file.c_str(), 0) != 0 && errno != ENOENT) throw RecordingFailure(errno);
  readers.clear();
  recording.reset();
  medium.tracks.clear();
  medium.cdText.clear();
  medium.closedSessions = 0;
  medium.status = DiscStatus::Empty;
  sao.reset();
  RestartSimulation();
  Save();
}

void EmulatedDrive::State::StartStop(const ScsiCommand& command) {
  const bool loadEject = (command.cdb[4] & 0x02) != 0;
  const bool start = (command.cdb[4] & 0x01) != 0;
  if (!loadEject) return;
  if (!start && medium.locked) throw sense::kRemovalPrevented;
  if (medium.trayOpen == !start) return;
  medium.trayOpen = !start;
  // The disc leaves: so does what a test write went through on it, and a session half sent.
  sao.reset();
  RestartSimulation();
  Save();
}

Reply EmulatedDrive::State::RequestSense() {
  Reply reply(kFixedSenseBytes, 0);
  reply[0] = 0x70;
  reply[7] = 10;
  std::optional<CheckCondition> condition = pendingSense;
  pendingSense.reset();
  if (!condition && medium.type == MediumType::None) condition = sense::kNoMediumTrayClosed;
  if (!condition && medium.trayOpen) condition = sense::kNoMediumTrayOpen;
  if (condition) {
    reply[2] = condition->key;
    reply[12] = condition->asc;
    reply[13] = condition->ascq;
  }
  return reply;
}

uint32_t EmulatedDrive::State::Dispatch(const ScsiCommand& command, uint8_t* buffer, uint32_t length) {
  const uint8_t opcode = command.cdb[0];
  for (uint8_t refused : medium.faults.refusedOpcodes)
    if (refused == opcode) throw sense::kInvalidOpcode;
  if (NeedsDisc(opcode)) {
    if (medium.trayOpen) throw sense::kNoMediumTrayOpen;
    if (medium.type == MediumType::None) throw sense::kNoMediumTrayClosed;
    if (medium.faults.alwaysNotReady) throw sense::kBecomingReady;
    if (medium.faults.notReadyCount != 0) {
      --medium.faults.notReadyCount;
      Save();
      throw sense::kBecomingReady;
    }
  }
  if (!LeavesMediumAsItIs(opcode)) ahead.Drop();
  switch (opcode) {
    case 0x00: return 0;  // TEST UNIT READY
    case 0x03: return Give(RequestSense(), command.cdb[4], buffer, length);
    case 0x12:            // INQUIRY
      if (command.cdb[1] & 0x01) throw sense::kInvalidField;
      return Give(InquiryReply(Seen()), Cdb16(command, 3), buffer, length);
    case 0x1B: StartStop(command); return 0;
    case 0x1E: {  // PREVENT/ALLOW MEDIUM REMOVAL
      const bool lock = (command.cdb[4] & 0x01) != 0;
      if (lock != medium.locked) {
        medium.locked = lock;
        Save();
      }
      return 0;
    }
    case 0x25: return Give(CapacityReply(Seen()), 8, buffer, length);
    case 0x28: return Read10(command, buffer, length);
    case 0x2A: return Write10(command, buffer, length);
    case 0x35:  // SYNCHRONIZE CACHE: the pending blocks and the medium file went out above
      FinishSao();
      return 0;
    case 0x43: {          // READ TOC/PMA/ATIP
      uint8_t format = command.cdb[2] & 0x0F;
      // Drives of the ATAPI era still take the format in the top bits of byte 9.
      if (format == 0 && (command.cdb[9] >> 6) != 0) format = command.cdb[9] >> 6;
      const bool msf = (command.cdb[1] & 0x02) != 0;
      return Give(TocReply(Seen(), format, msf, command.cdb[6]), Cdb16(command, 7), buffer, length);
    }
    case 0x46:  // GET CONFIGURATION
      if ((command.cdb[1] & 3) == 3) throw sense::kInvalidField;
      return Give(ConfigurationReply(Seen(), command.cdb[1] & 3, Cdb16(command, 2)), Cdb16(command, 7), buffer, length);
    case 0x4A:  // GET EVENT STATUS NOTIFICATION
      if ((command.cdb[1] & 0x01) == 0) throw sense::kInvalidField;
      return Give(EventStatusReply(Seen(), command.cdb[4]), Cdb16(command, 7), buffer, length);
    case 0x51:  // READ DISC INFORMATION
      if ((command.cdb[1] & 7) != 0) throw sense::kInvalidField;
      return Give(DiscInformationReply(Seen()), Cdb16(command, 7), buffer, length);
    case 0x52:  // READ TRACK INFORMATION
      return Give(TrackInformationReply(Seen(), command.cdb[1] & 3, Cdb32(command, 2)), Cdb16(command, 7), buffer, length);
    case 0x55: {  // MODE SELECT(10)
      if (command.cdb[1] & 0x01) throw sense::kInvalidField;
      const uint32_t listLength = Cdb16(command, 7);
      if (listLength > length) throw sense::kInvalidField;
      const WriteParameters page = ParseModeSelect(Seen(), buffer, listLength);
      if (page.testWrite) {
        // The page goes no further than the drive's memory: the medium file never changes
        // during a test write, and a drive opened later writes for real until told otherwise.
        if (simulation)
          simulation->write = page;
        else
          simulation = Simulation{page, medium.tracks, medium.closedSessions, medium.status};
        return listLength;
      }
      simulation.reset();
      medium.write = page;
      Save();
      return listLength;
    }
    case 0x5A:  // MODE SENSE(10)
      return Give(ModeSenseReply(Seen(), command.cdb[2] & 0x3F, command.cdb[2] >> 6), Cdb16(command, 7), buffer, length);
    case 0x5B: Close(command); return 0;
    case 0x5D: SendCueSheet(command, buffer, length); return 0;
    case 0xA1: Blank(command); return 0;
    case 0xAD:  // READ DVD STRUCTURE
      if (command.cdb[6] != 0) throw sense::kInvalidField;
      return Give(DvdStructureReply(Seen(), command.cdb[7]), Cdb16(command, 8), buffer, length);
    case 0xBB: {  // SET CD SPEED
      const uint16_t read = Cdb16(command, 2), write = Cdb16(command, 4);
      medium.readSpeed = read == 0xFFFF ? 0 : read;
      medium.writeSpeed = write == 0xFFFF ? 0 : SnapWriteSpeed(medium, write);
      Save();
      return 0;
    }
    case 0xBD: return Give(MechanismStatusReply(Seen()), Cdb16(command, 8), buffer, length);
    case 0xBE: return ReadCd(command, buffer, length);
    default: throw sense::kInvalidOpcode;
  }
}

ScsiOutcome EmulatedDrive::State::Run(const ScsiCommand& command) {
  ScsiOutcome outcome;
  const std::optional<FileSignature> now = SignatureOf(path);
  if (!now) {
    outcome.systemError = errno != 0 ? errno : ENOENT;
    return outcome;
  }
  if (!(*now == signature)) {
    try {
      Reload();
    } catch (const std::system_error& error) {
      outcome.systemError = error.code().value();
      return outcome;
    } catch (const std::exception&) {
      outcome.systemError = EIO;
      return outcome;
    }
  }
  if (medium.faults.delayMs != 0) {
    const uint64_t limit = uint64_t{command.timeoutSeconds} * 1000;
    if (limit != 0 && medium.faults.delayMs >= limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(limit));
      outcome.systemError = ETIMEDOUT;
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(medium.faults.delayMs));
  }

  outcome.delivered = true;
  uint8_t* buffer = command.buffer;
  const uint32_t length = buffer == nullptr ? 0 : command.transferLength;
  std::optional<CheckCondition> failed;
  try {
    // Only a run of writes leaves the open track's length to the memory of this drive.
    if (command.cdb[0] != 0x2A) SaveWrittenBlocks();
    if (std::exchange(pendingLost, false)) throw RecordingFailure(pendingLostError);
    outcome.transferred = Dispatch(command, buffer, length);
    // A save during the command put pending blocks out, and they did not all go.
    if (std::exchange(pendingLost, false)) throw RecordingFailure(pendingLostError);
  } catch (const PartialFailure& partial) {
    failed = partial.condition;
    outcome.transferred = partial.transferred;
  } catch (const CheckCondition& condition) {
    failed = condition;
  } catch (const std::system_error& error) {
    // The medium file or a data file could not be written.
    failed = RecordingFailure(error.code().value());
  } catch (const std::exception&) {
    failed = kInternalFailure;
  }
  if (!failed) {
    if (command.cdb[0] != 0x03) pendingSense.reset();
    return outcome;
  }
  pendingSense = failed;
  outcome.status = 2;
  uint8_t sense[kFixedSenseBytes] = {};
  sense[0] = 0x70;
  if (failed->information) {
    sense[0] |= 0x80;
    WriteBigEndian32(sense + 3, *failed->information);
  }
  sense[2] = failed->key;
  sense[7] = 10;
  sense[12] = failed->asc;
  sense[13] = failed->ascq;
  const std::size_t given = std::min<std::size_t>({kFixedSenseBytes, command.senseLength, outcome.sense.size()});
  std::memcpy(outcome.sense.data(), sense, given);
  return outcome;
}

EmulatedDrive::EmulatedDrive() : state_(std::make_unique<State>()) {}
EmulatedDrive::~EmulatedDrive() = default;

std::unique_ptr<EmulatedDrive> EmulatedDrive::Open(const std::string& mediumFile) {
  std::unique_ptr<EmulatedDrive> drive(new EmulatedDrive());
  drive->state_->path = mediumFile;
  drive->state_->Load();
  return drive;
}

ScsiOutcome EmulatedDrive::Execute(const ScsiCommand& command) { return state_->Run(command); }

}  // namespace voluminar
