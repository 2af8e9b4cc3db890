#pragma once
// A settings file in the usual INI layout: [section] lines and key=value lines. Sections and
// keys match without regard to letter case, and lines the program does not know are kept.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voluminar::ui {

// A value as an integer: decimal, or hexadecimal after "0x"; nothing when it is neither or
// does not fit in 32 bits.
std::optional<int> ParseIniInteger(std::string_view text);

class TIniFile {
 public:
  // Reads the file; a missing file reads as an empty one. Throws std::system_error when the
  // file exists but cannot be read.
  explicit TIniFile(std::string fileName);

  // The value as written, without blanks around it; nothing when the key is not there.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // Any non-zero integer is true.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  // Writes the lines back, creating the file and its folder when needed. Throws
  // std::system_error on failure.
  void UpdateFile() const;

 private:
  struct Range {
    std::size_t header;  // line of "[section]"
    std::size_t end;     // first line after the section
  };
  std::optional<Range> FindSection(std::string_view section) const;
  std::optional<std::size_t> FindKey(const Range& range, std::string_view key) const;
  void WriteString(std::string_view section, std::string_view key, const std::string& value);

  std::string fileName_;
  std::vector<std::string> lines_;
};

}  // namespace voluminar::ui
