#include "core/model/name_fitting.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "core/model/names.h"

namespace voluminar {
namespace {

constexpr uint32_t kLastNumber = 0xFFFF;  // the counter is 16-bit

std::size_t DecimalDigits(uint32_t n) {
  std::size_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

std::string RemoveSpaces(std::string_view text) {
  std::string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return c != ' '; });
  return out;
}

// The numbered names of one digit count: stem + "~N" + extension for N in [first, last].
struct NumberRange {
  uint32_t first;
  uint32_t last;
  std::string stem;
  std::string extension;

  std::string Candidate(uint32_t n) const { return stem + '~' + std::to_string(n) + extension; }
  // The candidates depend on nothing else, so the key is shared by every base cut to this stem.
  std::string Key() const {
    std::string key = stem;
    key += '\0';
    key += extension;
    key += '\0';
    key += static_cast<char>('0' + DecimalDigits(first));
    return AsciiUpper(key);
  }
};

// The base is cut to make room for "~N"; when the limit cannot hold even that, the extension
// gives way so the whole still stays within limit + the extension's length.
NumberRange RangeOf(uint32_t first, const std::string& base, const std::string& extension,
                    std::size_t limit, const NameMeasure& measure) {
  const std::size_t digits = DecimalDigits(first);
  const uint32_t last = std::min(first * 10 - 1, kLastNumber);
  if (limit >= 1 + digits) return {first, last, measure.Cut(base, limit - 1 - digits), extension};
  const std::size_t total = limit + measure.Length(extension);
  const std::size_t room = total > 1 + digits ? total - 1 - digits : 0;
  return {first, last, std::string(), measure.Cut(extension, room)};
}

// Fits a name that is over `total`: an extension longer than the whole is cut first.
std::string FitToTotal(const SplitName& split, SiblingNames& list, std::size_t total,
                       const NameMeasure& measure) {
  const std::string extension = measure.Cut(split.extension, total);
  return MakeUnique(split.base, extension, list, total - measure.Length(extension), measure);
}

// taken: an earlier sibling holds the name already, so it is numbered even within the limits.
// Each returns whether the name was over the limits (and so was shortened).
bool FitIsoLevel1(SiblingNames& list, std::size_t i, const NameMeasure& measure, bool taken) {
  const SplitName split = SplitBaseExtension(TrimSpaces(list[i]));
  const bool over = measure.Length(split.extension) > kIsoLevel1Extension || measure.Length(split.base) > kIsoLevel1Base;
  if (!taken && !over) return false;
  const std::string extension = measure.Cut(RemoveSpaces(split.extension), kIsoLevel1Extension);
  list.Replace(i, MakeUnique(split.base, extension, list, kIsoLevel1Base, measure));
  return over;
}

bool FitIsoLevel2(SiblingNames& list, std::size_t i, const NameMeasure& measure, bool taken) {
  const std::string trimmed = TrimSpaces(list[i]);
  const bool over = measure.Length(trimmed) > kIsoLevel2Length;
  if (!taken && !over) return false;
  list.Replace(i, FitToTotal(SplitBaseExtension(trimmed), list, kIsoLevel2Length, measure));
  return over;
}

bool FitJoliet(const TextCodec& codec, SiblingNames& list, std::size_t i, std::size_t total,
               const NameMeasure& measure, bool taken) {
  const std::string& name = list[i];
  const bool over = measure.Length(name) > total;
  if (!taken && !over) return false;
  SplitName split = SplitBaseExtension(name);
  // Trailing spaces leave the base reaching into the extension; it must still end on a
  // character boundary.
  if (name.back() == ' ') split.base.resize(codec.CutBytes(name, split.base.size()));
  list.Replace(i, FitToTotal(split, list, total, measure));
  return over;
}

// A version suffix (";1") is no part of the name being fitted: it is taken off before and put
// back on the fitted name, so "MAKEFILE.AM;1" is an 8.3 name, and "FILE.TXT;1" and "FILE.TXT"
// are the same name to every reader.
std::vector<std::string> TakeOffVersions(std::vector<std::string>& list) {
  std::vector<std::string> versions(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::size_t start = VersionSuffixStart(list[i]);
    versions[i] = list[i].substr(start);
    list[i].resize(start);
  }
  return versions;
}

void PutBackVersions(std::vector<std::string>& list, const std::vector<std::string>& versions) {
  for (std::size_t i = 0; i < list.size(); ++i) list[i] += versions[i];
}

// The names of the entries fitted so far, as readers tell them apart: ISO names in any letter
// case and with or without the separator dot of a name without extension ("README." is shown
// as "README"), Joliet names exactly.
class EarlierNames {
 public:
  explicit EarlierNames(bool isoNames) : isoNames_(isoNames) {}
  // A name that reads as no text is never written under another, so it collides with none.
  bool Holds(const std::string& name) const { return !name.empty() && names_.contains(Key(name)); }
  void Add(const std::string& name) { names_.insert(Key(name)); }

 private:
  std::string Key(const std::string& name) const {
    if (!isoNames_) return name;
    std::string key = AsciiUpper(name);
    if (key.size() >= 2 && key.back() == '.' && key[key.size() - 2] != '.') key.pop_back();
    return key;
  }
  bool isoNames_;
  std::unordered_set<std::string> names_;
};

}  // namespace

std::size_t NameMeasure::Length(std::string_view text) const {
  return unit_ == Unit::Bytes ? text.size() : codec_.Utf16Length(text);
}

std::string NameMeasure::Cut(std::string_view text, std::size_t maxLength) const {
  const std::size_t bytes = unit_ == Unit::Bytes ? codec_.CutBytes(text, maxLength) : codec_.CutUnits(text, maxLength);
  return std::string(text.substr(0, bytes));
}

SiblingNames::SiblingNames(std::vector<std::string> names) : names_(std::move(names)) {
  counts_.reserve(names_.size());
  for (const std::string& name : names_) ++counts_[AsciiUpper(name)];
}

bool SiblingNames::Contains(std::string_view name) const { return counts_.contains(AsciiUpper(name)); }

void SiblingNames::Replace(std::size_t i, std::string name) {
  const auto old = counts_.find(AsciiUpper(names_[i]));
  if (old != counts_.end() && --old->second == 0) counts_.erase(old);
  ++counts_[AsciiUpper(name)];
  names_[i] = std::move(name);
}

std::string TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

SplitName SplitBaseExtension(std::string_view name) {
  const std::size_t period = name.rfind('.');
  if (period == std::string_view::npos) return {std::string(name), std::string()};
  std::string extension = TrimSpaces(name.substr(period));
  return {std::string(name.substr(0, name.size() - extension.size())), std::move(extension)};
}

std::string MakeUnique(std::string base, const std::string& extension, SiblingNames& list,
                       std::size_t limit, const NameMeasure& measure) {
  if (measure.Length(base) <= limit) {
    std::string whole = base + extension;
    if (!list.Contains(whole)) return whole;
  }
  // Numbering resumes where it stopped for the same stem: with many similar siblings, starting
  // again at 1 for each would make fitting a folder quadratic.
  for (uint32_t first = 1; first <= kLastNumber; first *= 10) {
    const NumberRange range = RangeOf(first, base, extension, limit, measure);
    uint32_t& next = list.NextNumber(range.Key());
    for (uint32_t n = std::max(next, range.first); n <= range.last; ++n) {
      std::string candidate = range.Candidate(n);
      if (!list.Contains(candidate)) {
        next = n;  // not n + 1: the caller may not take it
        return candidate;
      }
    }
    next = range.last + 1;
  }
  // Every number is taken; the last candidate is as near to unique as the counter allows.
  return RangeOf(kLastNumber, base, extension, limit, measure).Candidate(kLastNumber);
}

std::size_t FitIsoNames(const TextCodec& codec, std::vector<std::string>& list, uint8_t level) {
  if (level != kIsoLevel1 && level != kIsoLevel2) return 0;
  const NameMeasure measure(codec, NameMeasure::Unit::Bytes);
  const std::vector<std::string> versions = TakeOffVersions(list);
  SiblingNames names(std::move(list));
  // ISO names are upper case: "a.txt" and "A.TXT" from disk are the same one.
  EarlierNames earlier(/*isoNames=*/true);
  std::size_t shortened = 0;
  for (std::size_t i = 0; i < names.Size(); ++i) {
    const bool taken = earlier.Holds(names[i]);
    const bool over = level == kIsoLevel1 ? FitIsoLevel1(names, i, measure, taken) : FitIsoLevel2(names, i, measure, taken);
    shortened += over ? 1 : 0;
    earlier.Add(names[i]);
  }
  list = names.Take();
  PutBackVersions(list, versions);
  return shortened;
}

std::size_t FitJolietNames(const TextCodec& codec, std::vector<std::string>& list, uint8_t level) {
  if (level != kJolietStandard && level != kJolietExtended) return 0;
  const std::size_t total = level == kJolietStandard ? kJolietStandardLength : kJolietExtendedLength;
  const NameMeasure measure(codec, NameMeasure::Unit::Utf16Units);
  const std::vector<std::string> versions = TakeOffVersions(list);
  SiblingNames names(std::move(list));
  // Joliet keeps letter case, so "a.txt" and "A.TXT" both stay; only equal names collide.
  EarlierNames earlier(/*isoNames=*/false);
  std::size_t shortened = 0;
  for (std::size_t i = 0; i < names.Size(); ++i) {
    shortened += FitJoliet(codec, names, i, total, measure, earlier.Holds(names[i])) ? 1 : 0;
    earlier.Add(names[i]);
  }
  list = names.Take();
  PutBackVersions(list, versions);
  return shortened;
}

}  // namespace voluminar
