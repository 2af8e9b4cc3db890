#include "core/drive/disc_cd_text.h"

#include <algorithm>
#include <vector>

#include "core/drive/byte_order.h"

namespace voluminar {

CdTextContent ReadDiscCdText(MmcContext& ctx, const TDeviceEntry& entry) {
  std::vector<uint8_t> reply(kCdTextTocLength);
  const bool called = ReadTOC(ctx, entry, reply, 5);
  if (!called || !ctx.last.delivered || ctx.last.status != 0 || ctx.last.sense[0] != 0) return {};
  // The reply states its length; never read past it nor past what arrived.
  const std::size_t stated = std::min<std::size_t>(2u + ReadBigEndian16(reply.data()), reply.size());
  if (stated <= 4) return {};
  return ParseCdTextPacks(std::span<const uint8_t>(reply.data() + 4, stated - 4));
}

}  // namespace voluminar
