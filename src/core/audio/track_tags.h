#pragma once
// The title, performer and album a track's file names in its tags: ID3v2 and ID3v1 of MP3
// files, Vorbis comments of FLAC, Ogg Vorbis and Opus files, the RIFF INFO list of WAV files.

#include <string>

namespace voluminar {

struct TrackTags {
  std::string title;
  std::string performer;
  std::string album;
};

// What the file's tags say, as one line of UTF-8 each; empty texts where it has none or can't
// be read (a track is then named after its file).
TrackTags ReadTrackTags(const std::string& fileName);

// Tag text made fit for a title: UTF-8 (bytes that are not are taken as Latin-1, as ID3v1 and
// old taggers write them), control characters as spaces, no spaces at either end.
std::string TitleText(const std::string& tagText);

}  // namespace voluminar
