#pragma once
// Fitting one folder's names to the chosen length limits, unique within the folder: a name is
// numbered when it is over the limits or an earlier sibling has it (an ISO name in any letter
// case, a Joliet name exactly). Version suffixes (";1") are left out of the fitting and kept.
//
// The list holds, while it is fitted, the names already fitted (entries before the one being
// fitted) and the names as they came (entries after it), so a new name never equals a name
// that another child has or will keep. Lookups ignore letter case.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/platform/text_codec.h"

namespace voluminar {

enum IsoNameLevel : uint8_t { kIsoLevel1 = 0, kIsoLevel2 = 1 };
enum JolietNameLevel : uint8_t { kJolietStandard = 0, kJolietExtended = 1 };

constexpr std::size_t kIsoLevel1Base = 8;
constexpr std::size_t kIsoLevel1Extension = 4;  // period included
constexpr std::size_t kIsoLevel2Length = 31;
constexpr std::size_t kJolietStandardLength = 64;
constexpr std::size_t kJolietExtendedLength = 110;

// How a limit counts a name: ISO names in bytes, Joliet names in UTF-16 units.
// Cuts never end inside a character.
class NameMeasure {
 public:
  enum class Unit { Bytes, Utf16Units };
  NameMeasure(const TextCodec& codec, Unit unit) : codec_(codec), unit_(unit) {}
  std::size_t Length(std::string_view text) const;
  std::string Cut(std::string_view text, std::size_t maxLength) const;

 private:
  const TextCodec& codec_;
  Unit unit_;
};

// One folder's list of names with a case-blind index, so fitting stays O(n log n).
class SiblingNames {
 public:
  explicit SiblingNames(std::vector<std::string> names);
  std::size_t Size() const { return names_.size(); }
  const std::string& operator[](std::size_t i) const { return names_[i]; }
  bool Contains(std::string_view name) const;
  void Replace(std::size_t i, std::string name);
  std::vector<std::string> Take() { return std::move(names_); }

  // Where numbering of a stem may resume, keyed by the cut base, the extension (both
  // upper-cased) and the digit count: every lower number of that digit count was taken when
  // last asked, and a taken name never becomes free again (a name within the limits is
  // refitted only when an earlier sibling holds it, which keeps it taken, and a name over them
  // never equals a numbered one).
  uint32_t& NextNumber(const std::string& stemKey) { return nextNumber_[stemKey]; }

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t> counts_;  // by upper-cased name
  std::unordered_map<std::string, uint32_t> nextNumber_;
};

// Names the last fitting had to shorten because they were over the limits, per tree (names
// numbered only because a sibling had them do not count), and the paths of names Joliet and
// UDF hold with stand-ins for bytes that are not UTF-8.
struct ShortenedNameCounts {
  std::size_t iso = 0;
  std::size_t joliet = 0;
  std::vector<std::string> notUtf8;
};

struct SplitName {
  std::string base;
  std::string extension;  // from the last period, spaces trimmed at both ends; may be empty
};
SplitName SplitBaseExtension(std::string_view name);
std::string TrimSpaces(std::string_view text);

// Shortens base to at most limit (measured) and numbers it "~N" until base + extension is
// not in the list. When even "~N" does not fit the limit, the extension gives way instead.
// The list is not changed, except for its numbering hints.
std::string MakeUnique(std::string base, const std::string& extension, SiblingNames& list,
                       std::size_t limit, const NameMeasure& measure);

// Both return how many names were over the limits and had to be shortened.
std::size_t FitIsoNames(const TextCodec& codec, std::vector<std::string>& list, uint8_t level);
std::size_t FitJolietNames(const TextCodec& codec, std::vector<std::string>& list, uint8_t level);

}  // namespace voluminar
