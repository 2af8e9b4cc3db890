/*
 * Lists what an image holds as lines on standard output. AddLsCommand binds the command line to an
 * LsOptions and stores the work in run, which main calls after parsing. RunLs then opens the image
 * and either prints one line a track for an audio image or walks the records below the entry PATH
 * names. Both ways put their lines into one Listing, which buffers them and remembers the write
 * that failed. The walk checks that state before each entry, and WrittenOrNot turns it into the
 * exit status after the last Flush.
 */
#include "cli/ls_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/image_access.h"
#include "cli/terminal_interaction.h"
#include "cli/terminal_text.h"
#include "core/audio/track_time.h"

namespace voluminar::cli {
namespace {

struct LsOptions {
  std::string image;
  std::string path = "/";
  bool longFormat = false;
  std::optional<int> track;
};

constexpr const char* kLsDescription = "List the files and folders of an image, everything below PATH";

constexpr const char* kLsFooter = R"(Each line is one entry's path from the image's root, a folder before what it holds,
in the order of the image's records. Names are the Joliet names when the image has them,
else the ISO 9660 names as they stand (with ;1 where the image has it), but for the dot of
a name without extension: README.;1 is shown as README;1. With -l a line starts with d
(folder) or - (file), the size in bytes and the date of the entry's record (the instant it
names, in local time).

An image with Rock Ridge shows its Rock Ridge names, and -l its modes as POSIX mode strings
(drwxr-xr-x, -rw-r--r--, lrwxrwxrwx), its Rock Ridge modify time where an entry has one (as
extract sets it) and a symbolic link's target, byte for byte, after " -> ".

PATH is found letter case ignored; a name may be given without its ;1.

An audio image holds tracks, not files: ls lists one line a track, "Track 01  03:20:15" (its
length in minutes:seconds:frames, 75 frames a second); with -l also its bytes of audio and
where it starts, after the tracks and gaps before it.

Control characters, bidi marks and bytes that are not text in a name are shown as escapes
(\n, \t, \x1b, \u202e), a backslash as \\: one line is always one entry.

Exit status: 0 listed; 1 the image could not be read or PATH is not in it; 2 a wrong
command line; 141 the reader of the listing went away (| head).

Examples:
  voluminar-cli ls disc.iso
  voluminar-cli ls -l disc.iso /docs
)";

// "drwxr-xr-x", "lrwxrwxrwx", "-rwsr-xr-x": a POSIX mode as ls shows it.
std::array<char, 10> RockRidgeModeText(uint32_t mode) {
  // The result is ten characters with no terminating zero, so a caller has to copy it by length.
  // Mode 0104755 has the type bits 0100000, which fall to the default '-', then gives rwxr-xr-x,
  // and its 04000 bit turns the x at index 3 into s: -rwsr-xr-x.
  std::array<char, 10> text{};
  switch (mode & 0170000u) {
    case 0040000u: text[0] = 'd'; break;
    case 0120000u: text[0] = 'l'; break;
    case 0020000u: text[0] = 'c'; break;
    case 0060000u: text[0] = 'b'; break;
    case 0010000u: text[0] = 'p'; break;
    case 0140000u: text[0] = 's'; break;
    default: text[0] = '-';
  }
  const char* const letters = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i) text[1 + i] = (mode & (0400u >> i)) ? letters[i] : '-';
  // Set-user-id, set-group-id and sticky take the place of their x.
  if (mode & 04000u) text[3] = text[3] == 'x' ? 's' : 'S';
  // A capital letter means the special bit is set without the execute bit it covers: 0102644 gives
  // -rw-r-Sr--.
  if (mode & 02000u) text[6] = text[6] == 'x' ? 's' : 'S';
  if (mode & 01000u) text[9] = text[9] == 'x' ? 't' : 'T';
  return text;
}

// Output gathered in one large buffer: a listing of 100,000 entries is a few writes.
class Listing {
 public:
  Listing() { text_.reserve(kFlushAt + 4096); }
  // The result of this Flush is lost, so code that must report a failed write flushes first and
  // looks at the answer, as RunLs and ListTracks do.
  ~Listing() { Flush(); }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // path must arrive already escaped, since it is copied as it is. The link target is raw and is
  // escaped here; a newline in it would otherwise split the entry over two lines.
  void Add(const TDirRec& node, const std::string& path, bool longFormat) {
    if (error_ != 0) return;
    if (longFormat) AddDetails(node);
    text_ += path;
    if (longFormat && node.RockRidge && node.RockRidge->IsSymlink()) {
      text_ += " -> ";
      text_ += TerminalText(node.RockRidge->SymlinkTarget, LocaleIsUtf8());
    }
    text_ += '\n';
    if (text_.size() >= kFlushAt) Flush();
  }
  void AddLine(const std::string& line) {
    if (error_ != 0) return;
    text_ += line;
    text_ += '\n';
    if (text_.size() >= kFlushAt) Flush();
  }
  // False once a write has failed (a closed pipe, a full disk); nothing more is written then.
  bool Flush() {
    if (error_ == 0) {
      // stdio may hold the bytes in its own buffer, so a full disk can show up at fflush although
      // fwrite counted everything as written.
      const bool written = std::fwrite(text_.data(), 1, text_.size(), stdout) == text_.size();
      if (!written || std::fflush(stdout) != 0) error_ = errno != 0 ? errno : EIO;
    }
    text_.clear();
    return error_ == 0;
  }
  bool Failed() const { return error_ != 0; }
  // The reason of the write that failed.
  int Error() const { return error_; }

 private:
  // "d       2048 2024-05-06 07:08:09 ": type, size, date in local time (an image's Rock Ridge
  // modify time was made the record's date when it was read).
  void AddDetails(const TDirRec& node) {
    const CalendarTime time = ToLocal(RecDateToTime(node.IsoEntry.RecDate));
    // Holds the longest head exactly: 10 for the mode, up to 16 digits of size, 19 for date and
    // time, and 3 spaces around them make 48. A wider column needs a larger array.
    char head[48];
    char* p = head;
    if (node.RockRidge && node.RockRidge->Mode != 0) {
      p = std::copy_n(RockRidgeModeText(node.RockRidge->Mode).data(), 10, p);
    } else {
      *p++ = IsDirectory(node) ? 'd' : '-';
    }
    *p++ = ' ';
    char digits[16];
    const auto size = std::to_chars(digits, digits + sizeof digits, ListedSize(node)).ptr - digits;
    // Right-aligns the size in ten columns: 2048 gets six spaces. A size of more than ten digits
    // gets none and pushes the date to the right.
    for (auto pad = size; pad < 10; ++pad) *p++ = ' ';
    p = std::copy(digits, digits + size, p);
    *p++ = ' ';
    p = Digits(p, time.year, 4);
    *p++ = '-';
    p = Digits(p, time.month, 2);
    *p++ = '-';
    p = Digits(p, time.day, 2);
    *p++ = ' ';
    p = Digits(p, time.hour, 2);
    *p++ = ':';
    p = Digits(p, time.minute, 2);
    *p++ = ':';
    p = Digits(p, time.second, 2);
    *p++ = ' ';
    text_.append(head, static_cast<std::size_t>(p - head));
  }
  // value with width digits, leading zeros; record fields are at most three digits, years four.
  static char* Digits(char* p, int value, int width) {
    // Fills from the right: 7 with width 2 writes '7', then '0'. A value with too many digits
    // loses its leading ones and does not run past width.
    for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = static_cast<char>('0' + value % 10);
    return p + width;
  }

  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  std::string text_;
  int error_ = 0;
};

// A name as one line of the listing shows it.
std::string Shown(const TCindervale& project, const TDirRec& node, bool utf8) {
  return TerminalText(ListedName(project, node), utf8);
}

// Stops at a failed write or a signal: the rest of a large tree would only fail again.
void ListBelow(const TCindervale& project, const TDirRec& folder, const std::string& prefix, bool longFormat,
               bool utf8, Listing& listing) {
  // Depth first, with one level of recursion for each level of folders. prefix is already escaped,
  // so just the child's own name goes through Shown; escaping the whole path again would double
  // its backslashes.
  for (const TDirRec* child = folder.FirstChild; child && !listing.Failed(); child = child->NextSibling) {
    if (project.UserInteraction().Cancelled()) return;
    const std::string path = prefix + '/' + Shown(project, *child, utf8);
    listing.Add(*child, path, longFormat);
    if (IsDirectory(*child)) ListBelow(project, *child, path, longFormat, utf8, listing);
  }
}

// The root has no parent and yields an empty string, so a walk from it prints /docs and not
// //docs.
std::string PathOf(const TCindervale& project, const TDirRec& node, bool utf8) {
  if (!node.Parent) return "";
  return PathOf(project, *node.Parent, utf8) + '/' + Shown(project, node, utf8);
}

// An audio image holds tracks: one line each, "Track 01  03:20:15"; with -l its bytes and
// where it starts, after the tracks and gaps before it.
bool ListTracks(const TCindervale& project, bool longFormat, Listing& listing) {
  int64_t position = 0;
  for (std::size_t i = 0; i < project.FTracks.size(); ++i) {
    const TMyTrack& track = *project.FTracks[i];
    // Negative lengths and pregaps count as 0. The pregap is added before the line is made, the
    // length after it: if track 1 has a pregap of 150 sectors and a length of 4500, it starts at
    // 150 (2 seconds), and a track 2 without pregap starts at 4650 (62 seconds).
    const int64_t length = std::max<int32_t>(track.Length, 0);
    position += std::max<int32_t>(track.Pregap, 0);
    char line[96];
    if (longFormat)
      std::snprintf(line, sizeof line, "Track %.2d  %s  %12lld bytes  start %s", static_cast<int>(i) + 1,
                    SectorsToMsf(length).c_str(), static_cast<long long>(length * 2352), SectorsToMsf(position).c_str());
    else
      std::snprintf(line, sizeof line, "Track %.2d  %s", static_cast<int>(i) + 1, SectorsToMsf(length).c_str());
    listing.AddLine(line);
    position += length;
  }
  return listing.Flush();
}

int WrittenOrNot(bool written, const Listing& listing, TerminalInteraction& interaction) {
  // A signal (the pipe's reader gone, a file size limit) is named once the command has ended.
  if (interaction.Cancelled()) return kExitFailed;
  if (!written) {
    interaction.Error(std::string("the listing could not be written: ") + std::strerror(listing.Error()));
    return kExitFailed;
  }
  return kExitOk;
}

int RunLs(const LsOptions& options, TerminalInteraction& interaction) {
  TCindervale project(interaction);
  if (!OpenForReading(project, options.image)) return kExitFailed;
  if (project.FKind == kKindAudio) {
    if (options.path != "/" && !options.path.empty()) {
      interaction.Error("'" + options.image + "' is an audio image: it holds tracks, not paths such as '" +
                        options.path + "'");
      return kExitFailed;
    }
    Listing listing;
    return WrittenOrNot(ListTracks(project, options.longFormat, listing), listing, interaction);
  }
  if (!HoldsFiles(project, options.image)) return kExitFailed;
  const TDirRec* start = FindImagePath(project, options.path);
  if (!start) {
    interaction.Error("'" + options.path + "' is not in the image");
    return kExitFailed;
  }
  const bool utf8 = LocaleIsUtf8();
  Listing listing;
  // Rebuilt from the records, not taken from the command line, where letter case may differ or ;1
  // be left out.
  const std::string path = PathOf(project, *start, utf8);
  if (IsDirectory(*start)) ListBelow(project, *start, path, options.longFormat, utf8, listing);
  else listing.Add(*start, path, options.longFormat);
  return WrittenOrNot(listing.Flush(), listing, interaction);
}

}  // namespace

CLI::App* AddLsCommand(CLI::App& app, CommandRun& run) {
  // Shared because the parser writes into these members, and the stored work reads them, long
  // after this function has returned.
  auto options = std::make_shared<LsOptions>();
  CLI::App* ls = app.add_subcommand("ls", kLsDescription);
  ls->footer(kLsFooter);
  ls->add_flag("-l,--long", options->longFormat, "Show the type (d or -), size in bytes and date of each entry");
  ls->add_option("IMAGE", options->image, "The image to list")->required()->type_name("");
  ls->add_option("PATH", options->path, "A folder or file inside the image (default: the root)")->type_name("");
  AddTrackOption(*ls, options->track);
  ls->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) {
      return WithTrack(options->track, terminal, [&](TerminalInteraction& t) { return RunLs(*options, t); });
    };
  });
  return ls;
}

}  // namespace voluminar::cli
