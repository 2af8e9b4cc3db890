#pragma once
// The two volume descriptors a project keeps whole, their defaults, and the two date forms.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "core/platform/clock.h"
#include "core/platform/text_codec.h"

namespace voluminar {

using TVolumeDescriptor = std::array<uint8_t, 2048>;

struct VolumeField {
  std::size_t position;
  std::size_t width;
};

// The nine text fields, in the order the Properties dialog shows them.
enum VolumeText {
  kSystemId, kVolumeId, kVolumeSetId, kPublisherId, kPreparerId, kApplicationId,
  kCopyrightFileId, kAbstractFileId, kBibliographicFileId, kVolumeTextCount
};
constexpr std::array<VolumeField, kVolumeTextCount> kVolumeFields = {{
    {8, 32}, {40, 32}, {190, 128}, {318, 128}, {446, 128}, {574, 128}, {702, 37}, {739, 37}, {776, 37},
}};

constexpr std::size_t kRootRecordPosition = 156;
constexpr std::size_t kRootRecordLength = 34;
constexpr std::size_t kEscapePosition = 88;
constexpr std::size_t kCreationDatePosition = 813;
constexpr std::size_t kModificationDatePosition = 830;
constexpr std::size_t kExpirationDatePosition = 847;
constexpr std::size_t kEffectiveDatePosition = 864;
constexpr std::size_t kFileStructureVersionPosition = 881;
constexpr uint8_t kJolietEscape[3] = {0x25, 0x2F, 0x40};
// The root record both descriptors start with: extent 21, length 0, dated
// 2004-11-12 01:02:03 +8, a directory, volume sequence 1, identifier 0x00.
constexpr uint8_t kRootRecordTemplate[kRootRecordLength] = {
    0x22, 0x00, 0x15, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x0B, 0x0C, 0x01, 0x02, 0x03,
    0x08, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00};

// File systems a project writes (FFileSystems bits).
enum FileSystemBit : uint8_t { kFsIso9660 = 1, kFsJoliet = 2, kFsUdf = 4, kFsRockRidge = 8 };

// The default volume identifier: MMDDYYYY_HHMM of local time.
std::string DefaultVolumeId(std::time_t now);

bool ResetVolumeSettings(const TextCodec& codec, TVolumeDescriptor& pvd, TVolumeDescriptor& svd,
                         std::time_t now = Now());

// 16 ASCII digits of local time (hundredths 00) and the offset from Greenwich in 15-minute units.
void DateTimeToVolumeDate(std::time_t t, uint8_t out[17]);
// The first six bytes of a directory record date. Records carry GMT offset 0, so these are
// UTC fields: offset and fields then name the true instant.
void NowToRecDate(uint8_t out[6]);
void SystemTimeToRecDate(const CalendarTime& time, uint8_t out[6]);

// Text of a descriptor field up to its first zero byte.
std::string ReadVolumeText(const TVolumeDescriptor& descriptor, VolumeText field);

// What the Properties dialog edits.
struct VolumeProperties {
  std::array<std::string, kVolumeTextCount> texts;
  bool joliet = true;
  bool udf = false;
  bool rockRidge = false;
  uint8_t isoLevel = 0;
  uint8_t jolietLevel = 0;
};

// Writes the nine texts into both descriptors: the typed text in the primary one (cut to the
// field, rest zero), UTF-16 in the supplementary one.
// The primary descriptor's texts written as UTF-16 into the supplementary one.
void CopyVolumeTextsAsUtf16(const TextCodec& codec, const TVolumeDescriptor& pvd, TVolumeDescriptor& svd);

void WriteVolumeTexts(const TextCodec& codec, const VolumeProperties& properties,
                      TVolumeDescriptor& pvd, TVolumeDescriptor& svd);

}  // namespace voluminar
