// The track list of a backup from a drive's answers taken as hostile: pregaps where the track
// information gives them, nothing read twice or left out, nothing past the disc's end.

#include "core/backup/backup_tracks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/drive/byte_order.h"
#include "core/drive/recording_transport.h"
#include "core/platform/interaction.h"

namespace voluminar::test {
namespace {

struct Told {
  uint32_t start;
  uint32_t size;
};

// READ TRACK INFORMATION of a Mode 1 data track.
std::vector<uint8_t> TrackInformationReply(const Told& told) {
  std::vector<uint8_t> reply(kTrackInformationLength, 0);
  WriteBigEndian16(reply.data(), static_cast<uint16_t>(kTrackInformationLength - 2));
  reply[5] = 0x04;
  reply[6] = 0x01;
  WriteBigEndian32(&reply[8], told.start);
  WriteBigEndian32(&reply[24], told.size);
  return reply;
}

// number:start/INDEX 01+blocks read>end, one a track; the pregap must be what lies before INDEX 01.
std::string Layout(const std::vector<BackupTrack>& tracks) {
  std::string text;
  for (const BackupTrack& t : tracks) {
    EXPECT_EQ(t.pregap, t.tocStart - t.start) << "track " << int(t.number);
    text += std::to_string(t.number) + ":" + std::to_string(t.start) + "/" + std::to_string(t.tocStart) + "+" +
            std::to_string(t.size) + ">" + std::to_string(t.end) + " ";
  }
  return text;
}

TEST(BackupTracksTest, TracksAreFittedToEachOtherAndToTheDisc) {
  const TocTrack data1{1, 4, 0, 450}, data2{2, 4, 450, 300};
  const struct {
    const char* name;
    std::vector<TocTrack> toc;
    uint32_t lastLba;
    std::vector<std::optional<Told>> information;  // nullopt: refused (then READ CD too)
    std::string layout;
  } cases[] = {
      {"a pregap the track information shows", {data1, data2}, 749, {Told{0, 300}, Told{300, 450}},
       "1:0/0+300>300 2:300/450+450>750 "},
      {"without track information: TOC starts, the last track to the disc's end", {data1, data2}, 749,
       {std::nullopt, std::nullopt}, "1:0/0+450>450 2:450/450+300>750 "},
      {"a pregap reaching back over the track before keeps that track's INDEX 01", {data1, data2}, 749,
       {Told{0, 450}, Told{0, 750}}, "1:0/0+1>1 2:1/450+749>750 "},
      {"a start after INDEX 01 is read from INDEX 01", {data1, data2}, 749, {Told{0, 450}, Told{500, 250}},
       "1:0/0+450>450 2:450/450+300>750 "},
      {"sizes past the next track and the disc's end", {data1, data2}, 749, {Told{0, 9999}, Told{450, 0xFFFFFFFF}},
       "1:0/0+450>450 2:450/450+300>750 "},
      {"a short track: the rest up to the next one is filled", {data1, data2}, 749, {Told{0, 400}, Told{450, 300}},
       "1:0/0+400>450 2:450/450+300>750 "},
      {"tracks out of order", {TocTrack{1, 4, 450, 0}, TocTrack{2, 4, 0, 0}}, 749, {Told{450, 300}, Told{0, 450}},
       "1:450/450+1>451 2:451/451+0>451 "},
      {"a track pushed to the disc's end ends the list", {TocTrack{1, 4, 700, 0}, TocTrack{2, 4, 699, 0}}, 700,
       {Told{700, 1}, Told{699, 2}}, "1:700/700+1>701 "},
      {"a track starting past the disc is not asked for", {data1, data2}, 400, {Told{0, 450}}, "1:0/0+401>401 "},
  };
  for (const auto& c : cases) {
    RecordingTransport transport(true);
    for (const std::optional<Told>& told : c.information) {
      if (told) {
        transport.Reply(Good(kTrackInformationLength), TrackInformationReply(*told));
      } else {
        transport.Reply(Refused(0x05, 0x20));  // no READ TRACK INFORMATION
        transport.Reply(Refused(0x05, 0x20));  // nor READ CD
      }
    }
    SilentInteraction silent;
    MmcContext ctx{transport, silent};
    TDeviceEntry entry;
    EXPECT_EQ(Layout(ReadBackupTracks(ctx, entry, c.toc, c.lastLba)), c.layout) << c.name;
    EXPECT_TRUE(transport.replies.empty()) << c.name << ": every track asked once";
  }
}

}  // namespace
}  // namespace voluminar::test
