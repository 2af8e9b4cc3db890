/*
 * Converts between counts of CD sectors and text. Parsing chooses between two forms, clock-like or
 * plain seconds, and holds the sectors from either against one upper limit.
 */
#include "core/audio/track_time.h"

#include <cmath>
#include <cstdio>

namespace voluminar {
namespace {

bool AllDigits(const std::string& text) { return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos; }

std::optional<int32_t> MsfGap(const std::string& text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  const std::string parts[] = {text.substr(0, 2), text.substr(3, 2), text.substr(6, 2)};
  for (const std::string& part : parts)
    if (!AllDigits(part)) return std::nullopt;
  const int minutes = std::stoi(parts[0]);
  const int seconds = std::stoi(parts[1]);
  const int frames = std::stoi(parts[2]);
  if (seconds >= 60 || frames >= 75) return std::nullopt;
  // "01:02:03" gives (60 + 2) * 75 + 3 = 4653.
  return (minutes * 60 + seconds) * 75 + frames;
}

std::optional<int32_t> SecondsGap(const std::string& text) {
  const auto dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  // Both sides of a dot need a digit, so ".5" and "2." are refused. The length limits keep the
  // number below 10000 seconds, at most 750,000 sectors, well inside int32_t.
  if (!AllDigits(whole) || (dot != std::string::npos && !AllDigits(fraction)) || whole.size() > 4 || fraction.size() > 6)
    return std::nullopt;
  const double seconds = std::stod(whole + "." + (fraction.empty() ? "0" : fraction));
  // Halves round away from zero: 1.5 seconds are 112.5 sectors and become 113.
  return static_cast<int32_t>(std::lround(seconds * 75));
}

}  // namespace

std::string SectorsToMsf(int64_t sectors) {
  if (sectors < 0) sectors = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(sectors / 4500),
                static_cast<long long>(sectors / 75 % 60), static_cast<long long>(sectors % 75));
  return text;
}

std::optional<int32_t> ParseGap(const std::string& text) {
  // A colon in a text of another length, as in "1:02:03", leads to SecondsGap, which refuses it as
  // not all digits.
  const std::optional<int32_t> gap = text.find(':') != std::string::npos && text.size() == 8 ? MsfGap(text) : SecondsGap(text);
  if (!gap || *gap > kMaxGapSectors) return std::nullopt;
  return gap;
}

}  // namespace voluminar
