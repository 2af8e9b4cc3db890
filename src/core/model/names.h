#pragma once
// The two names every node carries, and their conversions between text and disc bytes.
// Text is UTF-8 (see TextCodec); Joliet names are UTF-16 big-endian without terminator;
// ISO names are the text's bytes with a-z upper-cased. Each conversion returns false and
// leaves its output as it was when the input cannot be converted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/dir_rec.h"
#include "core/platform/text_codec.h"

namespace voluminar {

constexpr std::size_t kMaxTextToJolietChars = 1023;
constexpr std::size_t kMaxIsoToJolietChars = 255;

enum NameMode { kNameModeIso = 0, kNameModeJoliet = 1 };

// Where a version suffix (";" and digits, as in "README.TXT;1") starts; the name's size when
// it has none. A name that is only a suffix has none.
std::size_t VersionSuffixStart(std::string_view name);

bool TextToJolietName(const TextCodec& codec, std::string_view text, TDynaArray& name);
bool JolietToIsoName(const TextCodec& codec, const TDynaArray& name, TDynaArray& isoName);
// The separator dot of a name without extension is left out: "README.;1" gives "README;1".
bool IsoToJolietName(const TextCodec& codec, const TDynaArray& isoName, TDynaArray& name);
bool TextToIsoName(std::string_view text, TDynaArray& isoName);
bool NameToString(const TextCodec& codec, const TDynaArray& name, int mode, std::string& text);
bool JolietNameToUpperText(const TextCodec& codec, const TDynaArray& name, std::string& text);
// Writes text as UTF-16 big-endian into a descriptor field of widthBytes bytes: at most
// widthBytes / 2 characters; the rest of the field is left as it is.
void TextToUtf16Be(const TextCodec& codec, std::string_view text, uint8_t* field, std::size_t widthBytes);

// NameLen is one byte; a longer name is fitted before it is written.
inline uint8_t NameLenOf(const TDynaArray& name) {
  return static_cast<uint8_t>(name.size() < 0xFF ? name.size() : 0xFF);
}

// The node's own name: its Rock Ridge name's bytes when it has one (they need not be UTF-8),
// else its Joliet name as UTF-8.
std::string OwnName(const TextCodec& codec, const TDirRec& node);

// Sets both names of a node from a text (a name from disk, typed, or read), with NameLen.
bool SetNodeNames(const TextCodec& codec, TDirRec& node, std::string_view text);

}  // namespace voluminar
