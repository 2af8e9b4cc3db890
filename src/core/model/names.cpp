/*
 * Converts names between UTF-8 text, Joliet bytes and ISO bytes, and gives a node its pair of
 * names. Joliet bytes are turned into UTF-16 units before anything is compared or cut, and a name
 * read from them ends at its first zero unit. SetNodeNames and OwnName build on these conversions:
 * one fills both names and their lengths, the other picks the name to show.
 */
#include "core/model/names.h"

#include <algorithm>
#include <cstring>

namespace voluminar {
namespace {

// UTF-16 units of a Joliet name up to its first zero unit.
std::u16string_view UpToZero(const std::u16string& units) {
  const std::size_t end = units.find(u'\0');
  // Without a zero unit, end is npos and the whole name is returned. The view points into units,
  // so that string must outlive it.
  return std::u16string_view(units).substr(0, end);
}

bool IsJolietByteCount(std::size_t size) { return size >= 2 && size % 2 == 0; }

// An ISO 9660 file name without extension keeps its separator dot on disc ("README.;1",
// "README."); readers show it as "README", and so does the Joliet name made from it.
std::string WithoutSeparatorDot(std::string name) {
  const std::size_t version = VersionSuffixStart(name);
  // "README.;1" has its suffix at 7 and a dot at 6, so the dot goes. A lone "." and a name ending
  // in two dots stay as they are, since dropping a dot there would change the name itself.
  if (version >= 2 && name[version - 1] == '.' && name[version - 2] != '.') name.erase(version - 1, 1);
  return name;
}

}  // namespace

std::size_t VersionSuffixStart(std::string_view name) {
  const std::size_t semicolon = name.rfind(';');
  // "README.TXT;1" gives 10. "A;", "A;1b" and ";1" count as having no suffix and give their full
  // size.
  if (semicolon == std::string_view::npos || semicolon == 0 || semicolon + 1 == name.size() ||
      name.find_first_not_of("0123456789", semicolon + 1) != std::string_view::npos)
    return name.size();
  return semicolon;
}

bool TextToJolietName(const TextCodec& codec, std::string_view text, TDynaArray& name) {
  if (text.empty()) return false;
  name = Utf16ToBigEndian(codec.ToUtf16(text, kMaxTextToJolietChars));
  return true;
}

bool JolietToIsoName(const TextCodec& codec, const TDynaArray& name, TDynaArray& isoName) {
  if (!IsJolietByteCount(name.size())) return false;
  const std::u16string units = BigEndianToUtf16(name);
  // A name that starts with a zero unit becomes the single byte 0, and IsoToJolietName turns that
  // byte back into two zero bytes.
  if (units.front() == u'\0') {
    isoName.assign(1, '\0');
    return true;
  }
  isoName = AsciiUpper(codec.FromUtf16(UpToZero(units)));
  return true;
}

bool IsoToJolietName(const TextCodec& codec, const TDynaArray& isoName, TDynaArray& name) {
  if (isoName.empty()) return false;
  if (isoName.front() == '\0') {
    name.assign(2, '\0');
    return true;
  }
  name = Utf16ToBigEndian(codec.ToUtf16(WithoutSeparatorDot(isoName), kMaxIsoToJolietChars));
  return true;
}

bool TextToIsoName(std::string_view text, TDynaArray& isoName) {
  isoName.assign(text);
  return true;
}

bool NameToString(const TextCodec& codec, const TDynaArray& name, int mode, std::string& text) {
  if (mode == kNameModeIso) {
    text.assign(name);
  } else if (mode == kNameModeJoliet) {
    // An odd or too short byte count yields empty text but still true, so callers cannot tell it
    // from an empty name by the result.
    if (!IsJolietByteCount(name.size())) {
      text.clear();
      return true;
    }
    const std::u16string units = BigEndianToUtf16(name);
    text = codec.FromUtf16(UpToZero(units));
  }
  return true;
}

bool JolietNameToUpperText(const TextCodec& codec, const TDynaArray& name, std::string& text) {
  std::string plain;
  NameToString(codec, name, kNameModeJoliet, plain);
  text = AsciiUpper(plain);
  return true;
}

void TextToUtf16Be(const TextCodec& codec, std::string_view text, uint8_t* field, std::size_t widthBytes) {
  const std::string bytes = Utf16ToBigEndian(codec.ToUtf16(text, widthBytes / 2));
  std::memcpy(field, bytes.data(), bytes.size());
}

std::string OwnName(const TextCodec& codec, const TDirRec& node) {
  if (node.RockRidge && !node.RockRidge->Name.empty()) return node.RockRidge->Name;
  std::string text;
  NameToString(codec, node.JolietName, kNameModeJoliet, text);
  return text;
}

bool SetNodeNames(const TextCodec& codec, TDirRec& node, std::string_view text) {
  // Converted into a local first, so that a refused text leaves both names and lengths of the node
  // untouched.
  TDynaArray joliet;
  if (!TextToJolietName(codec, text, joliet)) return false;
  node.JolietName = std::move(joliet);
  node.IsoName = AsciiUpper(text);
  node.JolietEntry.NameLen = NameLenOf(node.JolietName);
  node.IsoEntry.NameLen = NameLenOf(node.IsoName);
  return true;
}

}  // namespace voluminar
