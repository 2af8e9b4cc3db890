/*
 * Turns a ScsiOutcome into words and into a decision about waiting. Both public functions on
 * outcomes go through the same order: first whether the request was delivered, then whether usable
 * sense came back, and only then the key, code and qualifier. That order matters, because the
 * sense bytes of an undelivered request are just zeros and would read as "no sense".
 */
#include "core/drive/sense_text.h"

#include <cerrno>
#include <cstdio>

#include "core/drive/drive_messages.h"

namespace voluminar {
namespace {

constexpr uint8_t kNotReady = 0x2;
constexpr uint8_t kUnitAttention = 0x6;
constexpr uint8_t kAbortedCommand = 0xB;
// 0xFF serves as a wildcard in the table, so no entry can stand for that one qualifier alone.
constexpr uint8_t kAnyQualifier = 0xFF;

// The search stops at the first match, so entries with an exact qualifier must stand before the
// wildcard of the same code. With 04/08 the text is "the drive is busy writing"; 04/05 has no
// entry of its own and falls to "the drive is not ready".
struct KnownSense {
  uint8_t asc;
  uint8_t ascq;  // kAnyQualifier: every qualifier
  const char* meaning;
};

// The codes recorders give when a disc cannot be written, read or erased; first match wins.
constexpr KnownSense kKnownSenses[] = {
    {0x04, 0x01, "the drive is becoming ready"},
    {0x04, 0x03, "the drive needs a person's help"},
    {0x04, 0x04, "the drive is formatting the disc"},
    {0x04, 0x07, "the drive is busy with an operation"},
    {0x04, 0x08, "the drive is busy writing"},
    {0x04, kAnyQualifier, "the drive is not ready"},
    {0x0C, kAnyQualifier, "write error"},
    {0x11, kAnyQualifier, "unrecovered read error"},
    {0x20, 0x00, "the drive does not know the command"},
    {0x21, 0x00, "block address out of range"},
    {0x21, 0x02, "not the address the disc can be written at"},
    {0x24, 0x00, "the drive refused a field of the command"},
    {0x26, kAnyQualifier, "the drive refused a parameter"},
    {0x27, kAnyQualifier, "the disc is write protected"},
    {0x28, kAnyQualifier, "the disc may have changed"},
    {0x29, kAnyQualifier, "the drive was reset"},
    {0x2C, kAnyQualifier, "command out of sequence"},
    {0x30, 0x02, "the disc cannot be read in this drive"},
    {0x30, 0x05, "the disc cannot be written"},
    {0x30, kAnyQualifier, "incompatible disc"},
    {0x3A, kAnyQualifier, "no disc in the drive"},
    {0x44, kAnyQualifier, "internal drive failure"},
    {0x53, 0x02, "removal of the disc is prevented"},
    {0x64, kAnyQualifier, "illegal mode for this track"},
    {0x72, kAnyQualifier, "the session could not be closed"},
    {0x73, kAnyQualifier, "the disc's calibration or program memory area failed"},
};

// Indexed by the sense key, so the order is fixed and all 16 places must be filled.
constexpr const char* kKeyNames[16] = {
    "no sense",      "recovered error", "not ready",       "medium error",   "hardware error", "illegal request",
    "unit attention", "data protect",   "blank check",     "vendor specific", "copy aborted",  "aborted command",
    "reserved",      "volume overflow", "miscompare",      "completed",
};

// The mask drops the top bit, which is a separate flag beside the response code: 0xF0 counts as
// 0x70. A zeroed buffer gives false.
bool HasSense(const ScsiOutcome& outcome) { return (outcome.sense[0] & 0x7F) >= 0x70; }

}  // namespace

std::string SenseMeaning(uint8_t key, uint8_t asc, uint8_t ascq) {
  for (const KnownSense& known : kKnownSenses)
    if (known.asc == asc && (known.ascq == kAnyQualifier || known.ascq == ascq)) return known.meaning;
  return kKeyNames[key & 0x0F];
}

std::string FailureCause(const ScsiOutcome& outcome) {
  // An undelivered request without an error number still gets a text, that of EIO.
  if (!outcome.delivered) return SystemErrorText(outcome.systemError != 0 ? outcome.systemError : EIO);
  if (!HasSense(outcome)) {
    // Without sense the status decides: 0 is success and gives an empty string, 0x08 gives "SCSI
    // status 0x08".
    if (outcome.status == 0) return {};
    char status[40];
    std::snprintf(status, sizeof status, "SCSI status 0x%02X", static_cast<unsigned>(outcome.status));
    return status;
  }
  char codes[24];
  std::snprintf(codes, sizeof codes, " (sense %X/%02X/%02X)", static_cast<unsigned>(outcome.SenseKey()),
                static_cast<unsigned>(outcome.Asc()), static_cast<unsigned>(outcome.Ascq()));
  return SenseMeaning(outcome.SenseKey(), outcome.Asc(), outcome.Ascq()) + codes;
}

// Ask this only after a failure: a command that went well has no sense and gives true as well.
bool WaitMayCure(const ScsiOutcome& outcome) {
  if (!outcome.delivered) {
    const int error = outcome.systemError;
    return error == ETIMEDOUT || error == EBUSY || error == EAGAIN || error == EINTR;
  }
  // A bad status without sense (busy, a full task set, sense that did not come back) says
  // nothing final.
  if (!HasSense(outcome)) return true;
  switch (outcome.SenseKey()) {
    case 0x0:
    case 0x1:
    case kUnitAttention:
    case kAbortedCommand:
      return true;
    case kNotReady:
      // Not ready is normally temporary, but a missing disc (3A), an incompatible one (30) and a
      // drive that needs a person's help (04/03) do not change by waiting.
      if (outcome.Asc() == 0x3A || outcome.Asc() == 0x30) return false;
      return !(outcome.Asc() == 0x04 && outcome.Ascq() == 0x03);
    default:
      return false;
  }
}

}  // namespace voluminar
