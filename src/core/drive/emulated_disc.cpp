/*
 * Works out a drive's answers from the medium's type, status, tracks and closed session count.
 * Nothing is cached, so an answer holds only until the medium changes. The session functions rest
 * on one comparison: when closedSessions has reached the last track's session number, that session
 * is closed and further data belong to a new one. The track list is taken to be in disc order, its
 * last entry being the newest.
 */
#include "core/drive/emulated_disc.h"

namespace voluminar {
namespace {

// A closed CD session is followed by its lead-out and the next session's lead-in and pregap:
// 11,400 blocks after the first session, 6,900 after later ones (Orange Book).
constexpr uint32_t kFirstSessionGap = 11400;
constexpr uint32_t kLaterSessionGap = 6900;

// 4x .. 48x for CDs (1x = 176.4 kB/s), 2.4x .. 16x for DVDs (1x = 1385 kB/s), as drives report.
constexpr uint16_t kCdWriteSpeeds[] = {8467, 5645, 4234, 2822, 1411, 706};
// Every speed list must run from fastest to slowest, since SnapWriteSpeed takes the first entry
// that fits.
constexpr uint16_t kCdRwWriteSpeeds[] = {4234, 2822, 1411, 706};
constexpr uint16_t kDvdWriteSpeeds[] = {22160, 11080, 5540, 3324};
constexpr uint16_t kDvdRwWriteSpeeds[] = {11080, 5540, 3324};

}  // namespace

bool HasDisc(const Medium& medium) { return medium.type != MediumType::None && !medium.trayOpen; }

uint16_t CurrentProfile(const Medium& medium) {
  if (!HasDisc(medium)) return 0;
  // A drive that cannot record reads every CD as a CD-ROM and every DVD as a DVD-ROM.
  if (medium.drive == DriveModel::Reader) return IsCd(medium.type) ? 0x0008 : 0x0010;
  switch (medium.type) {
    case MediumType::CdRom: return 0x0008;
    case MediumType::CdR: return 0x0009;
    case MediumType::CdRw: return 0x000A;
    case MediumType::DvdRom: return 0x0010;
    case MediumType::DvdMinusR: return 0x0011;
    case MediumType::DvdPlusRw: return 0x001A;
    case MediumType::DvdPlusR: return 0x001B;
    case MediumType::None: break;
  }
  return 0;
}

bool CanRecord(const Medium& medium) {
  return medium.drive == DriveModel::Recorder && HasDisc(medium) && !IsPressed(medium.type) &&
         medium.status != DiscStatus::Complete;
}

uint32_t RecordedEnd(const Medium& medium) { return medium.tracks.empty() ? 0 : medium.tracks.back().End(); }

// With the last session still open, the next track follows directly in it. If track 1 ends at
// block 1000 and session 1 is closed, a CD continues with track 2 in session 2 at 1000 + 11400 =
// 12400; a DVD continues at 1000.
InvisibleTrack NextTrack(const Medium& medium) {
  InvisibleTrack next;
  if (medium.tracks.empty()) return next;
  const MediumTrack& last = medium.tracks.back();
  next.number = last.number + 1;
  next.session = last.session;
  next.start = last.End();
  if (medium.closedSessions >= last.session) {
    next.session = last.session + 1;
    if (IsCd(medium.type)) next.start += medium.closedSessions == 1 ? kFirstSessionGap : kLaterSessionGap;
  }
  return next;
}

// Blocks in the gap between sessions belong to no track and give nullptr. The subtraction is
// unsigned, so a track's pregap must not exceed its start.
const MediumTrack* TrackHolding(const Medium& medium, uint32_t lba) {
  for (const MediumTrack& track : medium.tracks)
    if (lba >= track.start - track.pregap && lba < track.End()) return &track;
  return nullptr;
}

// With session 1 closed, an appendable disc counts 2 and a complete one 1.
uint32_t SessionCount(const Medium& medium) {
  if (medium.tracks.empty()) return 1;
  const uint32_t last = medium.tracks.back().session;
  return medium.status == DiscStatus::Appendable && medium.closedSessions == last ? last + 1 : last;
}

uint8_t DiscStatusCode(const Medium& medium) {
  switch (medium.status) {
    case DiscStatus::Empty: return 0;
    case DiscStatus::Appendable: return 1;
    case DiscStatus::Complete: return 2;
  }
  return 0;
}

// Complete is tested first, because a finished disc also has its last session closed and would
// otherwise report 0, the empty session an appendable disc offers.
uint8_t LastSessionState(const Medium& medium) {
  if (medium.status == DiscStatus::Complete) return 3;
  if (medium.tracks.empty() || medium.closedSessions == medium.tracks.back().session) return 0;
  return 1;
}

// The rewritable types are matched by name before the general DVD and CD lists, which would
// otherwise take them.
SpeedList WriteSpeeds(const Medium& medium) {
  if (medium.drive != DriveModel::Recorder) return {};
  if (medium.type == MediumType::CdRw) return {kCdRwWriteSpeeds, std::size(kCdRwWriteSpeeds)};
  if (medium.type == MediumType::DvdPlusRw) return {kDvdRwWriteSpeeds, std::size(kDvdRwWriteSpeeds)};
  if (IsDvd(medium.type)) return {kDvdWriteSpeeds, std::size(kDvdWriteSpeeds)};
  return {kCdWriteSpeeds, std::size(kCdWriteSpeeds)};
}

// 16x for DVDs (16 * 1385) and 40x for CDs (40 * 176.4).
uint16_t MaxReadSpeed(const Medium& medium) { return IsDvd(medium.type) ? 22160 : 7056; }

// Rounds down to an offered speed: on a CD-R 5000 becomes 4234. A wish below the slowest, such as
// 100, gets the slowest, 706; a drive with no write speeds gives 0.
uint16_t SnapWriteSpeed(const Medium& medium, uint16_t wanted) {
  const SpeedList list = WriteSpeeds(medium);
  if (list.count == 0) return 0;
  for (std::size_t i = 0; i < list.count; ++i)
    if (list.speeds[i] <= wanted) return list.speeds[i];
  return list.speeds[list.count - 1];
}

}  // namespace voluminar
