/*
 * Works out from an ImageCase which paths, sizes and sources a reader should show. ExpectTree
 * takes each entry's ISO or Joliet name, passes it through the reader's NameView and joins the
 * results into paths. The other public functions are such views; those that cut or recode Joliet
 * names use DecodeUtf8 to count characters instead of bytes.
 */
#include "integration/expected_tree.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace voluminar::test {
namespace {

// Code points of UTF-8 text, with the byte offset each starts at.
struct CodePoint {
  char32_t value;
  std::size_t offset;
};

std::vector<CodePoint> DecodeUtf8(const std::string& text) {
  std::vector<CodePoint> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) throw std::invalid_argument("cut UTF-8 in a fixture name");
    // The mask keeps the lead byte's payload. For ö, bytes C3 B6, the length is 2 and the mask
    // 0x1F, which leaves 3; the loop then makes (3 << 6) | 0x36 = 0xF6.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    points.push_back({value, i});
    i += length;
  }
  return points;
}

std::string SourceName(const std::string& source) {
  const auto slash = source.find_last_of('/');
  return slash == std::string::npos ? source : source.substr(slash + 1);
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

std::string AsWritten(const std::string& name) { return name; }

std::string IsoinfoJolietName(const std::string& name) {
  std::string out;
  for (const CodePoint& point : DecodeUtf8(name)) {
    // One ISO 8859-1 byte per character, so the result is not UTF-8: ö comes out as the single
    // byte F6.
    if (point.value <= 0xFF) out += static_cast<char>(point.value);
    else out += point.value > 0xFFFF ? "__" : "_";  // one a UTF-16 unit: a surrogate pair shows as two
  }
  return out;
}

std::string LibarchiveJolietName(const std::string& name) {
  const std::vector<CodePoint> points = DecodeUtf8(name);
  // points[103] is the 104th character, and cutting at its offset never splits one.
  return points.size() <= 103 ? name : name.substr(0, points[103].offset);
}

std::string LibcdioJolietName(const std::string& name) {
  // The cut may fall inside a character: two of three bytes each make 6 bytes, cut to 4, which
  // leaves the first and one byte of the second.
  return name.substr(0, std::min(name.size(), 2 * DecodeUtf8(name).size()));
}

std::string LibcdioIsoName(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

ExpectedTree ExpectTree(const ImageCase& imageCase, NameTree tree, const NameView& view,
                        const std::filesystem::path& sourceFolder) {
  // All names are collected before any path is built, so an entry may come before its folder in
  // the list.
  std::map<std::string, std::string> nameOf;  // by source path
  for (const TreeEntry& entry : imageCase.entries) {
    const std::string& fitted = tree == NameTree::Iso ? entry.iso : entry.joliet;
    const std::string name = SourceName(entry.source);
    nameOf[entry.source] = view(!fitted.empty() ? fitted : tree == NameTree::Iso ? UpperAscii(name) : name);
  }
  ExpectedTree expected;
  for (const TreeEntry& entry : imageCase.entries) {
    std::string path;
    // Walks the prefixes that end at each slash, then the whole path: docs/Read Me.txt gives
    // "docs" and itself. At the end slash is npos, which makes substr return everything.
    for (std::size_t slash = 0; slash != std::string::npos;) {
      slash = entry.source.find('/', slash + 1);
      const std::string prefix = entry.source.substr(0, slash);
      if (!nameOf.contains(prefix)) throw std::invalid_argument("no entry for the folder " + prefix);
      path += "/" + nameOf[prefix];
    }
    // kFolder is a marker in the size field, so a folder is listed with size 0.
    expected[path] = {entry.size == kFolder, entry.size == kFolder ? 0 : entry.size, sourceFolder / entry.source};
  }
  return expected;
}

}  // namespace voluminar::test
