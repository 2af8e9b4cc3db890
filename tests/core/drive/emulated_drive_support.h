/*
 * Builds SCSI commands, sends them to a ScsiDevice and hands back the outcome together with the
 * buffer. Two functions do the sending: Ask lends the drive a prefilled buffer to write into, Tell
 * gives it bytes to take; the command helpers lay out a CDB and go through one of the two. Nothing
 * is remembered here between calls, so write parameters, locks and tray state live in the drive. A
 * refused command is no test failure by itself: the caller judges the answer.
 */
#pragma once
// Sending commands to an emulated drive in tests: a CDB in, the outcome and the bytes out.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/drive/byte_order.h"
#include "core/drive/emulated_drive.h"
#include "core/drive/medium_file.h"

namespace voluminar::test {

// data keeps the full requested size even when the drive gave less; outcome.transferred says how
// much of it is the drive's.
struct DriveAnswer {
  ScsiOutcome outcome;
  std::vector<uint8_t> data;  // the buffer after the command, transferLength bytes

  bool Good() const { return outcome.delivered && outcome.status == 0; }
  // "5/24/00" for a check condition, "good" otherwise.
  std::string Sense() const {
    // Delivery is checked before the sense is read, because a command that did not arrive has no
    // sense to show.
    if (Good()) return "good";
    if (!outcome.delivered) return "not delivered";
    char text[16];
    std::snprintf(text, sizeof text, "%X/%02X/%02X", outcome.SenseKey(), outcome.Asc(), outcome.Ascq());
    return text;
  }
  uint16_t Be16(std::size_t at) const { return ReadBigEndian16(data.data() + at); }
  uint32_t Be32(std::size_t at) const { return ReadBigEndian32(data.data() + at); }
};

// Data from the drive into a buffer of `length` bytes filled with 0xEE first, so bytes the
// drive did not give stand out.
inline DriveAnswer Ask(ScsiDevice& drive, std::initializer_list<uint8_t> cdb, uint32_t length = 0) {
  DriveAnswer answer;
  answer.data.assign(length, 0xEE);
  ScsiCommand command;
  std::size_t i = 0;
  for (uint8_t byte : cdb) command.cdb[i++] = byte;
  command.cdbLength = static_cast<uint8_t>(i);
  // A command without data passes a null buffer and length 0, whatever data() of an empty vector
  // returns.
  command.buffer = length != 0 ? answer.data.data() : nullptr;
  command.transferLength = length;
  answer.outcome = drive.Execute(command);
  return answer;
}

// Data to the drive.
inline DriveAnswer Tell(ScsiDevice& drive, std::initializer_list<uint8_t> cdb, std::vector<uint8_t> data) {
  DriveAnswer answer;
  ScsiCommand command;
  std::size_t i = 0;
  for (uint8_t byte : cdb) command.cdb[i++] = byte;
  command.cdbLength = static_cast<uint8_t>(i);
  command.direction = DataDirection::ToDrive;
  command.buffer = data.empty() ? nullptr : data.data();
  command.transferLength = static_cast<uint32_t>(data.size());
  answer.outcome = drive.Execute(command);
  // The data moves into the answer after Execute, since command.buffer points into it until then.
  answer.data = std::move(data);
  return answer;
}

// The cast keeps the low 8 bits: B(0x12345678, 16) is 0x34. Calls with falling shifts give the
// big-endian order a CDB needs.
inline uint8_t B(uint32_t value, int shift) { return static_cast<uint8_t>(value >> shift); }

// The commands as the program builds them.
inline DriveAnswer Read10(ScsiDevice& d, uint32_t lba, uint16_t count) {
  return Ask(d, {0x28, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, B(count, 8), B(count, 0), 0},
             uint32_t{count} * 2048);
}
inline DriveAnswer ReadCd(ScsiDevice& d, uint32_t lba, uint32_t count, uint8_t flags, uint32_t blockSize,
                          uint8_t expected = 0) {
  // The expected sector type sits in bits 2 to 4 of byte 1, so 1 becomes 0x04. blockSize must fit
  // the fields that flags selects, for instance 2352 for 0xF8 and 2048 for 0x10 on a Mode 1 track,
  // or the buffer has the wrong size.
  return Ask(d, {0xBE, static_cast<uint8_t>(expected << 2), B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), B(count, 16),
                 B(count, 8), B(count, 0), flags, 0, 0},
             count * blockSize);
}
inline DriveAnswer Write10(ScsiDevice& d, uint32_t lba, uint16_t count, std::vector<uint8_t> data) {
  return Tell(d, {0x2A, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, B(count, 8), B(count, 0), 0}, std::move(data));
}
inline DriveAnswer TestUnitReady(ScsiDevice& d) { return Ask(d, {0x00, 0, 0, 0, 0, 0}); }
inline DriveAnswer ReadToc(ScsiDevice& d, uint8_t format, bool msf, uint16_t length = 804) {
  return Ask(d, {0x43, static_cast<uint8_t>(msf ? 2 : 0), format, 0, 0, 0, 0, B(length, 8), B(length, 0), 0}, length);
}
inline DriveAnswer DiscInformation(ScsiDevice& d) { return Ask(d, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34); }
inline DriveAnswer TrackInformation(ScsiDevice& d, uint32_t track) {
  return Ask(d, {0x52, 1, B(track, 24), B(track, 16), B(track, 8), B(track, 0), 0, 0, 38, 0}, 38);
}
inline DriveAnswer Profile(ScsiDevice& d) { return Ask(d, {0x46, 2, 0, 0, 0, 0, 0, 0, 114, 0}, 114); }
inline DriveAnswer Capacity(ScsiDevice& d) { return Ask(d, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8); }
// 0x08 turns block descriptors off, so the page begins at byte 8, right after the header; callers
// count on that. 0x01B8 is the 440 bytes of the buffer.
inline DriveAnswer ModeSense2A(ScsiDevice& d) { return Ask(d, {0x5A, 0x08, 0x2A, 0, 0, 0, 0, 0x01, 0xB8, 0}, 440); }
inline DriveAnswer DvdStructure(ScsiDevice& d, uint16_t length = 21) {
  return Ask(d, {0xAD, 0, 0, 0, 0, 0, 0, 0, B(length, 8), B(length, 0), 0, 0}, length);
}
inline DriveAnswer StartStop(ScsiDevice& d, bool load) {
  // Bit 1 moves the tray and bit 0 starts the disc: 3 loads, 2 ejects.
  return Ask(d, {0x1B, 0, 0, 0, static_cast<uint8_t>(load ? 3 : 2), 0});
}
inline DriveAnswer Lock(ScsiDevice& d, bool lock) { return Ask(d, {0x1E, 0, 0, 0, static_cast<uint8_t>(lock), 0}); }
inline DriveAnswer CloseTrackOrSession(ScsiDevice& d, bool session, uint16_t track) {
  return Ask(d, {0x5B, 1, static_cast<uint8_t>(session ? 2 : 1), 0, B(track, 8), B(track, 0), 0, 0, 0, 0});
}
inline DriveAnswer BlankDisc(ScsiDevice& d) { return Ask(d, {0xA1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }
inline DriveAnswer SetSpeed(ScsiDevice& d, uint16_t writeKbs) {
  return Ask(d, {0xBB, 0, 0xFF, 0xFF, B(writeKbs, 8), B(writeKbs, 0), 0, 0, 0, 0, 0, 0});
}

// MODE SELECT(10) of page 5 as the burn engine fills it.
inline DriveAnswer SetWriteParameters(ScsiDevice& d, uint8_t blockType, uint8_t trackMode, bool testWrite,
                                      bool lastSession) {
  // 60 bytes are an 8-byte header and a 52-byte page: 2 bytes of page header and the 0x32 that
  // follow.
  std::vector<uint8_t> list(60, 0);
  list[1] = 0x3A;
  list[8] = 0x05;
  list[9] = 0x32;
  list[10] = static_cast<uint8_t>(0x40 | (testWrite ? 0x10 : 0) | 1);
  // The top two bits allow a further session. Track mode 4 gives 0x24 for a last session and 0xE4
  // otherwise.
  list[11] = static_cast<uint8_t>((lastSession ? 0 : 0xC0) | 0x20 | trackMode);
  list[12] = blockType;
  list[58] = 0x08;
  return Tell(d, {0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, list);
}

}  // namespace voluminar::test
