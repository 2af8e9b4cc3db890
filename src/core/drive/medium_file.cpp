/*
 * Turns the text of a medium file into a Medium and back, and carries that text to and from disk.
 * ParseMedium cuts each line into words and hands them, behind a Words cursor, to the parser of
 * its setting; CheckLayout then tests the finished Medium as a whole, so settings after the first
 * line may come in any order as long as the tracks keep theirs. FormatMedium writes the same words
 * these parsers accept, so a change to one side needs its match on the other. ReadMediumFile and
 * WriteMediumFile put file access around the two.
 */
#include "core/drive/medium_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <system_error>

#include "core/platform/file_io.h"
#include "core/platform/replacing_file.h"

namespace voluminar {
namespace {

// FormatMedium spells this word out in its own first line, so the two must change together.
constexpr std::string_view kMagic = "voluminar-medium";

struct NamedType {
  MediumType type;
  const char* name;
};
// Read in both directions: ParseType looks up by name, MediumTypeName by type. A type without a
// row here would be written as "none" and come back as an empty drive.
constexpr NamedType kTypeNames[] = {
    {MediumType::None, "none"},       {MediumType::CdRom, "cd-rom"},      {MediumType::CdR, "cd-r"},
    {MediumType::CdRw, "cd-rw"},      {MediumType::DvdRom, "dvd-rom"},    {MediumType::DvdPlusR, "dvd+r"},
    {MediumType::DvdPlusRw, "dvd+rw"}, {MediumType::DvdMinusR, "dvd-r"},
};

// Being noreturn, this lets functions such as ParseType end in a call to it without returning a
// value.
[[noreturn]] void Fail(std::size_t lineNumber, const std::string& why) {
  throw MediumFileError("medium file line " + std::to_string(lineNumber) + ": " + why);
}

// One line cut into words; a word in double quotes may hold blanks, with \" and \\ inside.
std::vector<std::string> SplitWords(std::string_view line, std::size_t lineNumber) {
  // For example, file "my disc.iso" # old gives the two words file and my disc.iso. A quote is
  // special only where a word begins, and a pair of quotes with nothing inside gives an empty
  // word.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Counting the carriage return as a blank lets files with CR LF line ends read the same.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Tested only where a word would begin, so disc#1.iso stays one word.
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // The character after a backslash is taken as it stands, so an escaped quote does not
        // close the word and \n is just the letter n.
        if (d == '\\' && i < line.size()) d = line[i++];
        word.push_back(d);
      }
      if (!closed) Fail(lineNumber, "a quoted word has no closing quote");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word.push_back(line[i++]);
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Reads the words of one line from the front.
class Words {
 public:
  // The line number travels with the words so that each parser can name the line it fails on.
  Words(std::vector<std::string> words, std::size_t lineNumber) : words_(std::move(words)), line_(lineNumber) {}

  bool Done() const { return next_ >= words_.size(); }
  // Has no bounds check, so callers test Done() first.
  const std::string& Peek() const { return words_[next_]; }
  std::size_t Line() const { return line_; }

  // The returned reference points into words_, which does not change after construction, so it
  // stays valid through later calls for as long as this object lives.
  const std::string& Take(const char* what) {
    if (Done()) Fail(line_, std::string("missing ") + what);
    return words_[next_++];
  }

  // The whole word must be digits of the base: from_chars stops at the first other character, and
  // the end test then refuses 12x, or 0x52 in base 16. Signs, an empty word and values beyond 64
  // bits fail too. max itself is allowed.
  uint64_t Number(const char* what, uint64_t max, int base = 10) {
    const std::string& word = Take(what);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    if (error != std::errc() || end != word.data() + word.size() || value > max)
      Fail(line_, std::string(what) + " must be a number up to " + std::to_string(max) + ", not \"" + word + "\"");
    return value;
  }

  // The limit of 0x7FFFFFFF makes the cast lossless and keeps the sum of two such values, at most
  // 0xFFFFFFFE, inside 32 bits, which MediumTrack::End() relies on.
  uint32_t Blocks(const char* what) { return static_cast<uint32_t>(Number(what, kMaxMediumBlocks)); }

  bool YesNo(const char* what) {
    const std::string& word = Take(what);
    if (word == "yes" || word == "1") return true;
    if (word == "no" || word == "0") return false;
    Fail(line_, std::string(what) + " must be yes or no");
  }

  // ParseMedium calls this after each setting, so surplus words are an error instead of being
  // silently dropped.
  void End() {
    if (!Done()) Fail(line_, "unexpected \"" + words_[next_] + "\"");
  }

 private:
  std::vector<std::string> words_;
  std::size_t line_;
  std::size_t next_ = 0;
};

MediumType ParseType(Words& words) {
  const std::string& name = words.Take("medium type");
  for (const NamedType& named : kTypeNames)
    if (name == named.name) return named.type;
  Fail(words.Line(), "unknown medium type \"" + name + "\"");
}

DiscStatus ParseStatus(Words& words) {
  const std::string& name = words.Take("disc status");
  if (name == "empty") return DiscStatus::Empty;
  if (name == "appendable") return DiscStatus::Appendable;
  if (name == "complete") return DiscStatus::Complete;
  Fail(words.Line(), "disc status must be empty, appendable or complete");
}

// Takes pairs in either order, and either may be absent: "speed read 7056" leaves writeSpeed as it
// was.
void ParseSpeed(Words& words, Medium& medium) {
  while (!words.Done()) {
    const std::string key = words.Take("speed");
    const auto value = static_cast<uint16_t>(words.Number("speed in kB/s", 0xFFFF));
    if (key == "read")
      medium.readSpeed = value;
    else if (key == "write")
      medium.writeSpeed = value;
    else
      Fail(words.Line(), "speed is given as read N write N");
  }
}

// Name and value pairs in any order; a parameter not named keeps the value page already has, which
// on the first such line is the default from WriteParameters. Each maximum also ensures that the
// cast to the narrower field loses nothing.
void ParseWriteParameters(Words& words, WriteParameters& page) {
  while (!words.Done()) {
    const std::string key = words.Take("write parameter");
    if (key == "type")
      page.writeType = static_cast<uint8_t>(words.Number("write type", 15));
    else if (key == "test-write")
      page.testWrite = words.YesNo("test-write");
    else if (key == "track-mode")
      page.trackMode = static_cast<uint8_t>(words.Number("track mode", 15));
    else if (key == "block-type")
      page.dataBlockType = static_cast<uint8_t>(words.Number("data block type", 15));
    else if (key == "multi-session")
      page.multiSession = static_cast<uint8_t>(words.Number("multi-session", 3));
    else if (key == "session-format")
      page.sessionFormat = static_cast<uint8_t>(words.Number("session format", 255));
    else if (key == "pause")
      page.audioPause = static_cast<uint16_t>(words.Number("audio pause", 0xFFFF));
    else if (key == "sub-header")
      for (uint8_t& byte : page.subHeader) byte = static_cast<uint8_t>(words.Number("sub-header byte", 255));
    else
      Fail(words.Line(), "unknown write parameter \"" + key + "\"");
  }
}

// The track number comes first, then the fields in any order. A field left out keeps its default,
// except the three that have no usable one.
MediumTrack ParseTrack(Words& words) {
  MediumTrack track;
  track.number = static_cast<uint32_t>(words.Number("track number", kMaxMediumTracks));
  // Flags are needed because 0 is a valid start and a valid length, so the values alone cannot
  // show whether a field was given.
  bool haveFile = false, haveLength = false, haveStart = false;
  while (!words.Done()) {
    const std::string key = words.Take("track field");
    if (key == "session") {
      track.session = static_cast<uint32_t>(words.Number("session number", kMaxMediumTracks));
    } else if (key == "audio" || key == "mode1" || key == "mode2") {
      // The mode is a bare word with no value after it, as is "open".
      track.mode = key == "audio" ? SectorMode::Audio : key == "mode1" ? SectorMode::Mode1 : SectorMode::Mode2;
    } else if (key == "start") {
      track.start = words.Blocks("track start");
      haveStart = true;
    } else if (key == "pregap") {
      track.pregap = words.Blocks("pregap");
    } else if (key == "length") {
      track.length = words.Blocks("track length");
      haveLength = true;
    } else if (key == "file") {
      track.dataFile = words.Take("data file");
      // An empty quoted name counts as no file at all.
      haveFile = !track.dataFile.empty();
    } else if (key == "offset") {
      track.offset = words.Number("data offset", kMaxDataOffset);
    } else if (key == "sector") {
      const uint64_t size = words.Number("sector size", 2352);
      // Number has only capped the size at 2352; this narrows it to the three block layouts.
      if (size != 2048 && size != 2336 && size != 2352) Fail(words.Line(), "sector size must be 2048, 2336 or 2352");
      track.sectorSize = static_cast<uint16_t>(size);
    } else if (key == "open") {
      track.open = true;
    } else {
      Fail(words.Line(), "unknown track field \"" + key + "\"");
    }
  }
  if (!haveStart || !haveLength || !haveFile) Fail(words.Line(), "a track needs start, length and file");
  // Number accepts 0, so the lower bound is tested here. It also catches a track line without a
  // session number of its own only if that default were 0, which it is not: such a track is in
  // session 1.
  if (track.number == 0 || track.session == 0) Fail(words.Line(), "track and session numbers start at 1");
  return track;
}

// Each line adds one fault. Ranges and refused opcodes pile up over several lines, while a later
// count or delay replaces an earlier one.
void ParseFault(Words& words, MediumFaults& faults) {
  const std::string kind = words.Take("fault");
  auto range = [&] {
    BlockRange r;
    r.first = words.Blocks("first block");
    r.last = words.Blocks("last block");
    // Both ends belong to the range, so 500 500 is valid and means one block.
    if (r.last < r.first) Fail(words.Line(), "a block range runs from its first block to a later one");
    return r;
  };
  if (kind == "not-ready") {
    // Done() guards Peek(); when the word is missing, control goes on to Number, which reports it.
    if (!words.Done() && words.Peek() == "always") {
      words.Take("count");
      faults.alwaysNotReady = true;
    } else {
      faults.notReadyCount = static_cast<uint32_t>(words.Number("not-ready count (or always)", 0xFFFFFFFF));
    }
    return;
  }
  if (kind == "unreadable" || kind == "unwritable") {
    auto& list = kind == "unreadable" ? faults.unreadable : faults.unwritable;
    // The limit holds for each of the two lists by itself.
    if (list.size() >= kMaxFaultEntries) Fail(words.Line(), "too many block ranges");
    list.push_back(range());
  } else if (kind == "refuse") {
    if (faults.refusedOpcodes.size() >= kMaxFaultEntries) Fail(words.Line(), "too many refused opcodes");
    // Read in base 16 without a prefix: 52 becomes 0x52, which is 82.
    faults.refusedOpcodes.push_back(static_cast<uint8_t>(words.Number("opcode (hex)", 0xFF, 16)));
  } else if (kind == "delay-ms") {
    faults.delayMs = static_cast<uint32_t>(words.Number("delay in ms", 600000));
  } else {
    Fail(words.Line(), "unknown fault \"" + kind + "\"");
  }
}

// Holds the rules that span several lines and so can be tested only after the last one; its
// messages therefore name a track, not a line.
void CheckLayout(const Medium& medium) {
  auto fail = [](const std::string& why) -> void { throw MediumFileError("medium file: " + why); };
  if (medium.type == MediumType::None) {
    if (!medium.tracks.empty()) fail("an empty drive holds no tracks");
    // Without a disc, the capacity, status and session count are left unchecked.
    return;
  }
  if (medium.capacity == 0) fail("a disc needs a capacity of at least one block");
  // First block after the previous track; 0 before track 1.
  uint32_t end = 0;
  for (std::size_t i = 0; i < medium.tracks.size(); ++i) {
    const MediumTrack& track = medium.tracks[i];
    const std::string name = "track " + std::to_string(track.number);
    // Numbers must run 1, 2, 3 in file order, which rules out gaps and duplicates.
    if (track.number != i + 1) fail(name + " stands where track " + std::to_string(i + 1) + " belongs");
    const uint32_t previousSession = i == 0 ? 1 : medium.tracks[i - 1].session;
    if (track.session != previousSession && track.session != previousSession + 1)
      fail(name + " is in session " + std::to_string(track.session) + ", which does not follow the track before");
    // Track 1 is compared with an assumed previous session of 1, so the test above would let it be
    // in session 2; this one does not.
    if (i == 0 && track.session != 1) fail("track 1 is in session 1");
    // The first half keeps the unsigned subtraction from wrapping. With track 1 at blocks 0 to
    // 1704, a track with start 1855 and pregap 150 begins at 1705, equal to end, and fits. Unused
    // blocks between tracks are allowed.
    if (track.pregap > track.start || track.start - track.pregap < end) fail(name + " overlaps the track before it");
    // Ending exactly at the capacity is allowed.
    if (static_cast<uint64_t>(track.start) + track.length > medium.capacity) fail(name + " ends beyond the capacity");
    if (track.open && i + 1 != medium.tracks.size()) fail("only the last track can be open");
    if (IsDvd(medium.type) && (track.mode != SectorMode::Mode1 || track.sectorSize != 2048))
      fail(name + ": DVD tracks are Mode 1 in 2048-byte blocks");
    if (track.mode == SectorMode::Audio && track.sectorSize != 2352) fail(name + ": audio blocks are 2352 bytes");
    if (track.mode == SectorMode::Mode1 && track.sectorSize == 2336) fail(name + ": Mode 1 blocks are 2048 or 2352 bytes");
    const uint64_t before = static_cast<uint64_t>(track.pregap) * track.sectorSize;
    // The offset belongs to block start, and the pregap lies in front of it in the file: 150
    // blocks of 2352 bytes need an offset of at least 352800. The product is formed in 64 bits
    // because a large pregap would overflow 32.
    if (track.offset < before) fail(name + ": its pregap would lie before the start of its data file");
    end = track.End();
  }
  // Sessions start at 1 and rise by at most one from track to track, so the last track's number is
  // also the count of sessions holding tracks.
  const uint32_t lastSession = medium.tracks.empty() ? 0 : medium.tracks.back().session;
  const bool openTrack = !medium.tracks.empty() && medium.tracks.back().open;
  switch (medium.status) {
    case DiscStatus::Empty:
      if (!medium.tracks.empty() || medium.closedSessions != 0) fail("an empty disc holds no tracks or sessions");
      break;
    case DiscStatus::Complete:
      // Looking at the last track is enough, since the loop has refused an open track anywhere
      // else.
      if (medium.tracks.empty() || openTrack || medium.closedSessions != lastSession)
        fail("a complete disc has every track and session closed");
      break;
    case DiscStatus::Appendable:
      if (medium.tracks.empty()) fail("an appendable disc holds a track");
      // Either the last session is closed or it is the one still being filled: with tracks up to
      // session 2, closed-sessions may be 2 or 1.
      if (medium.closedSessions != lastSession && medium.closedSessions + 1 != lastSession)
        fail("closed-sessions does not match the sessions of the tracks");
      if (openTrack && medium.closedSessions == lastSession) fail("an open track lies in a closed session");
      break;
  }
  // Together with the Complete case above, this means a pressed disc has at least one track.
  if (IsPressed(medium.type) && medium.status != DiscStatus::Complete) fail("a pressed disc is complete");
}

// Adds the backslashes that SplitWords takes away again, so names with blanks, quotes or # come
// back unchanged.
std::string Quote(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Gives two digits even for small values, 5 becoming 05, which the fixed width of a CD-TEXT pack
// depends on.
std::string Hex(uint8_t value) {
  const char* digits = "0123456789abcdef";
  return std::string{digits[value >> 4], digits[value & 15]};
}

// 36 hex digits.
std::array<uint8_t, 18> ParseCdTextPack(Words& words) {
  const std::string& hex = words.Take("CD-TEXT pack");
  std::array<uint8_t, 18> pack{};
  // Checked before the loop so that each pair of digits read below lies inside the word.
  if (hex.size() != pack.size() * 2) Fail(words.Line(), "a CD-TEXT pack is 36 hex digits");
  for (std::size_t i = 0; i < pack.size(); ++i) {
    const auto [end, error] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, pack[i], 16);
    // The end test catches a pair such as 4g, where from_chars reads one digit and stops without
    // an error.
    if (error != std::errc() || end != hex.data() + 2 * i + 2) Fail(words.Line(), "a CD-TEXT pack is 36 hex digits");
  }
  return pack;
}

}  // namespace

// Starts from a default Medium, so a setting the text leaves out keeps its default. Where a
// single-valued setting is repeated, the last line counts.
Medium ParseMedium(std::string_view text) {
  if (text.size() > kMaxMediumFileBytes) throw MediumFileError("medium file: larger than any medium file");
  Medium medium;
  bool sawMagic = false, sawType = false;
  std::size_t lineNumber = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    // The last line may lack its newline; position then moves past the end of the text and the
    // loop stops.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(position, end - position);
    position = end + 1;
    // Blank and comment lines are counted too, so the number matches what a text editor shows.
    ++lineNumber;
    if (line.find('\0') != std::string_view::npos) Fail(lineNumber, "holds a zero byte");
    Words words(SplitWords(line, lineNumber), lineNumber);
    // Also skips blank and comment lines in front of the format line.
    if (words.Done()) continue;
    const std::string key = words.Take("setting");
    if (!sawMagic) {
      if (key != kMagic) throw MediumFileError("not a medium file: it does not begin with \"voluminar-medium 1\"");
      // Number refuses versions above 1, which leaves 0 for this comparison to refuse.
      if (words.Number("format version", 1) != 1) Fail(lineNumber, "format version 1 is the one known");
      sawMagic = true;
    } else if (key == "drive") {
      const std::string& model = words.Take("drive model");
      if (model == "recorder")
        medium.drive = DriveModel::Recorder;
      else if (model == "reader")
        medium.drive = DriveModel::Reader;
      else
        Fail(lineNumber, "drive must be recorder or reader");
    } else if (key == "type") {
      medium.type = ParseType(words);
      sawType = true;
    } else if (key == "capacity") {
      medium.capacity = words.Blocks("capacity");
    } else if (key == "status") {
      medium.status = ParseStatus(words);
    } else if (key == "closed-sessions") {
      medium.closedSessions = static_cast<uint32_t>(words.Number("closed sessions", kMaxMediumTracks));
    } else if (key == "tray") {
      const std::string& state = words.Take("tray state");
      if (state != "open" && state != "closed") Fail(lineNumber, "tray must be open or closed");
      medium.trayOpen = state == "open";
    } else if (key == "locked") {
      medium.locked = words.YesNo("locked");
    } else if (key == "speed") {
      ParseSpeed(words, medium);
    } else if (key == "write-parameters") {
      ParseWriteParameters(words, medium.write);
    } else if (key == "track") {
      if (medium.tracks.size() >= kMaxMediumTracks) Fail(lineNumber, "more than 99 tracks");
      medium.tracks.push_back(ParseTrack(words));
    } else if (key == "fault") {
      ParseFault(words, medium.faults);
    } else if (key == "session-at-once") {
      medium.sessionAtOnce = words.YesNo("session-at-once");
    } else if (key == "cd-text") {
      if (medium.cdText.size() >= kMaxMediumCdTextPacks) Fail(lineNumber, "more CD-TEXT packs than a lead-in holds");
      medium.cdText.push_back(ParseCdTextPack(words));
    } else {
      Fail(lineNumber, "unknown setting \"" + key + "\"");
    }
    words.End();
  }
  // Reached when the text is empty or holds only blanks and comments.
  if (!sawMagic) throw MediumFileError("not a medium file: it does not begin with \"voluminar-medium 1\"");
  // The default type is None, so without this test a forgotten type line would pass for an empty
  // drive.
  if (!sawType) throw MediumFileError("medium file: no type line");
  CheckLayout(medium);
  return medium;
}

// Settings at their defaults may be left out, as pregap, open and session-at-once are, because
// ParseMedium fills them in from a fresh Medium.
std::string FormatMedium(const Medium& medium) {
  std::string out = "voluminar-medium 1\n";
  out += std::string("drive ") + (medium.drive == DriveModel::Reader ? "reader" : "recorder") + "\n";
  out += std::string("type ") + MediumTypeName(medium.type) + "\n";
  out += "capacity " + std::to_string(medium.capacity) + "\n";
  out += std::string("status ") + DiscStatusName(medium.status) + "\n";
  out += "closed-sessions " + std::to_string(medium.closedSessions) + "\n";
  out += std::string("tray ") + (medium.trayOpen ? "open" : "closed") + "\n";
  out += std::string("locked ") + (medium.locked ? "yes" : "no") + "\n";
  out += "speed read " + std::to_string(medium.readSpeed) + " write " + std::to_string(medium.writeSpeed) + "\n";
  const WriteParameters& page = medium.write;
  out += "write-parameters type " + std::to_string(page.writeType) + " test-write " + (page.testWrite ? "1" : "0") +
         " track-mode " + std::to_string(page.trackMode) + " block-type " + std::to_string(page.dataBlockType) +
         " multi-session " + std::to_string(page.multiSession) + " session-format " +
         std::to_string(page.sessionFormat) + " pause " + std::to_string(page.audioPause) + " sub-header";
  for (uint8_t byte : page.subHeader) out += " " + std::to_string(byte);
  out += "\n";
  for (const MediumTrack& track : medium.tracks) {
    out += "track " + std::to_string(track.number) + " session " + std::to_string(track.session) + " " +
           SectorModeName(track.mode) + " start " + std::to_string(track.start);
    if (track.pregap != 0) out += " pregap " + std::to_string(track.pregap);
    out += " length " + std::to_string(track.length) + " file " + Quote(track.dataFile) + " offset " +
           std::to_string(track.offset) + " sector " + std::to_string(track.sectorSize);
    if (track.open) out += " open";
    out += "\n";
  }
  if (!medium.sessionAtOnce) out += "session-at-once no\n";
  for (const auto& pack : medium.cdText) {
    out += "cd-text ";
    for (const uint8_t byte : pack) out += Hex(byte);
    out += "\n";
  }
  const MediumFaults& faults = medium.faults;
  // With alwaysNotReady set, a remaining notReadyCount is not written, so it reads back as 0.
  if (faults.alwaysNotReady)
    out += "fault not-ready always\n";
  else if (faults.notReadyCount != 0)
    out += "fault not-ready " + std::to_string(faults.notReadyCount) + "\n";
  for (const BlockRange& r : faults.unreadable)
    out += "fault unreadable " + std::to_string(r.first) + " " + std::to_string(r.last) + "\n";
  for (const BlockRange& r : faults.unwritable)
    out += "fault unwritable " + std::to_string(r.first) + " " + std::to_string(r.last) + "\n";
  for (uint8_t opcode : faults.refusedOpcodes) out += "fault refuse " + Hex(opcode) + "\n";
  if (faults.delayMs != 0) out += "fault delay-ms " + std::to_string(faults.delayMs) + "\n";
  return out;
}

Medium ReadMediumFile(const std::string& path) {
  // O_NONBLOCK keeps open from waiting for a writer when path names a FIFO.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) throw std::system_error(errno, std::generic_category(), path);
  // One byte more than the limit: a longer file fills the buffer, and ParseMedium then refuses it
  // by size instead of parsing a cut-off text.
  std::string text(kMaxMediumFileBytes + 1, '\0');
  const std::size_t got = ReadAt(file.Get(), 0, reinterpret_cast<uint8_t*>(text.data()), text.size(), path);
  text.resize(got);
  try {
    return ParseMedium(text);
  } catch (const MediumFileError& error) {
    // The parser knows only line numbers, so the path is put in front here.
    throw MediumFileError(path + ": " + error.what());
  }
}

void WriteMediumFile(const std::string& path, const Medium& medium) {
  const std::string text = FormatMedium(medium);
  ReplacingFile file(path);
  WriteAll(file.Descriptor(), reinterpret_cast<const uint8_t*>(text.data()), text.size(), path);
  // Comes after the whole text is written; if WriteAll throws, this is not reached.
  file.Commit();
}

// With the medium file /discs/a.txt, the name disc.iso becomes /discs/disc.iso. If the medium
// file's path has no slash, the name is returned as it is and so is relative to the working
// directory.
std::string ResolveDataFile(const std::string& mediumFile, const std::string& dataFile) {
  if (!dataFile.empty() && dataFile.front() == '/') return dataFile;
  const std::size_t slash = mediumFile.rfind('/');
  if (slash == std::string::npos) return dataFile;
  return mediumFile.substr(0, slash + 1) + dataFile;
}

const char* MediumTypeName(MediumType type) {
  for (const NamedType& named : kTypeNames)
    if (named.type == type) return named.name;
  return "none";
}

// These words are the ones ParseStatus compares with, so a new status needs both.
const char* DiscStatusName(DiscStatus status) {
  switch (status) {
    case DiscStatus::Empty: return "empty";
    case DiscStatus::Appendable: return "appendable";
    case DiscStatus::Complete: return "complete";
  }
  return "empty";
}

// ParseTrack tests for these same words. The return after the switch serves only a value outside
// the enumerators.
const char* SectorModeName(SectorMode mode) {
  switch (mode) {
    case SectorMode::Audio: return "audio";
    case SectorMode::Mode1: return "mode1";
    case SectorMode::Mode2: return "mode2";
  }
  return "mode1";
}

}  // namespace voluminar
