// Track titles from tags that other people's taggers wrote (id3v2, metaflac, vorbiscomment,
// opusenc, a RIFF INFO list written by hand), and from file names where there are none.

#include "core/audio/track_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "support/audio_fixtures.h"
#include "support/run_command.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::AudioTest;
using test::RunCommand;

// Returns void because ASSERT_EQ needs it. A failure leaves only this helper, not its caller, so
// the caller goes on unless it checks HasFatalFailure.
void Tag(const std::vector<std::string>& argv) {
  const test::CommandResult run = RunCommand(argv);
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
}

// A WAV of CD audio with a LIST INFO chunk in front of its samples, as taggers write it.
fs::path WaveWithInfo(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& fields) {
  using test::Le;
  std::string info = "INFO";
  for (const auto& [id, text] : fields) {
    // INFO texts are zero-terminated, and the terminator counts towards the size.
    std::string value = text + '\0';
    // Taken before the pad byte: a RIFF chunk's size leaves padding out, though the next chunk
    // starts at an even offset. "Wave\r\nTitle " is 12 characters, so the size says 13 while 14
    // bytes are stored.
    const auto size = static_cast<uint32_t>(value.size());
    if (value.size() % 2) value += '\0';
    info += id + Le(size, 4) + value;
  }
  const std::string samples = test::Samples(4 * test::kAudioSector, 1);
  // The 16 bytes of a PCM format chunk: format 1, 2 channels, 44,100 Hz, 176,400 bytes a second
  // (44,100 * 4), 4 bytes per sample pair, 16 bits.
  const std::string fmt = Le(1, 2) + Le(2, 2) + Le(44100, 4) + Le(176400, 4) + Le(4, 2) + Le(16, 2);
  // The brackets make the inner part a std::string first; two bare literals cannot be added. The
  // list's size covers the word INFO and the pad bytes inside it.
  const std::string body = "WAVE" + ("fmt " + Le(16, 4) + fmt) + "LIST" + Le(static_cast<uint32_t>(info.size()), 4) +
                           info + "data" + Le(static_cast<uint32_t>(samples.size()), 4) + samples;
  // The outer size counts from WAVE on, without the 8 bytes of RIFF and the size itself.
  test::WriteFileBytes(file, "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body);
  return file;
}

struct TagCase {
  const char* name;
  // Called inside the test body, so files are written to that test's own folder and failing tools
  // are reported against it.
  std::function<fs::path(const fs::path& folder)> make;
  // An empty pair of braces in the table means a default-built TrackTags: no tags found.
  TrackTags expected;
};

class TagsTest : public AudioTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(TagsTest, TitlePerformerAndAlbumComeFromTheTags) {
  const TagCase& c = GetParam();
  const fs::path file = c.make(temp.Path());
  // Catches a Tag call that failed inside make; without it the test would go on to compare the
  // tags of a half-made file.
  ASSERT_FALSE(HasFatalFailure());
  const TrackTags tags = ReadTrackTags(file.string());
  EXPECT_EQ(tags.title, c.expected.title);
  EXPECT_EQ(tags.performer, c.expected.performer);
  EXPECT_EQ(tags.album, c.expected.album);
}

// The uncompressed source for the encoders, which put their output beside it under another name.
fs::path Tone(const fs::path& folder) { return test::MakeWave(folder / "tone.wav", 0.5); }

INSTANTIATE_TEST_SUITE_P(
    Cases, TagsTest,
    ::testing::Values(
        TagCase{"Id3v2",
                [](const fs::path& f) {
                  const fs::path mp3 = test::MakeMp3(f / "a.mp3", 0.5);
                  // The -2 switch writes the ID3v2 tag alone, so the title cannot come from an
                  // ID3v1 tag at the file's end.
                  Tag({"id3v2", "-2", "-t", "Mp3 Title", "-a", "Mp3 Artist", "-A", "Mp3 Album", mp3.string()});
                  return mp3;
                },
                {"Mp3 Title", "Mp3 Artist", "Mp3 Album"}},
        // ID3v1 has no character set: its bytes are taken as Latin-1.
        TagCase{"Id3v1Only",
                [](const fs::path& f) {
                  const fs::path mp3 = test::MakeMp3(f / "a.mp3", 0.5);
                  // The single byte E9 is é in Latin-1 and has to come back as the UTF-8 pair C3
                  // A9.
                  Tag({"id3v2", "-1", "-t", "V1 Title", "-a", "V1 Artist", "-A", "Caf\xE9", mp3.string()});
                  return mp3;
                },
                {"V1 Title", "V1 Artist", "Caf\xC3\xA9"}},
        TagCase{"FlacVorbisComments",
                [](const fs::path& f) {
                  const fs::path flac = f / "a.flac";
                  Tag({"flac", "-s", "-o", flac.string(), Tone(f).string()});
                  Tag({"metaflac", "--set-tag=TITLE=Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF", "--set-tag=ARTIST=Flac Artist",
                       "--set-tag=ALBUM=Flac Album", flac.string()});
                  return flac;
                },
                {"Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF", "Flac Artist", "Flac Album"}},
        TagCase{"OggVorbisComments",
                [](const fs::path& f) {
                  const fs::path ogg = f / "a.ogg";
                  Tag({"oggenc", "-Q", "-o", ogg.string(), Tone(f).string()});
                  Tag({"vorbiscomment", "-w", "-t", "TITLE=Ogg Title", "-t", "ARTIST=Ogg Artist", "-t", "ALBUM=Ogg Album",
                       ogg.string()});
                  return ogg;
                },
                {"Ogg Title", "Ogg Artist", "Ogg Album"}},
        TagCase{"OpusTags",
                [](const fs::path& f) {
                  const fs::path opus = f / "a.opus";
                  // opusenc takes the tags while encoding, so no second tool is run.
                  Tag({"opusenc", "--quiet", "--title", "Opus Title", "--artist", "Opus Artist", "--album", "Opus Album",
                       Tone(f).string(), opus.string()});
                  return opus;
                },
                {"Opus Title", "Opus Artist", "Opus Album"}},
        // A line break in a tag would end a cue sheet's line early.
        TagCase{"RiffInfoList",
                [](const fs::path& f) {
                  // CR and LF each turn into a space, which gives the two spaces expected in the
                  // title, and the space at the end is trimmed.
                  return WaveWithInfo(f / "a.wav", {{"INAM", "Wave\r\nTitle "}, {"IART", "Wave Artist"}, {"IPRD", "Wave Album"}});
                },
                {"Wave  Title", "Wave Artist", "Wave Album"}},
        TagCase{"NoTags", [](const fs::path& f) { return test::MakeMp3(f / "a.mp3", 0.5); }, {}},
        TagCase{"NotAudio",
                [](const fs::path& f) {
                  // The name promises FLAC but the content is plain text: the reader must return
                  // empty tags, not fail.
                  test::WriteFileBytes(f / "a.flac", "text");
                  return f / "a.flac";
                },
                {}}),
    [](const auto& param) { return std::string(param.param.name); });

// A track added is titled from its tags, else from its file name; the first one's album and
// artist name the album, which later tracks and a person's own texts leave alone.
class TrackTitles : public AudioTest {};

TEST_F(TrackTitles, AddedTracksAreTitledAndTheFirstNamesTheAlbum) {
  const fs::path tagged = test::MakeMp3(At("01 tagged.mp3"), 0.5);
  Tag({"id3v2", "-2", "-t", "First", "-a", "Band", "-A", "Record", tagged.string()});
  const fs::path plain = test::MakeWave(At("02 Plain Song.wav"), 0.5);
  const fs::path other = WaveWithInfo(At("03.wav"), {{"INAM", "Third"}, {"IART", "Guest"}, {"IPRD", "Other Record"}});
  // The order matters: the tagged file goes first, so its album and artist are the ones the
  // project takes, and the third track's album must not replace them.
  for (const fs::path& file : {tagged, plain, other}) AddTrack(file);
  ASSERT_EQ(project.FTracks.size(), 3u);
  EXPECT_EQ(project.FTracks[0]->Title, "First");
  EXPECT_EQ(project.FTracks[0]->Performer, "Band");
  // Without a tag only the extension is dropped; the leading number stays part of the title.
  EXPECT_EQ(project.FTracks[1]->Title, "02 Plain Song");
  // The album's performer is not lent to a track that names none.
  EXPECT_EQ(project.FTracks[1]->Performer, "");
  EXPECT_EQ(project.FTracks[2]->Title, "Third");
  EXPECT_EQ(project.FTracks[2]->Performer, "Guest");
  EXPECT_EQ(project.FAlbumTitle, "Record");
  EXPECT_EQ(project.FAlbumPerformer, "Band");

  // A new project has to start with an empty album title, or the old one would hide what the next
  // track brings.
  ASSERT_TRUE(project.NewProject(kKindAudio));
  EXPECT_EQ(project.FAlbumTitle, "");
  project.FAlbumTitle = "Mine";
  AddTrack(tagged);
  EXPECT_EQ(project.FAlbumTitle, "Mine");
  // The two album texts are filled separately: the title set by hand stays, while the performer,
  // still empty, is taken from the track.
  EXPECT_EQ(project.FAlbumPerformer, "Band");
}

}  // namespace
}  // namespace voluminar
