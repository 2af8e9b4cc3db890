#pragma once
// One function per MMC command the program sends. Each builds its CDB, runs it through the
// context's transport and checks the outcome the way its transport asks: through the
// pass-through a command looks at the sense bytes and shows its message (through the context's
// Interaction) when the drive or the system refuses; through ASPI it succeeds exactly when the
// request completed and says nothing.
//
// Replies are never read beyond the bytes the drive moved nor beyond the length the reply
// states in its own header; whatever lies behind that in the caller's buffer is zeroed before
// the caller sees it. Allocation lengths are even: ATAPI drives on some IDE controllers stall
// for half a minute on an odd byte count, so an odd length is asked as the next even one and
// only the bytes asked for are handed back.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "core/drive/device_entry.h"
#include "core/drive/scsi_command.h"
#include "core/drive/scsi_transport.h"

namespace voluminar {

class Interaction;

// Waits that much time; the tests pass one that returns at once.
using PauseFunction = std::function<void(std::chrono::milliseconds)>;
void SleepPause(std::chrono::milliseconds duration);

struct MmcContext {
  ScsiTransport& transport;
  Interaction& interaction;
  PauseFunction pause = SleepPause;
  // What the drive answered to the last command, for callers that need more than yes or no.
  ScsiOutcome last{};
};

// Reply sizes the callers' buffers hold at least.
constexpr std::size_t kMechanismStatusLength = 48;
constexpr std::size_t kDiscInformationLength = 34;
constexpr std::size_t kTrackInformationLength = 38;
constexpr std::size_t kModePage2ALength = 440;
constexpr std::size_t kDvdStructureLength = 21;
constexpr std::size_t kTocLength = 804;      // formats 0, 1 and 2
constexpr std::size_t kAtipLength = 32;      // format 4
constexpr std::size_t kCdTextTocLength = 4 + 256 * 18;  // format 5: the header and a block of packs
constexpr uint32_t kUserDataBlock = 2048;

// Disc-type index (into DiscTypeNames) of a current profile; -1 for a profile not in the table.
int ProfileToDiscTypeIndex(uint16_t profile);

// Frames of a minutes:seconds:frames time written in BCD, counted from 0 (no 150-frame offset).
// A digit above 9 throws std::invalid_argument.
int MsfToFrames(uint8_t minutes, uint8_t seconds, uint8_t frames);

// SET CD SPEED's write speed in kB/s for a speed in x (176.5 kB/s each, rounded); 0 = maximum.
uint16_t WriteSpeedKilobytes(int speed);

// --- Status ---------------------------------------------------------------------------------
// Ready: the drive has a medium and answers. Through the pass-through a drive that is not
// ready is also asked its mechanism status (its answer is not used).
bool TestUnitReady(MmcContext& ctx, const TDeviceEntry& entry);
bool MechanismStatus(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply48);
// Fills Vendor, Product and Revision from the drive's standard INQUIRY data.
bool Inquiry(MmcContext& ctx, TDeviceEntry& entry);
// The 34-byte disc information; its bytes 0-1 (the data length) are turned to host order in
// place. Through the pass-through a drive error shows "ReadDiscInfo error. Code: %d".
bool ReadDiscInformation(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply34);
// The disc-type index of the drive's current profile, or -1.
int GetProfile(MmcContext& ctx, const TDeviceEntry& entry);
// How READ TOC gives the addresses of formats 0 and 1: minutes, seconds and frames with the
// 150-frame offset, or block numbers. The minute byte ends at 255, about 2.3 GB: DVDs need LBA.
enum class TocAddressing : uint8_t { Msf, Lba };
// The TOC: format 0 (tracks), 1 (sessions), 2 (full TOC) in an 804-byte buffer, 4 (ATIP) in a
// 32-byte one, 5 (CD-TEXT) in one of kCdTextTocLength.
bool ReadTOC(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply, uint8_t format,
             TocAddressing addressing = TocAddressing::Msf);
bool ReadTrackInformation(MmcContext& ctx, const TDeviceEntry& entry, uint32_t track,
                          std::span<uint8_t> reply38);
// Physical format information of layer 0 (book type in byte 4), 21 bytes.
bool ReadDvdStructure(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply21);
// Last LBA and block length of the medium, in host order.
bool CDROMCapacity(MmcContext& ctx, const TDeviceEntry& entry, uint32_t& lastLba,
                   uint32_t& blockLength);

// --- Mode pages -----------------------------------------------------------------------------
// Current values of one page, without block descriptors, `length` bytes.
bool ModeSense10(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply,
                 uint16_t length, uint8_t pageCode);
// The capabilities page 0x2A: write capabilities in page byte 3, maximum write speed in page
// bytes 18-19.
bool ModeSense2A(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply440);
// Where a page starts in a MODE SENSE(10) reply (behind the header and any block descriptors),
// or -1 when the reply holds no page `pageCode` of at least `minimumPageLength` bytes.
int ModePageOffset(std::span<const uint8_t> reply, uint8_t pageCode, std::size_t minimumPageLength);
// pageCode only names the page in the message.
bool ModeSelect10(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> parameters,
                  uint16_t length, uint8_t pageCode);

// What a burn chooses for the write parameters page (not to be confused with the emulated
// drive's record of the page, WriteParameters).
struct WriteParameterChoice {
  uint8_t writeType = 0;      // 0 packet, 1 track at once, 2 session at once, 3 raw
  uint8_t dataBlockType = 0;  // 8 = Mode 1, 2048 bytes
  uint8_t trackMode = 0;      // 4 = data, recorded uninterrupted
  uint8_t sessionFormat = 0;  // 0x00 CD-DA / CD-ROM, 0x10 CD-I, 0x20 CD-ROM XA
  bool testWrite = false;
  uint16_t audioPauseLength = 0;
  bool inLastSession = false;  // true: the disc is closed after this session
  // Put by the drive on Mode 2 Form 1 / Form 2 sectors it makes: file, channel, sub-mode,
  // coding. Sub-mode 0x08: data; 0x20 marks Form 2.
  std::array<uint8_t, 4> subHeader{0x00, 0x00, 0x08, 0x00};
};
// Sends the write parameters page (page 5) with MODE SELECT(10).
bool SetWriteParameters(MmcContext& ctx, const TDeviceEntry& entry, const WriteParameterChoice& parameters);
// The 60 parameter bytes SetWriteParameters sends.
std::array<uint8_t, 100> WriteParametersPage(const WriteParameterChoice& parameters);

// --- Control --------------------------------------------------------------------------------
bool Lock_Unlock(MmcContext& ctx, const TDeviceEntry& entry, bool lock);
// load: close the tray; otherwise eject.
bool Load_Unload(MmcContext& ctx, const TDeviceEntry& entry, bool load);
bool SyncCache(MmcContext& ctx, const TDeviceEntry& entry, bool immediate, uint32_t lba,
               uint16_t blockCount);
// Closes a track (closeSession false) or the session, then waits until the drive is ready again.
bool CloseSession(MmcContext& ctx, const TDeviceEntry& entry, bool closeSession, uint16_t track);
// Disc-At-Once: the session's cue sheet (8-byte entries). False when the drive refused it,
// ctx.last saying why; nothing is shown.
bool SendCueSheet(MmcContext& ctx, const TDeviceEntry& entry, std::span<const uint8_t> sheet);
bool BlankDisc(MmcContext& ctx, const TDeviceEntry& entry, uint32_t startAddress, uint8_t blankingType);
// Write speed in x; 0 = the drive's maximum. The read speed is always the maximum.
bool SetSpeed(MmcContext& ctx, const TDeviceEntry& entry, int speed);

// --- Transfers (on the entry's Handle when the caller opened one) ---------------------------
bool ReadCD(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> buffer, uint32_t lba,
            uint32_t blockCount, uint32_t blockSize, uint8_t flags);
bool Write10(MmcContext& ctx, const TDeviceEntry& entry, std::span<const uint8_t> buffer,
             uint32_t lba, uint16_t blockCount, uint32_t blockLength);
bool Read10(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> buffer, uint32_t lba,
            uint16_t blockCount);

}  // namespace voluminar
