// Mode pages: the capabilities page read when drives are listed, the write parameters page sent
// before a burn.

#include <algorithm>

#include "core/drive/byte_order.h"
#include "core/drive/drive_messages.h"
#include "core/drive/mmc_request.h"

namespace voluminar {

using namespace mmc;

namespace {
constexpr uint8_t kModeSenseMoreLength = 14;  // sense bytes asked by MODE SENSE / MODE SELECT
// The last two bytes of this header give the length of the block descriptors, which ModePageOffset
// skips to find the page.
constexpr std::size_t kModeHeaderLength = 8;
}  // namespace

// The result tells whether the call went through, not whether the page came. ModePageOffset
// answers that: a reply left all zero has page code 0 and gives -1 for a page such as 0x2A.
bool ModeSense10(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply,
                 uint16_t length, uint8_t pageCode) {
  ScsiCommand command = Command(10, {0x5A, 0x08, pageCode}, DataDirection::FromDrive, 5);
  command.senseLength = kModeSenseMoreLength;
  // The CDB has to ask for the same even count that RunForReply transfers, so 255 becomes 256. The
  // cap keeps 0xFFFF from rounding up to 0x10000, which would be cut to 0 in the 16-bit field.
  const uint32_t asked = length + (length & 1u);
  WriteBigEndian16(&command.cdb[7], static_cast<uint16_t>(std::min<uint32_t>(asked, 0xFFFE)));
  const ScsiOutcome& outcome = RunForReply(ctx, entry, command, reply, length, LengthIn16BitHeader);
  return CallSucceeded(ctx, outcome, ModePagePrefix("ModeSense10", pageCode));
}

bool ModeSense2A(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply440) {
  return ModeSense10(ctx, entry, reply440, kModePage2ALength, 0x2A);
}

int ModePageOffset(std::span<const uint8_t> reply, uint8_t pageCode, std::size_t minimumPageLength) {
  if (reply.size() < kModeHeaderLength) return -1;
  // With 8 bytes of block descriptors the page starts at 16, with none at 8. The descriptor length
  // comes from the drive, so the next line checks the offset before reading there.
  const std::size_t offset = kModeHeaderLength + ReadBigEndian16(&reply[6]);
  if (offset + 2 > reply.size() || (reply[offset] & 0x3F) != pageCode) return -1;
  // The length byte does not count the page's first two bytes: 0x32 means 52 in all.
  const std::size_t pageLength = 2u + reply[offset + 1];
  // Both the length the page states and the bytes in the reply must cover the minimum, so a caller
  // may index the page up to minimumPageLength after any result but -1.
  if (pageLength < minimumPageLength || offset + minimumPageLength > reply.size()) return -1;
  return static_cast<int>(offset);
}

bool ModeSelect10(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> parameters,
                  uint16_t length, uint8_t pageCode) {
  // Throws before anything is sent, so a short buffer never reaches the transport.
  RequireBuffer(parameters.size(), length, "ModeSelect10");
  ScsiCommand command = Command(10, {0x55, 0x10}, DataDirection::ToDrive, 5);
  command.senseLength = kModeSenseMoreLength;
  WriteBigEndian16(&command.cdb[7], length);
  command.buffer = length > 0 ? parameters.data() : nullptr;
  command.transferLength = length;
  return CallSucceeded(ctx, Run(ctx, entry, command), ModePagePrefix("ModeSelect10", pageCode));
}

std::array<uint8_t, 100> WriteParametersPage(const WriteParameterChoice& parameters) {
  std::array<uint8_t, 100> buffer{};
  buffer[1] = 0x3A;  // mode data length 58
  uint8_t* page = &buffer[kModeHeaderLength];
  page[0] = 0x05;
  // 50 bytes follow these two, so the page fills buffer bytes 8 to 59 and the header and page make
  // 60.
  page[1] = 0x32;
  // Buffer-underrun protection always on.
  page[2] = static_cast<uint8_t>(0x40 | (parameters.testWrite ? 0x10 : 0x00) |
                                 (parameters.writeType & 0x0F));
  // Multi-session 3 keeps the disc open for a next session; 0 closes it. Bit 5: copy permitted.
  page[3] = static_cast<uint8_t>((parameters.inLastSession ? 0x00 : 0xC0) | 0x20 |
                                 (parameters.trackMode & 0x0F));
  page[4] = static_cast<uint8_t>(parameters.dataBlockType & 0x0F);
  page[8] = parameters.sessionFormat;
  WriteBigEndian16(&page[14], parameters.audioPauseLength);
  // The four bytes land in page bytes 48-51, the last ones of the page; a longer sub-header would
  // fall outside what is sent.
  std::copy(parameters.subHeader.begin(), parameters.subHeader.end(), &page[48]);
  return buffer;
}

bool SetWriteParameters(MmcContext& ctx, const TDeviceEntry& entry, const WriteParameterChoice& parameters) {
  std::array<uint8_t, 100> buffer = WriteParametersPage(parameters);
  // Sends the header and page, 8 + 52 bytes; the 40 zero bytes behind them stay here.
  return ModeSelect10(ctx, entry, buffer, 60, 0x05);
}

}  // namespace voluminar
