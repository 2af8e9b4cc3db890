/*
 * Turns the text of a .toc file into track records in three passes: the text is cut into tokens,
 * the statements gather pieces of data per track, and the gathered tracks are built into records.
 * Building waits for the last statement, since a track's pieces and its START come in separate
 * statements. The passes share at_, the read position in the tokens, track_, the track that
 * statements add to, and disc_, the running sector count that places a built track on the disc.
 * Sizes stay in bytes until building, which rounds them up to blocks. A form that does not fit
 * ends the run with a CueSheetError that quotes the line.
 */
#include "core/reader/toc_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "core/reader/cue_line.h"
#include "core/reader/cue_sheet.h"

namespace voluminar {
namespace {

const char kAborted[] = "Operation aborted";
// Goes on the end of refusals where the statement is understood but the track list has no form for
// it; plain syntax errors do without it.
const char kWayOut[] = "; toc2cue turns a .toc file into a cue sheet where it can";
// Far beyond any disc: lengths and offsets past it are not real.
constexpr uint64_t kMaxBytes = uint64_t{1} << 40;
constexpr int kMaxTracks = 99;
constexpr int64_t kMaxStartSectors = 100 * 4500 - 1;  // 99:59:74, the most a start can say
constexpr std::size_t kQuotedBytes = 72;

// text is the word as written, or a string with its quotes and escapes already taken off; it stays
// empty for braces. Since the kind is kept apart, a quoted "TRACK" is not taken for the statement
// TRACK.
struct Token {
  enum Kind { kWord, kString, kOpen, kClose } kind = kWord;
  std::string text;
  std::size_t line = 0;  // index into the file's lines
};

// Shortens a line for an error message. The cut moves back over UTF-8 continuation bytes
// (10xxxxxx), so a character of several bytes is dropped whole and not split.
std::string Quoted(const std::string& text) {
  if (text.size() <= kQuotedBytes) return "\"" + text + "\"";
  std::size_t cut = kQuotedBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + text.substr(0, cut) + "...\"";
}

class TocReader {
 public:
  TocReader(std::vector<std::string> lines, std::string folder) : lines_(std::move(lines)), folder_(std::move(folder)) {}

  // Statement moves at_ forward by at least one token or throws, so the loop ends. The tracks are
  // counted by tracks_ and not by the size of out, which may hold records from before this call.
  std::string Read(std::vector<std::unique_ptr<TMyTrack>>& out) {
    Tokenize();
    while (at_ < tokens_.size()) Statement();
    Close(out);
    if (tracks_ == 0) throw CueSheetError(kAborted, "the .toc file has no TRACK statement");
    return firstFile_;
  }

 private:
  // A piece of a track's data: zeros, or bytes of a data file.
  struct Piece {
    // While this is true, file and start mean nothing and only bytes counts.
    bool zero = true;
    std::string file;
    uint64_t start = 0;
    uint64_t bytes = 0;
  };

  // mode and blockBytes are set before a track gets its first piece, because Bytes needs both to
  // turn a length into bytes.
  struct Track {
    uint8_t mode = 0;
    uint64_t blockBytes = 0;
    std::size_t line = 0;
    std::vector<Piece> pieces;
    std::optional<uint64_t> start;  // bytes of the gap in front of INDEX 01
  };

  // Line indexes count from 0 and messages from 1. This is why lines_ is kept after the tokens are
  // made.
  std::string Where(std::size_t line) const { return "line " + std::to_string(line + 1) + ": " + Quoted(lines_[line]); }

  [[noreturn]] void Refuse(std::size_t line, const std::string& why) const {
    throw CueSheetError(kAborted, Where(line) + ": " + why);
  }

  // Words, "strings" with backslash escapes, braces; // starts a comment up to the line's end.
  void Tokenize() {
    for (std::size_t n = 0; n < lines_.size(); ++n) {
      const std::string& text = lines_[n];
      std::size_t i = 0;
      while (i < text.size()) {
        const char c = text[i];
        // Control bytes such as tab and carriage return count as blanks. The cast keeps bytes from
        // 0x80 on, which may be negative as char, from being taken for blanks too.
        if (static_cast<unsigned char>(c) <= ' ') {
          ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
          break;
        } else if (c == '{' || c == '}') {
          tokens_.push_back({c == '{' ? Token::kOpen : Token::kClose, {}, n});
          ++i;
        } else if (c == '"') {
          Token token{Token::kString, {}, n};
          for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            token.text += text[i];
          }
          if (i >= text.size()) Refuse(n, "a string is not closed on its line");
          ++i;
          tokens_.push_back(std::move(token));
        } else {
          const std::size_t begin = i;
          // A word also ends at a quote, a brace or a comment, so CD_TEXT{ gives two tokens. A
          // single slash stays in the word; the tests above have already ruled out the stops for
          // the first character, so at least one is taken.
          while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ' && text[i] != '"' && text[i] != '{' &&
                 text[i] != '}' && !(text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/'))
            ++i;
          tokens_.push_back({Token::kWord, text.substr(begin, i - begin), n});
        }
      }
    }
  }

  // The pointer stays good after at_ moves on, because tokens_ no longer grows once Tokenize is
  // done. The references held by Statement and Bytes rest on the same rule.
  const Token* Peek() const { return at_ < tokens_.size() ? &tokens_[at_] : nullptr; }
  bool PeekWord(const char* word) const { return Peek() && Peek()->kind == Token::kWord && Peek()->text == word; }
  bool PeekNumber() const {
    return Peek() && Peek()->kind == Token::kWord && !Peek()->text.empty() &&
           (std::isdigit(static_cast<unsigned char>(Peek()->text[0])) || Peek()->text[0] == '#');
  }

  // Consumes the next token if it has the wanted kind. A wrong token is reported at its own line;
  // at the end of the file there is none, so the caller's line is named instead.
  const Token& Take(Token::Kind kind, const std::string& what, std::size_t line) {
    if (!Peek() || Peek()->kind != kind) Refuse(Peek() ? Peek()->line : line, what + " was expected here");
    return tokens_[at_++];
  }

  // A CD-TEXT block: braces and what they hold, read past.
  void SkipBlock(std::size_t line) {
    // Depth starts at 1 for this brace, and nested language blocks raise and lower it. Braces
    // inside quoted text are part of a string token and do not count.
    Take(Token::kOpen, "{", line);
    for (int depth = 1; depth > 0;) {
      const Token* token = Peek();
      if (!token) Refuse(line, "this CD_TEXT block is not closed");
      if (token->kind == Token::kOpen) ++depth;
      if (token->kind == Token::kClose) --depth;
      ++at_;
    }
  }

  // An unsigned decimal number, below kMaxBytes.
  uint64_t Number(const std::string& text, std::size_t line) const {
    // kMaxBytes has 13 digits, so the length test lets through the values that matter while
    // keeping stoull from overflowing. Signs are refused because they are not digits.
    if (text.empty() || text.size() > 13 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      Refuse(line, "'" + text + "' is not a number");
    const uint64_t value = std::stoull(text);
    if (value >= kMaxBytes) Refuse(line, "'" + text + "' is far beyond any disc");
    return value;
  }

  // A length or position: MM:SS:FF counts blocks, a bare number samples (audio) or bytes.
  uint64_t Bytes(const Track& track, std::size_t line) {
    const Token& token = Take(Token::kWord, "a length", line);
    const std::vector<std::string_view> parts = Split(token.text, ":");
    // The search for a colon is needed besides the count of parts: a text such as "12:" must not
    // pass as a bare number, whether or not Split keeps empty parts.
    if (parts.size() == 1 && token.text.find(':') == std::string::npos)
      return Number(token.text, token.line) * (track.mode == kModeAudio ? 4 : 1);
    if (parts.size() != 3 || std::count(token.text.begin(), token.text.end(), ':') != 2)
      Refuse(token.line, "'" + token.text + "' is not a time MM:SS:FF");
    const uint64_t minutes = Number(std::string(parts[0]), token.line);
    const uint64_t seconds = Number(std::string(parts[1]), token.line);
    const uint64_t frames = Number(std::string(parts[2]), token.line);
    if (seconds >= 60 || frames >= 75 || minutes > 999)
      Refuse(token.line, "'" + token.text + "' is not a time MM:SS:FF (seconds below 60, frames below 75)");
    // For an audio track of 2352-byte blocks, 00:02:00 is 150 blocks or 352800 bytes. The limit of
    // 999 minutes keeps the product far inside 64 bits.
    return ((minutes * 60 + seconds) * 75 + frames) * track.blockBytes;
  }

  Track& Current(std::size_t line, const std::string& statement) {
    if (!track_) Refuse(line, statement + " belongs to a track: it must follow a TRACK statement");
    return *track_;
  }

  std::string DataFile(const std::string& name, std::size_t line) {
    std::string path = name;
    // folder_ is put in front as it stands, with no separator added.
    if (!path.starts_with('/')) path = folder_ + path;
    std::string found = FindCueDataFile(path);
    if (found.empty()) throw CueSheetError("File '" + path + "' not exists.", Where(line), name);
    return found;
  }

  uint64_t FileBytes(const std::string& path) {
    const auto known = fileSizes_.find(path);
    if (known != fileSizes_.end()) return known->second;
    // Several tracks often share one file, so its size is asked once. The right side runs first:
    // if file_size throws, no entry of size 0 is left in the map.
    return fileSizes_[path] = static_cast<uint64_t>(std::filesystem::file_size(path));
  }

  // FILE/AUDIOFILE "name" [#offset] start [length]; DATAFILE "name" [#offset] [length].
  void FilePiece(Track& track, std::size_t line, bool audio) {
    Piece piece;
    piece.zero = false;
    piece.file = DataFile(Take(Token::kString, "the data file's name in quotes", line).text, line);
    // The # offset is always in bytes, even for audio, where the start after it may be a time or a
    // count of samples. The two add up.
    if (PeekNumber() && Peek()->text[0] == '#') piece.start = Number(tokens_[at_++].text.substr(1), line);
    if (audio) piece.start += Bytes(track, line);
    uint64_t length = PeekNumber() ? Bytes(track, line) : 0;
    const uint64_t size = FileBytes(piece.file);
    // Must come before the subtractions below, which would wrap around if start were past size. An
    // empty file is refused here too, as 0 >= 0.
    if (piece.start >= size) Refuse(line, "the data begin at byte " + std::to_string(piece.start) + ", past the end of the file (" + std::to_string(size) + " bytes)");
    // A length that is absent or given as 0 means the rest of the file.
    if (length == 0) length = size - piece.start;
    if (length > size - piece.start)
      Refuse(line, "the data run past the end of the file (" + std::to_string(size) + " bytes)");
    piece.bytes = length;
    track.pieces.push_back(std::move(piece));
  }

  // Reads one statement with its arguments and leaves at_ on the word after it. A new statement
  // has to consume its arguments here, or they are read as statements and refused.
  void Statement() {
    const Token& token = tokens_[at_++];
    const std::size_t line = token.line;
    if (token.kind != Token::kWord) Refuse(line, "a statement was expected here");
    const std::string& word = token.text;
    if (word == "CD_DA" || word == "CD_ROM" || word == "CD_ROM_XA" || word == "COPY" || word == "PRE_EMPHASIS" ||
        word == "TWO_CHANNEL_AUDIO" || word == "FOUR_CHANNEL_AUDIO") {
      // These flags and disc types are accepted and dropped; no record is changed by them.
      return;
    } else if (word == "NO") {
      if (!PeekWord("COPY") && !PeekWord("PRE_EMPHASIS")) Refuse(line, "NO is followed by COPY or PRE_EMPHASIS");
      ++at_;
    } else if (word == "CATALOG" || word == "ISRC") {
      // The text has to be there but is not kept.
      Take(Token::kString, word + "'s text in quotes", line);
    } else if (word == "CD_TEXT") {
      SkipBlock(line);
    } else if (word == "TRACK") {
      NewTrack(line);
    } else if (word == "SILENCE" || word == "ZERO") {
      Track& track = Current(line, word);
      // ZERO may name a mode and a sub-channel mode for its blocks; the track's own sizes hold.
      for (int words = 0; words < 2 && Peek() && Peek()->kind == Token::kWord && IsModeWord(Peek()->text); ++words) ++at_;
      track.pieces.push_back({true, {}, 0, Bytes(track, line)});
    } else if (word == "FILE" || word == "AUDIOFILE" || word == "DATAFILE") {
      FilePiece(Current(line, word), line, word != "DATAFILE");
    } else if (word == "START") {
      Track& track = Current(line, word);
      if (track.start) Refuse(line, "a track has one START or PREGAP");
      if (PeekNumber()) {
        track.start = Bytes(track, line);
      } else {
        // A bare START stands where the data gathered so far end. After SILENCE 00:02:00 in an
        // audio track that is 352800 bytes, so statement order matters here.
        uint64_t sofar = 0;
        for (const Piece& piece : track.pieces) sofar += piece.bytes;
        track.start = sofar;
      }
    } else if (word == "PREGAP") {
      Track& track = Current(line, word);
      if (track.start || !track.pieces.empty()) Refuse(line, "PREGAP comes once, before the track's data");
      track.pieces.push_back({true, {}, 0, Bytes(track, line)});
      // The gap is entered both as zeros and as the start, so the two agree when Build compares
      // them. A later START is then refused, as start is already set.
      track.start = track.pieces.back().bytes;
    } else if (word == "INDEX") {
      // The position is still parsed, so a malformed one is refused and at_ moves past it.
      Bytes(Current(line, word), line);  // indexes after the start do not move it
    } else if (word == "FIFO") {
      Refuse(line, "a track read from a FIFO has no data file to open" + std::string(kWayOut));
    } else {
      Refuse(line, "'" + word + "' is not a statement of a .toc file");
    }
  }

  void NewTrack(std::size_t line) {
    if (pending_.size() >= kMaxTracks) Refuse(line, "a disc holds at most 99 tracks");
    const std::string mode = Take(Token::kWord, "the track's mode", line).text;
    Track next;
    next.line = line;
    if (mode == "AUDIO") next.mode = kModeAudio;
    else if (mode == "MODE1") next.mode = kModeMode1_2048;
    else if (mode == "MODE1_RAW") next.mode = kModeMode1_2352;
    else if (mode == "MODE2" || mode == "MODE2_FORM_MIX") next.mode = kModeMode2_2336;
    else if (mode == "MODE2_RAW") next.mode = kModeMode2_2352;
    else if (mode == "MODE0" || mode == "MODE2_FORM1" || mode == "MODE2_FORM2")
      Refuse(line, mode + " tracks are not read" + kWayOut);
    else Refuse(line, "'" + mode + "' is not a track mode");
    if (PeekWord("RW") || PeekWord("RW_RAW")) Refuse(line, "tracks with sub-channel data are not read" + std::string(kWayOut));
    next.blockBytes = static_cast<uint64_t>(CueSectorBytes(next.mode));
    pending_.push_back(std::move(next));
    // push_back may move the whole vector, so the pointer is set anew after it. A pointer or
    // reference to an earlier track must not be kept across this call.
    track_ = &pending_.back();
  }

  static bool IsModeWord(const std::string& word) {
    for (const char* mode : {"AUDIO", "MODE0", "MODE1", "MODE1_RAW", "MODE2", "MODE2_FORM1", "MODE2_FORM2",
                             "MODE2_FORM_MIX", "MODE2_RAW", "RW", "RW_RAW"})
      if (word == mode) return true;
    return false;
  }

  static uint64_t Blocks(uint64_t bytes, uint64_t blockBytes) { return (bytes + blockBytes - 1) / blockBytes; }

  // Zeros, then one run of one data file, then zeros after the data (a gap before the next
  // track, which no file holds, as a cue sheet's POSTGAP): what a track of the list can be.
  void Close(std::vector<std::unique_ptr<TMyTrack>>& out) {
    // Order matters: Build places a track after those built before it. If one is refused, the
    // earlier records are already in out.
    for (const Track& track : pending_) out.push_back(Build(track));
  }

  // Fits the pieces of one track into a single record and moves disc_ past it.
  std::unique_ptr<TMyTrack> Build(const Track& track) {
    const std::string name = "track " + std::string(tracks_ < 9 ? "0" : "") + std::to_string(tracks_ + 1);
    std::size_t i = 0;
    uint64_t zeros = 0;
    for (; i < track.pieces.size() && track.pieces[i].zero; ++i) zeros += track.pieces[i].bytes;
    if (i == track.pieces.size()) Refuse(track.line, name + " has no data file" + kWayOut);
    Piece data = track.pieces[i];
    uint64_t after = 0;
    for (++i; i < track.pieces.size(); ++i) {
      const Piece& piece = track.pieces[i];
      // Pieces that follow on in the same file are joined: bytes 0 to 999 and then a piece from
      // 1000 make one run. Once zeros have come in between, they no longer join, since the record
      // has no place for a hole.
      if (!piece.zero && after == 0 && piece.file == data.file && piece.start == data.start + data.bytes) {
        data.bytes += piece.bytes;
        continue;
      }
      if (!piece.zero) Refuse(track.line, name + " takes its data from more than one place" + kWayOut);
      after += piece.bytes;
    }
    // A last block that is only partly filled counts as a whole one.
    const uint64_t zeroBlocks = Blocks(zeros, track.blockBytes);
    const uint64_t dataBlocks = Blocks(data.bytes, track.blockBytes);
    const uint64_t start = Blocks(track.start.value_or(0), track.blockBytes);
    // Leading zeros have to be exactly the gap. With 150 blocks of SILENCE, START 00:01:00 gives
    // 75 and is refused, as is a missing START, which counts as 0. Past this test start is never
    // below zeroBlocks, so gapInFile cannot wrap.
    if (zeroBlocks > 0 && start != zeroBlocks)
      Refuse(track.line, name + " has zeros inside its data (START does not stand where they end)" + kWayOut);
    // Leaves at least one sector from the start on, so Length is above 0.
    if (start >= zeroBlocks + dataBlocks) Refuse(track.line, name + "'s START lies at or past the end of its data");
    const int64_t at = disc_ + static_cast<int64_t>(start);
    // Also bounds both gaps, neither of which exceeds at, so their casts to int32_t below lose
    // nothing.
    if (at > kMaxStartSectors) Refuse(track.line, name + " starts past 99 minutes, which a track list cannot keep");
    const uint64_t gapInFile = start - zeroBlocks;
    if (dataBlocks - gapInFile > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      Refuse(track.line, name + " is too long");
    auto record = std::make_unique<TMyTrack>();
    record->Session = 1;
    record->Mode = track.mode;
    record->DataFile = data.file;
    record->SectorBytes = static_cast<uint16_t>(track.blockBytes);
    record->PregapNotInFile = static_cast<int32_t>(zeroBlocks);
    record->Pregap = static_cast<int32_t>(gapInFile);
    // Points at the start itself, past a gap held in the file. With START 00:02:00 and no zeros in
    // front, 150 blocks are skipped here and Pregap records them.
    record->FileOffset = data.start + gapInFile * track.blockBytes;
    record->Length = static_cast<int32_t>(dataBlocks - gapInFile);
    record->StartMinute = ToBcd(static_cast<int>(at / 4500));
    record->StartSecond = ToBcd(static_cast<int>(at / 75 % 60));
    record->StartFrame = ToBcd(static_cast<int>(at % 75));
    // A track that starts at 150 with 1000 sectors leaves disc_ at 1150; a next track with a gap
    // of 150 then starts at 1300, which is 00:17:25.
    disc_ = at + record->Length + static_cast<int64_t>(Blocks(after, track.blockBytes));
    if (firstFile_.empty()) firstFile_ = data.file;
    ++tracks_;
    return record;
  }

  // Puts the tens in the high four bits: 42 becomes 0x42. Values must lie in 0 to 99, which the
  // limit on the start ensures for minutes.
  static uint8_t ToBcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

  std::vector<std::string> lines_;
  std::string folder_;
  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  std::vector<Track> pending_;
  Track* track_ = nullptr;
  int tracks_ = 0;
  int64_t disc_ = 0;  // sectors from the disc's start to the end of the last track built
  std::string firstFile_;
  std::map<std::string, uint64_t> fileSizes_;
};

}  // namespace

bool IsTocFileName(const std::string& fileName) {
  if (fileName.size() < 4) return false;
  std::string extension = fileName.substr(fileName.size() - 4);
  // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
  // from 0x80 on can be as plain char.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  return extension == ".toc";
}

std::string ReadTocFile(const std::string& tocFile, std::vector<std::unique_ptr<TMyTrack>>& tracks) {
  std::vector<std::string> lines;
  // A false result is the size limit.
  if (!ReadCueLines(tocFile, lines))
    throw CueSheetError(kAborted, "the file is larger than " + std::to_string(kMaxCueSheetBytes >> 20) +
                                      " MiB; a .toc file is a few hundred bytes");
  return TocReader(std::move(lines), CueFolder(tocFile)).Read(tracks);
}

}  // namespace voluminar
