/*
 * Fills a drive's entry from its capabilities page and INQUIRY, passing over drives that write
 * nothing when only writers are wanted.
 */
#include "core/drive/drive_listing.h"

#include <array>

#include "core/drive/byte_order.h"

namespace voluminar {

bool ReadWriteCapabilities(MmcContext& ctx, TDeviceEntry& entry) {
  std::array<uint8_t, kModePage2ALength> page{};
  if (!ModeSense2A(ctx, entry, page)) return false;
  // Bytes 0-19 of the page hold both fields.
  const int offset = ModePageOffset(page, 0x2A, 20);
  if (offset < 0) return false;
  entry.WriteCaps = page[static_cast<std::size_t>(offset) + 3];
  entry.MaxWriteSpeed = ReadBigEndian16(&page[static_cast<std::size_t>(offset) + 18]);
  return true;
}

bool ExamineDrive(MmcContext& ctx, TDeviceEntry& entry, bool writersOnly) {
  // Cleared first because a failed read leaves the entry alone; an unreadable page then counts as
  // no write capability.
  entry.WriteCaps = 0;
  entry.MaxWriteSpeed = 0;
  ReadWriteCapabilities(ctx, entry);
  if (writersOnly && (entry.WriteCaps & kWriterCaps) == 0) return false;
  Inquiry(ctx, entry);
  return true;
}

}  // namespace voluminar
