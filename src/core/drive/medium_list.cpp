/*
 * Splits a list in one pass by cutting entries off the front of the view, trimming spaces and tabs
 * from each and keeping the rest in list order.
 */
#include "core/drive/medium_list.h"

#include <algorithm>

namespace voluminar {

std::vector<std::string> SplitMediumList(std::string_view list, char separator) {
  std::vector<std::string> media;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(separator), list.size());
    std::string_view entry = list.substr(0, end);
    // With no separator left, end is the size and the view empties; skipping one more would run
    // past its end.
    list.remove_prefix(end < list.size() ? end + 1 : end);
    const std::size_t first = entry.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    entry = entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
    media.emplace_back(entry);
  }
  return media;
}

}  // namespace voluminar
