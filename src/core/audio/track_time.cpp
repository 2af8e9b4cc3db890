#include "core/audio/track_time.h"

#include <cstdio>

namespace voluminar {

std::string SectorsToMsf(int64_t sectors) {
  if (sectors < 0) sectors = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(sectors / 4500),
                static_cast<long long>(sectors / 75 % 60), static_cast<long long>(sectors % 75));
  return text;
}

}  // namespace voluminar
