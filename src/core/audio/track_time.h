#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace voluminar {

// Sectors of CD audio (75 to a second) as "mm:ss:ff"; minutes go past 99 when they must.
std::string SectorsToMsf(int64_t sectors);

// The longest gap in front of a track that a person may ask for: 10 minutes.
inline constexpr int32_t kMaxGapSectors = 10 * 60 * 75;

// A gap as a person types it, in seconds ("2", "1.5") or as "mm:ss:ff", in sectors (seconds
// rounded to the nearest 1/75); nullopt for anything else or more than kMaxGapSectors.
std::optional<int32_t> ParseGap(const std::string& text);

}  // namespace voluminar
