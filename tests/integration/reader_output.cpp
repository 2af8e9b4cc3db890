/*
 * Turns the text that image readers print, or the folder they extract to, into a map from absolute
 * path to entry, and compares that map with the expected tree. The listing parsers match whole
 * lines against regular expressions and pass over lines that do not fit, so banners and totals
 * need no handling. Differences come back as text, which lets a test expect an empty string and
 * show the full list when it fails.
 */
#include "integration/reader_output.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <vector>

namespace voluminar::test {
namespace {

// Line ends are dropped, including the '\r' of "\r\n", and a final newline adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

// Listings that name a folder in a header line and its entries on the lines below.
ReaderListing ParseFolderListing(const std::string& output, const std::regex& header, const std::regex& entry,
                           int typeGroup, int sizeGroup, int extentGroup, int nameGroup) {
  ReaderListing listing;
  // Stays empty until the first header, so lines above it that look like entries are ignored.
  std::string folder;
  std::smatch match;
  for (const std::string& line : Lines(output)) {
    if (std::regex_match(line, match, header)) {
      folder = match[1].str();
      // The root stays "/" while "/docs" becomes "/docs/", so adding a name gives "/docs/a.txt"
      // and never a double slash.
      if (folder.empty() || folder.back() != '/') folder += '/';
    } else if (std::regex_match(line, match, entry) && !folder.empty()) {
      const std::string name = match[nameGroup].str();
      if (IsDotEntry(name)) continue;
      listing[folder + name] = {match[typeGroup].str() == "d", std::stoll(match[sizeGroup].str()),
                                std::stoll(match[extentGroup].str())};
    }
  }
  return listing;
}

}  // namespace

ReaderListing ParseIsoinfoListing(const std::string& output) {
  // d---------   0    0    0            2048 Dec 15 2026 [     21 02]  NAME
  static const std::regex header(R"(Directory listing of (/.*))");
  // The blank after the last group takes one trailing blank off the name; further ones would stay
  // part of it.
  static const std::regex entry(R"(([d-])\S{9}\s+\d+\s+\d+\s+\d+\s+(\d+) \S+ +\d+ +\d+ \[ *(\d+) [0-9A-Fa-f]{2}\]  (.*) )");
  return ParseFolderListing(output, header, entry, 1, 2, 3, 4);
}

ReaderListing ParseIsoInfoListing(const std::string& output) {
  //   d [LSN     27]      2048 Dec 15 2026 12:52:24  NAME
  static const std::regex header(R"((/.*):)");
  // The block comes before the size here, hence the swapped group numbers 3 and 2 below.
  static const std::regex entry(R"(  ([d-]) \[LSN +(\d+)\] +(\d+) \S+ +\d+ +\d+ [\d:]+  (.*))");
  return ParseFolderListing(output, header, entry, 1, 3, 2, 4);
}

ReaderListing ParseXorrisoListing(const std::string& output) {
  // -r-xr-xr-x    1 0        0               2 Dec 15 12:52 '/PATH'
  static const std::regex entry(R"(([d-])\S{9}\s+\d+\s+\S+\s+\S+\s+(\d+) \S+ +\d+ +\S+ '(.*)')");
  ReaderListing listing;
  std::smatch match;
  for (const std::string& line : Lines(output)) {
    // Lines carry the full path, so no folder has to be tracked. The last group is greedy and runs
    // to the final quote, which keeps quotes inside a name.
    if (!std::regex_match(line, match, entry) || match[3].str() == "/") continue;
    listing[match[3].str()] = {match[1].str() == "d", std::stoll(match[2].str()), -1};
  }
  return listing;
}

ReaderListing ListFolder(const std::filesystem::path& folder) {
  ReaderListing listing;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = "/" + std::filesystem::relative(item.path(), folder).string();
    const bool isFolder = item.is_directory();
    // The size is asked for files only; folder sizes are not compared anyway.
    listing[path] = {isFolder, isFolder ? 0 : static_cast<int64_t>(item.file_size()), -1};
  }
  return listing;
}

std::map<std::string, std::string> ParseLabelledLines(const std::string& output) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : Lines(output)) {
    // Splits at the first colon, so a value such as a time keeps its own colons.
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    const std::string label = Trim(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    // Takes off one blank only; any more belong to the value and would show up in a comparison.
    if (!value.empty() && value.front() == ' ') value.erase(0, 1);
    // The first line with a label wins; later repeats are ignored.
    if (!fields.contains(label)) fields[label] = value;
  }
  return fields;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string CompareListing(const ExpectedTree& expected, const ReaderListing& listed) {
  std::string differences;
  for (const auto& [path, want] : expected) {
    const auto found = listed.find(path);
    if (found == listed.end()) {
      differences += "missing: " + path + "\n";
    } else if (found->second.folder != want.folder) {
      differences += path + (want.folder ? ": a file, not a folder\n" : ": a folder, not a file\n");
    } else if (!want.folder && found->second.size != want.size) {
      // Sizes count for files only, as readers differ on folders: ListFolder gives 0 where isoinfo
      // may show 2048.
      differences += path + ": " + std::to_string(found->second.size) + " bytes instead of " +
                     std::to_string(want.size) + "\n";
    }
  }
  for (const auto& [path, entry] : listed)
    if (!expected.contains(path)) differences += "not expected: " + path + "\n";
  return differences;
}

std::string CompareExtraction(const ExpectedTree& expected, const std::filesystem::path& folder) {
  std::string differences = CompareListing(expected, ListFolder(folder));
  for (const auto& [path, want] : expected) {
    // The leading slash has to go: joining an absolute path would replace folder instead of
    // extending it.
    const std::filesystem::path extracted = folder / path.substr(1);
    // A file that is absent or became a folder has already been reported by CompareListing.
    if (want.folder || !std::filesystem::is_regular_file(extracted)) continue;
    const std::string got = ReadWholeFile(extracted);
    const std::string source = ReadWholeFile(want.source);
    if (got == source) continue;
    // If one content is the start of the other, this ends at the shorter length: "abc" against
    // "abcd" gives 3.
    std::size_t at = 0;
    while (at < got.size() && at < source.size() && got[at] == source[at]) ++at;
    differences += path + ": content differs from the source from byte " + std::to_string(at) + "\n";
  }
  return differences;
}

}  // namespace voluminar::test
