#include "core/drive/device_entry.h"


namespace voluminar {

bool UseSpti = true;

namespace {

// A drive's text field as shown: up to its trailing blanks and zeros; bytes a drive should not
// send in these fields (control characters, anything beyond ASCII) shown as '?'.
template <std::size_t N>
std::string FieldText(const std::array<char, N>& field) {
  std::size_t end = N;
  while (end > 0 && (field[end - 1] == ' ' || field[end - 1] == '\0')) --end;
  std::string text(field.data(), end);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) c = '?';
  }
  return text;
}

}  // namespace

std::string DeviceDisplayName(const TDeviceEntry& entry) {
  std::string name;
  for (const std::string& part :
       {FieldText(entry.Vendor), FieldText(entry.Product), FieldText(entry.Revision)}) {
    if (part.empty()) continue;
    if (!name.empty()) name += ' ';
    name += part;
  }
  return name;
}

}  // namespace voluminar
