/*
 * Fills and reads the text and date fields of the two 2048-byte descriptors. A reset builds the
 * primary one in full, copies it to the supplementary one and overwrites what differs there. Later
 * edits write texts to both, or carry them over from the primary one. Volume dates go through the
 * stamp zone, so a pinned clock gives UTC.
 */
#include "core/model/volume_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/model/both_endian.h"
#include "core/model/names.h"

namespace voluminar {
namespace {

void PutText(const TextCodec& codec, TVolumeDescriptor& pvd, VolumeText field, const std::string& text) {
  const VolumeField f = kVolumeFields[field];
  // Clearing the full width first keeps the tail of a longer old text from showing after a shorter
  // one. A text that fills the field has no zero after it.
  std::fill_n(pvd.begin() + f.position, f.width, 0);
  const std::size_t length = codec.CutBytes(text, f.width);
  std::memcpy(pvd.data() + f.position, text.data(), length);
}

void PutUtf16Text(const TextCodec& codec, TVolumeDescriptor& svd, VolumeText field, const std::string& text) {
  const VolumeField f = kVolumeFields[field];
  std::fill_n(svd.begin() + f.position, f.width, 0);
  TextToUtf16Be(codec, text, svd.data() + f.position, f.width);
}

}  // namespace

// Thirteen characters, for example 03052024_0907 for 5 March 2024, 09:07; as UTF-16 that is 26
// bytes, within the 32-byte field.
std::string DefaultVolumeId(std::time_t now) {
  const CalendarTime t = ToStampZone(now);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d%04d_%02d%02d", t.month, t.day, t.year, t.hour, t.minute);
  return text;
}

bool ResetVolumeSettings(const TextCodec& codec, TVolumeDescriptor& pvd, TVolumeDescriptor& svd,
                         std::time_t now) {
  const std::string volumeId = DefaultVolumeId(now);
  pvd.fill(0);
  pvd[0] = 1;
  std::memcpy(pvd.data() + 1, "CD001\x01", 6);
  PutText(codec, pvd, kVolumeId, volumeId);
  PutBoth16(pvd.data() + 120, 1);     // volume set size
  PutBoth16(pvd.data() + 124, 1);     // volume sequence number
  PutBoth16(pvd.data() + 128, 2048);  // logical block size
  PutBoth32(pvd.data() + 132, 2048);  // path table size, until a save knows it
  std::memcpy(pvd.data() + kRootRecordPosition, kRootRecordTemplate, kRootRecordLength);
  PutText(codec, pvd, kPublisherId, "Your Company");
  PutText(codec, pvd, kApplicationId, "Voluminar");
  DateTimeToVolumeDate(now, pvd.data() + kCreationDatePosition);
  DateTimeToVolumeDate(now, pvd.data() + kModificationDatePosition);
  DateTimeToVolumeDate(now, pvd.data() + kEffectiveDatePosition);
  pvd[kFileStructureVersionPosition] = 1;

  // The copy needs the finished primary descriptor, since sizes, root record and dates are shared.
  // The texts it brings along are not UTF-16 yet, so they must be rewritten below.
  svd = pvd;
  svd[0] = 2;
  PutUtf16Text(codec, svd, kVolumeId, volumeId);
  std::memcpy(svd.data() + kEscapePosition, kJolietEscape, sizeof kJolietEscape);
  PutUtf16Text(codec, svd, kPublisherId, "Your Company");
  PutUtf16Text(codec, svd, kApplicationId, "Voluminar");
  return true;
}

void DateTimeToVolumeDate(std::time_t t, uint8_t out[17]) {
  const CalendarTime local = ToStampZone(t);
  char digits[24];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d00", local.year % 10000, local.month,
                local.day, local.hour, local.minute, local.second);
  std::memcpy(out, digits, 16);
  // Stored as a signed byte: 330 minutes give 22, and -300 give -20, which is the byte 0xEC.
  out[16] = static_cast<uint8_t>(static_cast<int8_t>(StampZoneOffsetMinutes(t) / 15));
}

void SystemTimeToRecDate(const CalendarTime& time, uint8_t out[6]) {
  // One byte holds the years since 1900, so 2024 becomes 124; years after 2155 stay at 255 instead
  // of wrapping round.
  out[0] = static_cast<uint8_t>(std::clamp(time.year - 1900, 0, 255));
  out[1] = static_cast<uint8_t>(time.month);
  out[2] = static_cast<uint8_t>(time.day);
  out[3] = static_cast<uint8_t>(time.hour);
  out[4] = static_cast<uint8_t>(time.minute);
  out[5] = static_cast<uint8_t>(time.second);
}

void NowToRecDate(uint8_t out[6]) { SystemTimeToRecDate(ToUtc(Now()), out); }

std::string ReadVolumeText(const TVolumeDescriptor& descriptor, VolumeText field) {
  const VolumeField f = kVolumeFields[field];
  const auto* begin = reinterpret_cast<const char*>(descriptor.data() + f.position);
  // The search stops at the field's width, so a text with no zero byte doesn't run into the next
  // field.
  const auto* end = std::find(begin, begin + f.width, '\0');
  return std::string(begin, end);
}

void CopyVolumeTextsAsUtf16(const TextCodec& codec, const TVolumeDescriptor& pvd, TVolumeDescriptor& svd) {
  for (int field = 0; field < kVolumeTextCount; ++field) {
    const auto which = static_cast<VolumeText>(field);
    PutUtf16Text(codec, svd, which, ReadVolumeText(pvd, which));
  }
}

void WriteVolumeTexts(const TextCodec& codec, const VolumeProperties& properties, TVolumeDescriptor& pvd,
                      TVolumeDescriptor& svd) {
  // The system identifier is UTF-16 in the supplementary descriptor too: readers decode every
  // text of a Joliet descriptor that way.
  for (int field = 0; field < kVolumeTextCount; ++field) {
    const auto which = static_cast<VolumeText>(field);
    PutText(codec, pvd, which, properties.texts[field]);
    // Encoded from the full text, not from the primary field, which may already have cut it.
    PutUtf16Text(codec, svd, which, properties.texts[field]);
  }
}

}  // namespace voluminar
