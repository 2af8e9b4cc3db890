#pragma once

#include <cstdint>
#include <string>

namespace voluminar {

// Sectors of CD audio (75 to a second) as "mm:ss:ff"; minutes go past 99 when they must.
std::string SectorsToMsf(int64_t sectors);

}  // namespace voluminar
