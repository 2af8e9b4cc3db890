/*
 * Prints a summary of an opened image to standard output. RunInfo opens the project and then
 * splits: an audio image gets its album, tracks and playing time, any other its tracks, sector
 * geometry, volume texts, totals and boot entries. The print functions read the project without
 * changing it, and text taken from the image goes through Printable before it reaches the
 * terminal. Written flushes at the end and decides the exit status, so write errors are not
 * checked on the way.
 */
#include "cli/info_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/image_access.h"
#include "cli/terminal_interaction.h"
#include "cli/terminal_text.h"
#include "core/audio/track_time.h"
#include "core/boot/boot_catalog.h"
#include "core/model/both_endian.h"
#include "core/reader/bcd.h"
#include "core/model/names.h"
#include "core/writer/track_copy.h"

namespace voluminar::cli {
namespace {

struct InfoOptions {
  std::string image;
  std::optional<int> track;
};

constexpr const char* kInfoDescription = "Show what an image holds: container, tracks, geometry, volume texts, totals";

constexpr const char* kInfoFooter = R"(IMAGE:
  .iso, .cue (or the .bin beside one), a cdrdao .toc, .bin, .nrg, .img and other raw images.

An audio image (its first track is audio) shows its tracks instead of a file system: each
track's start and length in minutes:seconds:frames (75 frames a second) and in sectors, the
gap (pregap, INDEX 00) in front of it when it has one, the playing time of all tracks with
their gaps, and the data tracks that are not audio (a CD-Extra's), which a save of the
image leaves out.

The last line says what `convert IMAGE OUT` does without options: copy the data track sector
for sector, or rebuild the file system and why.

Exit status: 0 shown; 1 the image could not be read; 2 a wrong command line.

Example:
  voluminar-cli info disc.cue --track 2
)";

// Indexed by the same number that PrintVolume casts to VolumeText, so the order must follow that
// enumeration; a label out of place would name the wrong field.
constexpr const char* kTextLabels[kVolumeTextCount] = {
    "System identifier", "Volume identifier", "Volume set identifier", "Publisher", "Data preparer",
    "Application", "Copyright file", "Abstract file", "Bibliographic file",
};

// Byte offset in the primary volume descriptor of a number stored in both byte orders,
// little-endian first, which is why it is read with GetLe32.
constexpr std::size_t kVolumeSpaceSizePosition = 80;

// The data files a cue sheet named for the tracks, each once, in the order of the tracks; none
// when the track list came from no sheet.
std::vector<std::string> SheetDataFiles(const TCindervale& project) {
  // Tracks that share a file add it once: data files a, a, b give {a, b}. Callers use the size to
  // decide whether naming the file of each track is worthwhile.
  std::vector<std::string> files;
  for (const auto& track : project.FTracks)
    if (!track->DataFile.empty() && std::find(files.begin(), files.end(), track->DataFile) == files.end())
      files.push_back(track->DataFile);
  return files;
}

std::string ContainerName(const TCindervale& project) {
  switch (project.FSourceFormat) {
    // The format alone does not settle the text: an .iso can hold raw sectors, and the sector size
    // tells the two apart.
    case kSourceIso: return project.FSectorSize == 2048 ? "ISO image (.iso)" : "raw image (.iso of raw sectors)";
    case kSourceCue: {
      // A .bin opens without a sheet when none stands beside it or the one there cannot be used.
      const std::size_t files = SheetDataFiles(project).size();
      if (files == 0) return "raw image (.bin without a cue sheet)";
      return files == 1 ? "cue sheet with its data file" : "cue sheet with " + std::to_string(files) + " data files";
    }
    case kSourceNrg: return ".nrg image";
    default: return "raw image";
  }
}

const char* ModeKeyword(uint8_t mode) {
  switch (mode) {
    case kModeAudio: return "AUDIO";
    case kModeMode1_2048: return "MODE1/2048";
    case kModeMode1_2352: return "MODE1/2352";
    case kModeMode2_2336: return "MODE2/2336";
    case kModeMode2_2352: return "MODE2/2352";
    default: return "unknown mode";
  }
}

// Texts as a terminal can show them: trailing blanks dropped, control characters escaped.
std::string Printable(std::string text) {
  // For a text of blanks only, find_last_not_of returns npos, and adding 1 wraps it to 0, so the
  // whole text is erased as wanted.
  text.erase(text.find_last_not_of(' ') + 1);
  return TerminalText(text, LocaleIsUtf8());
}

std::string JolietText(const TCindervale& project, VolumeText field) {
  // The field has the same position and width as in the primary descriptor, but its bytes are
  // taken from the Joliet one and hold big-endian UTF-16. Call this only when the image has that
  // descriptor.
  const VolumeField where = kVolumeFields[field];
  const std::string bytes(reinterpret_cast<const char*>(project.FSvd.data() + where.position), where.width);
  std::u16string units = BigEndianToUtf16(bytes);
  // Cuts at the first NUL unit. Without one, find gives npos and the minimum keeps the full
  // length.
  units.resize(std::min(units.size(), units.find(u'\0')));
  return project.Codec().FromUtf16(units);
}

std::string Msf(const TMyTrack& track) {
  char text[16];
  // The start times are stored as BCD, where 0x12 stands for 12. Bytes that BcdToInt rejects with
  // an exception show as question marks instead of ending the command.
  try {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", BcdToInt(track.StartMinute), BcdToInt(track.StartSecond),
                  BcdToInt(track.StartFrame));
  } catch (const std::exception&) {
    return "??:??:??";
  }
  return text;
}

uint64_t DataFileSectors(const TCindervale& project) {
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(project.FDataFile, error);
  // The error is tested first, because size is meaningless after a failure, and the zero test
  // guards the division. A partial sector at the end is not counted.
  return error || project.FSectorSize == 0 ? 0 : size / project.FSectorSize;
}

void PrintTracks(const TCindervale& project, std::ostream& out) {
  out << "Tracks:\n";
  // The file name is added to each line only when it tells something, that is when the tracks come
  // from more than one file.
  const bool severalFiles = SheetDataFiles(project).size() > 1;
  // Entries of session 0 are skipped below, so the first one printed differs from this value and
  // gets its heading.
  int session = 0;
  for (std::size_t i = 0; i < project.FTracks.size(); ++i) {
    const TMyTrack& track = *project.FTracks[i];
    if (track.Session == 0) continue;  // closes the list of a plain image
    if (track.Session != session) {
      session = track.Session;
      char heading[32];
      std::snprintf(heading, sizeof heading, "  Session %.2d\n", session);
      out << heading;
    }
    // A negative length counts as unknown, like zero, and must not be converted to a huge unsigned
    // number.
    uint64_t length = track.Length > 0 ? static_cast<uint64_t>(track.Length) : 0;
    // The last real track is either the final entry or the one in front of the closing entry.
    const bool last = i + 1 == project.FTracks.size() || project.FTracks[i + 1]->Session == 0;
    // Only a list of one track, with or without its closing entry, may take its length from the
    // file size. With more tracks that size could include the sectors of the others.
    if (length == 0 && last && project.FTracks.size() <= 2) length = DataFileSectors(project);
    char line[96];
    std::snprintf(line, sizeof line, "    Track %.2d  %-10s  %s  %llu sectors", static_cast<int>(i) + 1,
                  ModeKeyword(track.Mode), Msf(track).c_str(), static_cast<unsigned long long>(length));
    out << line;
    // The name is streamed and not formatted into line, whose fixed buffer would cut a long one.
    if (severalFiles) out << "  in " << Printable(std::filesystem::path(track.DataFile).filename().string());
    out << "\n";
  }
}

// An audio image's tracks where a player finds them: each starts after the tracks before it
// and its own gap, whichever files hold them.
// "Title / Performer" as far as they are known; empty when neither is.
std::string TitleAndPerformer(const std::string& title, const std::string& performer) {
  // With no performer the title stands alone, and an empty title then gives the empty result that
  // callers test for. A performer without a title prints as "(no title) / Performer".
  if (performer.empty()) return Printable(title);
  return (title.empty() ? std::string("(no title)") : Printable(title)) + " / " + Printable(performer);
}

void PrintAudioTracks(const TCindervale& project, std::ostream& out) {
  if (const std::string album = TitleAndPerformer(project.FAlbumTitle, project.FAlbumPerformer); !album.empty())
    out << "Album:           " << album << "\n";
  out << "Audio tracks:\n";
  const bool severalFiles = SheetDataFiles(project).size() > 1;
  // position runs along the disc as it is played. With gaps of 150 and lengths of 1000 and 500
  // sectors, the tracks start at 150 and 1300, playing ends at 1800 and gaps at 300.
  int64_t position = 0;
  int64_t playing = 0;
  int64_t gaps = 0;
  for (std::size_t i = 0; i < project.FTracks.size(); ++i) {
    const TMyTrack& track = *project.FTracks[i];
    // Negative lengths and gaps count as zero, so they cannot move the later tracks backwards.
    const int64_t length = std::max<int32_t>(track.Length, 0);
    const int64_t gap = std::max<int32_t>(track.Pregap, 0);
    // The gap comes before the start that is printed, the length is added only after the line: a
    // track starts behind its own gap.
    position += gap;
    char line[128];
    std::snprintf(line, sizeof line, "    Track %.2d  start %s  length %s  %lld sectors", static_cast<int>(i) + 1,
                  SectorsToMsf(position).c_str(), SectorsToMsf(length).c_str(), static_cast<long long>(length));
    out << line;
    if (gap > 0) out << "  gap " << SectorsToMsf(gap);
    if (severalFiles) out << "  in " << Printable(std::filesystem::path(track.DataFile).filename().string());
    if (const std::string text = TitleAndPerformer(track.Title, track.Performer); !text.empty()) out << "  " << text;
    out << "\n";
    position += length;
    playing += gap + length;
    gaps += gap;
  }
  out << "Playing time:    " << SectorsToMsf(playing) << " (" << playing << " sectors in " << project.FTracks.size()
      << (project.FTracks.size() == 1 ? " track" : " tracks") << ")\n";
  // The gaps are already part of the playing time above, hence "of it"; they are not to be added
  // again.
  if (gaps > 0) out << "Gaps:            " << SectorsToMsf(gaps) << " of it in front of tracks (INDEX 00)\n";
  if (!project.FLeftOutTracks.empty())
    out << "Left out:        " << Printable(project.FLeftOutTracks) << " (not audio; a save of this image leaves them out)\n";
}

void PrintVolume(const TCindervale& project, std::ostream& out) {
  out << "ISO 9660 volume:\n";
  for (int field = 0; field < kVolumeTextCount; ++field) {
    const auto which = static_cast<VolumeText>(field);
    // Pads the labels so that the values line up. The longest, "Volume set identifier", has 21
    // characters and gets one blank; a label of more than 22 would wrap the unsigned difference.
    out << "  " << kTextLabels[field] << ": " << std::string(22 - std::string(kTextLabels[field]).size(), ' ')
        << Printable(ReadVolumeText(project.FPvd, which)) << "\n";
  }
  // Must come before the second loop, which reads the Joliet descriptor.
  if (!project.FHasJolietSvd) return;
  out << "Joliet volume:\n";
  for (int field = 0; field < kVolumeTextCount; ++field) {
    const auto which = static_cast<VolumeText>(field);
    out << "  " << kTextLabels[field] << ": " << std::string(22 - std::string(kTextLabels[field]).size(), ' ')
        << Printable(JolietText(project, which)) << "\n";
  }
}

void PrintTotals(const TCindervale& project, std::ostream& out) {
  uint64_t files = 0, folders = 0;
  for (const auto& node : project.Nodes()) {
    // The root is a node as well but no folder of the image's content, so an image without folders
    // shows 0.
    if (node.get() == project.Root()) continue;
    // The conditional yields one of the two counters itself, not a copy, and the increment applies
    // to it.
    ++(IsDirectory(*node) ? folders : files);
  }
  out << "Files:           " << files << "\n"
      << "Folders:         " << folders << "\n"
      << "Total size:      " << project.FTotalSize << " bytes\n";
}

// Maps the El Torito boot media types 0 to 4. Other values print as "unknown", with the number
// still shown beside it by PrintBootEntry.
const char* BootMediaName(uint8_t mediaType) {
  switch (mediaType) {
    case 0: return "no emulation";
    case 1: return "1.2 MB floppy";
    case 2: return "1.44 MB floppy";
    case 3: return "2.88 MB floppy";
    case 4: return "hard disk";
    default: return "unknown";
  }
}

const char* BootPlatformName(uint8_t platform) {
  switch (platform) {
    case kPlatformX86: return "80x86";
    case kPlatformPowerPc: return "PowerPC";
    case kPlatformMac: return "Mac";
    case kPlatformUefi: return "UEFI";
    default: return "unknown";
  }
}

// The tree's path of the file whose data is the boot image (isolinux.bin, efi.img); empty
// when no file of the tree holds it.
std::string BootImageFileName(const TCindervale& project, const TBootSetting& boot) {
  // Matches by position: the first file whose data starts at the boot image's block is taken.
  // Empty files are passed over, since they have no data that could be the boot image, and so are
  // nodes with a SourcePath.
  for (const auto& node : project.Nodes()) {
    if (IsDirectory(*node) || !node->SourcePath.empty() || node->IsoEntry.DataLength() == 0 ||
        node->IsoEntry.Extent() != static_cast<uint32_t>(boot.ImageLba))
      continue;
    std::string path;
    // Built from the file upwards, each name put in front: "/isolinux.bin" becomes
    // "/isolinux/isolinux.bin". The root adds no name of its own.
    for (const TDirRec* at = node.get(); at && at != project.Root(); at = at->Parent) {
      std::string name;
      NameToString(project.Codec(), at->JolietName, kNameModeJoliet, name);
      path = "/" + name + path;
    }
    return path;
  }
  return {};
}

void PrintBootEntry(const TCindervale& project, const TBootSetting& boot, std::ostream& out) {
  // int{} makes the byte print as a number; a uint8_t sent to the stream would come out as a
  // character.
  out << "  Platform:      " << int{boot.Platform} << " (" << BootPlatformName(boot.Platform) << ")\n"
      << "  Media type:    " << int{boot.MediaType} << " (" << BootMediaName(boot.MediaType) << ")\n"
      << "  Load RBA:      " << boot.ImageLba << "\n"
      << "  Sector count:  " << boot.LoadSectors << "\n"
      << "  Image size:    " << boot.ImageSize << " bytes\n";
  // The line is left out when no file of the tree holds the boot image.
  if (const std::string file = BootImageFileName(project, boot); !file.empty())
    out << "  Image file:    " << Printable(file) << "\n";
}

void PrintBoot(const TCindervale& project, std::ostream& out) {
  // Comes before the test for a bootable image, so a system area is reported even when the answer
  // below is "not bootable".
  if (!project.FSystemArea.empty()) out << "System area:     " << project.FSystemArea << "\n";
  if (project.FKind != kKindBootableData) {
    out << "Boot:            not bootable\n";
    return;
  }
  out << "Boot:            El Torito, catalog in block " << project.FSourceBoot.CatalogLba << "\n";
  PrintBootEntry(project, project.FSourceBoot, out);
  for (std::size_t i = 0; i < project.FSourceMoreBoot.size(); ++i) {
    const TBootSetting& boot = project.FSourceMoreBoot[i];
    // Numbering starts at 2, because the entry printed above from FSourceBoot counts as the first.
    out << "Boot entry " << i + 2 << ":    ";
    out << (boot.SectionId.empty() ? std::string("section without ID") : "section \"" + Printable(boot.SectionId) + "\"")
        << "\n";
    PrintBootEntry(project, boot, out);
  }
}

// What `convert IMAGE OUT` does without options.
std::string ConvertText(const TCindervale& project) {
  // The order matters: an image that cannot be saved is refused whatever its kind, and an audio
  // image is answered before TrackCopyObstacle is asked about a data track.
  if (!project.FCanSave) return "refused (the image cannot be saved as another image)";
  if (project.FKind == kKindAudio) return "copies the audio tracks byte for byte";
  const std::string obstacle = TrackCopyObstacle(project);
  // An empty obstacle means that nothing prevents the plain copy; otherwise its text completes the
  // sentence in the brackets.
  return obstacle.empty() ? "copies the data track sector for sector" : "rebuilds the file system (because " + obstacle + ")";
}

// A failed write ends the command with a message; one a signal caused (the pipe's reader
// gone) is named once the command has ended.
int Written(std::ostream& out, TerminalInteraction& interaction) {
  // The stream keeps its error state, so this one test also catches a write that failed much
  // earlier. Output may sit in a buffer until the flush, and a full disk might show only here.
  if (out.flush()) return kExitOk;
  if (!interaction.Cancelled()) interaction.Error("the information could not be written");
  return kExitFailed;
}

int RunInfo(const InfoOptions& options, TerminalInteraction& interaction) {
  TCindervale project(interaction);
  if (!OpenForReading(project, options.image)) return kExitFailed;
  std::ostream& out = std::cout;
  out << "Image:           " << Printable(options.image) << "\n"
      << "Container:       " << ContainerName(project) << "\n"
      << "Data file:       " << Printable(project.FDataFile) << "\n";
  // The audio branch returns before the volume descriptor and the tree are touched, as the code
  // after it expects a file system.
  if (project.FKind == kKindAudio) {
    PrintAudioTracks(project, out);
    out << "Convert:         " << ConvertText(project) << "\n";
    return Written(out, interaction);
  }
  PrintTracks(project, out);
  out << "Sector geometry: " << project.FSectorSize << "-byte sectors, " << project.FUserDataSize
      << " user bytes at offset " << project.FUserDataOffset << ", track offset " << project.FTrackOffset;
  // Mentioned only when the track does not begin at the start of its data file.
  if (project.FTrackFileOffset != 0) out << ", track data from byte " << project.FTrackFileOffset;
  out << "\n";
  // Read straight from the descriptor, so it is the size the volume states, not one measured from
  // the file.
  const uint32_t volumeBlocks = GetLe32(project.FPvd.data() + kVolumeSpaceSizePosition);
  // Widened to 64 bits before multiplying: 3,000,000 blocks make 6,144,000,000 bytes, more than 32
  // bits can hold.
  out << "Volume size:     " << volumeBlocks << " blocks (" << uint64_t{volumeBlocks} * 2048 << " bytes)\n"
      << "File systems:    ISO 9660" << ((project.FFileSystems & kFsRockRidge) ? ", Rock Ridge" : "")
      << (project.FHasJolietSvd ? ", Joliet" : "")
      << ((project.FFileSystems & kFsUdf) != 0 ? ", UDF (the tree is read from the records above)" : "") << "\n";
  PrintVolume(project, out);
  PrintTotals(project, out);
  PrintBoot(project, out);
  out << "Convert:         " << ConvertText(project) << "\n";
  return Written(out, interaction);
}

}  // namespace

CLI::App* AddInfoCommand(CLI::App& app, CommandRun& run) {
  // Owned jointly by the callback and the stored work, so the values are still there when the
  // command runs.
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand("info", kInfoDescription);
  info->footer(kInfoFooter);
  info->add_option("IMAGE", options->image, "The image to show")->required()->type_name("");
  AddTrackOption(*info, options->track);
  // Parsing only stores the work; the image is opened when run is called.
  info->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) {
      // The inner lambda may capture by reference, since WithTrack calls it before returning.
      // RunInfo gets the interaction t, which carries the track, and not terminal.
      return WithTrack(options->track, terminal, [&](TerminalInteraction& t) { return RunInfo(*options, t); });
    };
  });
  return info;
}

}  // namespace voluminar::cli
