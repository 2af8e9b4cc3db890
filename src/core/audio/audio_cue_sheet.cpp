/*
 * Builds the text of a cue sheet in memory and writes it to the output in one call. Album texts
 * come first, then the data file's name, then the tracks in order, with a running sector count
 * turning their gaps and lengths into index times.
 */
#include "core/audio/audio_cue_sheet.h"

#include <cstdio>

#include "core/writer/output_file.h"

namespace voluminar {
namespace {

// Times are minutes:seconds:frames, with 75 sectors to a second and 4500 to a minute. Sector 10000
// gives 02:13:25.
std::string IndexLine(int index, int64_t sector) {
  char line[64];
  std::snprintf(line, sizeof line, "      INDEX %.2d %.2lld:%.2lld:%.2lld\r\n", index, static_cast<long long>(sector / 4500),
                static_cast<long long>(sector % 4500 / 75), static_cast<long long>(sector % 75));
  return line;
}

// A quoted text of the sheet. Sheet readers know no escape: a double quote would end the text
// early, so it becomes a single one; a line break would end the line, so it becomes a space.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? '\'' : (c == '\r' || c == '\n') ? ' ' : c;
  return quoted + "\"";
}

// An empty title or performer gets no line at all, not an empty pair of quotes.
std::string TextLines(const std::string& indent, const std::string& title, const std::string& performer) {
  std::string lines;
  if (!title.empty()) lines += indent + "TITLE " + Quoted(title) + "\r\n";
  if (!performer.empty()) lines += indent + "PERFORMER " + Quoted(performer) + "\r\n";
  return lines;
}

}  // namespace

std::string AudioCueSheet(const std::string& binFile, const std::vector<AudioCueTrack>& tracks,
                          const AudioCueAlbum& album) {
  const auto slash = binFile.find_last_of('/');
  const std::string name = slash == std::string::npos ? binFile : binFile.substr(slash + 1);
  std::string text = TextLines("", album.title, album.performer);
  text += "FILE " + Quoted(name) + " BINARY\r\nREM SESSION 01\r\n";
  int64_t start = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "   TRACK %.2d AUDIO\r\n", static_cast<int>(i + 1));
    text += line;
    text += TextLines("      ", tracks[i].title, tracks[i].performer);
    // INDEX 00 appears only for a track with a gap. After a first track of 300 sectors without
    // one, a second with a gap of 150 gets INDEX 00 at 00:04:00 and INDEX 01 at 00:06:00.
    if (tracks[i].pregap > 0) text += IndexLine(0, start);
    text += IndexLine(1, start + tracks[i].pregap);
    start += tracks[i].pregap + tracks[i].length;
  }
  return text;
}

void WriteAudioCue(OutputFile& cue, const std::string& binFile, const std::vector<AudioCueTrack>& tracks,
                   const AudioCueAlbum& album) {
  const std::string text = AudioCueSheet(binFile, tracks, album);
  cue.Write(text.data(), text.size());
}

}  // namespace voluminar
