// Medium files are text a person edits: whatever they hold, parsing ends in a medium or a
// refusal; a medium parsed is written back to the same text, and every reply the emulated
// drive builds from it stays inside its buffers.
//
// Seeds in corpus/medium_file/: written by `voluminar-cli medium create` (blank.medium:
// --type cd-r; pressed.medium: --from a.iso) and by hand (burned.medium: two sessions, an
// open audio track with a pregap, every fault).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/drive/emulated_replies.h"
#include "core/drive/medium_file.h"

namespace {

void Replies(const voluminar::Medium& medium) {
  using namespace voluminar;
  auto attempt = [](auto&& build) {
    try {
      build();
    } catch (const CheckCondition&) {
    }
  };
  attempt([&] { InquiryReply(medium); });
  for (uint8_t rt = 0; rt < 3; ++rt) attempt([&] { ConfigurationReply(medium, rt, 0); });
  attempt([&] { DiscInformationReply(medium); });
  for (uint8_t format : {0, 1, 2, 4}) attempt([&] { TocReply(medium, format, format != 1, 0); });
  attempt([&] { TocReply(medium, 0, false, 0xAA); });
  for (uint32_t track = 0; track <= medium.tracks.size() + 1; ++track)
    attempt([&] { TrackInformationReply(medium, 1, track); });
  for (const MediumTrack& track : medium.tracks) attempt([&] { TrackInformationReply(medium, 0, track.start); });
  attempt([&] { TrackInformationReply(medium, 2, 1); });
  attempt([&] { CapacityReply(medium); });
  for (uint8_t control = 0; control < 3; ++control) attempt([&] { ModeSenseReply(medium, 0x3F, control); });
  attempt([&] { DvdStructureReply(medium, 0); });
  attempt([&] { MechanismStatusReply(medium); });
  attempt([&] { EventStatusReply(medium, 0x10); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  voluminar::Medium medium;
  try {
    medium = voluminar::ParseMedium(text);
  } catch (const voluminar::MediumFileError&) {
    return 0;
  }
  const std::string written = voluminar::FormatMedium(medium);
  if (voluminar::FormatMedium(voluminar::ParseMedium(written)) != written) std::abort();
  Replies(medium);
  return 0;
}
