/*
 * Keeps an INI file as its plain list of lines, finds values by scanning them, and writes the same
 * list back. There is no parsed copy of the settings, so comments and unknown keys survive a round
 * trip. A lookup finds the section first and then the key inside its range, taking the first match
 * both times. The integer and boolean methods go through the string ones. Writes change the lines
 * in memory, and the disk sees them when UpdateFile is called.
 */
#include "ui/ini_file.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace voluminar::ui {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  // Text made of blanks alone ends here; substr would throw if given npos as its start.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Folds the ASCII letters and compares other bytes exactly, so the result does not depend on the
// locale.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The name of a "[section]" line; nothing for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the ']' is ignored: "[ Main ] x" names the section "Main".
  return Trim(line.substr(1, close - 1));
}

}  // namespace

std::optional<int> ParseIniInteger(std::string_view text) {
  text = Trim(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  int base = 10;
  // Needs a digit after the prefix: a bare "0x" stays decimal, and parsing then stops at the 'x'
  // and yields nothing.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // from_chars stops at the first character that does not fit, so the end check is what turns down
  // "12abc".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Hexadecimal spells the 32 bits themselves, so 0xFFFFFFFF is -1.
  const uint64_t limit = base == 16 ? std::numeric_limits<uint32_t>::max()
                                    : static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0);
  // 2147483648 is too large here, while -2147483648 passes because the negative limit is one
  // higher.
  if (magnitude > limit) return std::nullopt;
  // Held in 64 bits so that 2147483648 fits until the minus sign is applied.
  const int64_t value = base == 16 ? static_cast<int32_t>(static_cast<uint32_t>(magnitude)) : static_cast<int64_t>(magnitude);
  return static_cast<int>(negative ? -value : value);
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  std::error_code error;
  if (!std::filesystem::exists(fileName_, error)) return;
  std::ifstream in(fileName_, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), fileName_);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(std::move(line));
  }
  // Reaching the end sets the fail bit as well, so bad() is what tells a read error from a normal
  // finish.
  if (in.bad()) throw std::system_error(errno, std::generic_category(), fileName_);
}

// For the lines "[A]", "x=1", "", "[B]" the range of A is header 0, end 3. Keys under a second
// section of the same name are not found.
std::optional<TIniFile::Range> TIniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i]);
    if (!name || !SameText(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !SectionName(lines_[end])) ++end;
    return Range{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> TIniFile::FindKey(const Range& range, std::string_view key) const {
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    const std::string_view line = lines_[i];
    const auto equals = line.find('=');
    if (equals != std::string_view::npos && SameText(Trim(line.substr(0, equals)), key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> TIniFile::ReadString(std::string_view section, std::string_view key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  const auto line = FindKey(*range, key);
  if (!line) return std::nullopt;
  const std::string_view text = lines_[*line];
  // FindKey returns only lines with an '='. The first one splits the line, so "a=b=c" reads as
  // "b=c".
  return std::string(Trim(text.substr(text.find('=') + 1)));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const auto text = ReadString(section, key);
  if (!text) return defaultValue;
  return ParseIniInteger(*text).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, const std::string& value) {
  std::string line = std::string(key) + "=" + value;
  const auto range = FindSection(section);
  if (!range) {
    // Sets a new section apart with one blank line, unless the file is empty or already ends in
    // one.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
    return;
  }
  if (const auto existing = FindKey(*range, key)) {
    lines_[*existing] = std::move(line);
    return;
  }
  // After the section's last line that is not blank, so a blank line before the next
  // section stays where it was.
  std::size_t at = range->end;
  while (at > range->header + 1 && Trim(lines_[at - 1]).empty()) --at;
  // With "[A]", "x=1", "", "[B]" the position moves from 3 back to 2, just below "x=1".
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteInteger(section, key, value ? 1 : 0);
}

void TIniFile::UpdateFile() const {
  const std::filesystem::path folder = std::filesystem::path(fileName_).parent_path();
  std::error_code ignored;  // a folder that cannot be made shows as the file failing to open
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  std::ofstream out(fileName_, std::ios::binary | std::ios::trunc);
  if (!out) throw std::system_error(errno, std::generic_category(), fileName_);
  for (const std::string& line : lines_) out << line << '\n';
  // Pushes buffered text out now, so that a full disk shows in the check below; the destructor
  // would drop the error.
  out.flush();
  if (!out) throw std::system_error(errno, std::generic_category(), fileName_);
}

}  // namespace voluminar::ui
