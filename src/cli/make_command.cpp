/*
 * Builds a data image from files and folders on disk. AddMakeCommand fills a MakeOptions from the
 * command line, and RunMake takes a new project through fixed stages: check the output files,
 * apply volume properties, load boot images, add the paths, compare sources with outputs, save. A
 * failure at one stage ends the run before the image is saved. While paths are added, one
 * FolderNames index is shared by them all, so a name clash is found between two arguments as well
 * as within one. The volume text and path functions outside the unnamed namespace take their
 * project and folder from the caller.
 */
#include "cli/make_command.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_set>

#include "cli/output_check.h"
#include "cli/shortened_names.h"
#include "cli/terminal_interaction.h"
#include "core/boot/efi_boot_image.h"
#include "core/model/names.h"
#include "core/model/unreadable_folders.h"
#include "core/platform/same_file.h"
#include "core/writer/save_targets.h"

namespace voluminar::cli {
namespace {

// field is the one key for a text: it indexes the VolumeTexts the parser fills, the texts of
// VolumeProperties and the widths in kVolumeFields.
struct TextOption {
  VolumeText field;
  const char* name;
  const char* valueName;
  // A default has to be the last part and start with exactly ". Default:", because
  // AddVolumeTextOptions cuts the help there for commands that show none.
  const char* help;
};

// In the order the help lists them: the ones people set most come first.
constexpr TextOption kTextOptions[] = {
    {kVolumeId, "--volume-id", "TEXT", "Volume label, 32 bytes (Joliet: 16 characters). Default: MMDDYYYY_HHMM of now"},
    {kPublisherId, "--publisher", "TEXT", "Publisher, 128 bytes (Joliet: 64 characters). Default: Your Company"},
    {kPreparerId, "--preparer", "TEXT", "Data preparer, 128 bytes (Joliet: 64 characters)"},
    {kApplicationId, "--application", "TEXT", "Application, 128 bytes (Joliet: 64 characters). Default: Voluminar"},
    {kSystemId, "--system-id", "TEXT", "System identifier, 32 bytes"},
    {kVolumeSetId, "--volume-set-id", "TEXT", "Volume set identifier, 128 bytes (Joliet: 64 characters)"},
    {kCopyrightFileId, "--copyright-file", "NAME", "Copyright file of the root folder, 37 bytes (Joliet: 18 characters)"},
    {kAbstractFileId, "--abstract-file", "NAME", "Abstract file of the root folder, 37 bytes (Joliet: 18 characters)"},
    {kBibliographicFileId, "--bibliographic-file", "NAME",
     "Bibliographic file of the root folder, 37 bytes (Joliet: 18 characters)"},
};

constexpr const char* kMakeDescription =
    "Make a data image (.iso, or .bin with .cue) from files and folders";

constexpr const char* kMakeFooter = R"(OUT:
  NAME.iso              a plain image of 2048-byte blocks.
  any other name        NAME.bin holding the same blocks, and the cue sheet NAME.cue
                        beside it (one MODE1/2048 track): -o disc.cue and -o disc.bin
                        both write disc.bin and disc.cue.

PATH:
  dir                   the folder dir itself, with everything beneath it.
  dir/                  (a trailing slash) what dir holds, without dir itself.
  file                  the file.
  Everything lands in the image's root folder, in the order given. Inside an added folder,
  folders whose names begin with '.' are left out; files whose names begin with '.' are not.

Volume texts:
  A text not given keeps its default (empty where none is shown). A longer text than its
  field holds is cut, with a warning.

Names:
  Two entries of one folder may not share a name, letter case ignored. A PATH whose name
  is taken already stops make with "File Name 'x' already exists." and no image is
  written. Names too long for the chosen levels are shortened in the image (ending in
  ~1, ~2... to stay unique), and a warning says how many; the files on disk are not
  touched. ISO 9660 names are counted only when they are what readers show (--no-joliet
  without --udf).
    ISO 9660 level 1    8 characters, a dot and 3 more (DOS 8.3), upper case. Default.
    ISO 9660 level 2    up to 31 characters, upper case.
    Joliet              up to 64 characters, or 110 with --joliet-long, letter case and
                        Unicode kept: what Windows, macOS and Linux show.

Boot:
  --boot FILE makes an El Torito bootable image; what the BIOS is shown follows from FILE:
    exactly 1,228,800, 1,474,560 or 2,949,120 bytes, whatever the file holds
                        a 1.2, 1.44 or 2.88 MB floppy;
    a boot sector that names FAT16, FAT32 or NTFS
                        a hard disk;
    anything else       no emulation: the BIOS loads the file and runs it.
  --no-emulation, --floppy or --hard-disk choose instead; --floppy takes only a file of
  a floppy's size.
  --efi-boot FILE adds an entry for UEFI firmware: FILE is a FAT image holding the EFI
  loader (EFI/BOOT/BOOTX64.EFI), used as it is. With --boot as well, the disc starts on
  both BIOS and UEFI machines.

Rock Ridge (-R, --rock-ridge):
  The ISO 9660 records also carry the POSIX side of every entry, as Linux and other Unix
  systems read it: the whole name (up to 255 bytes), permissions, owner and group, times,
  and symbolic links. Inside an added folder a symbolic link then goes into the image as a
  link (a link to a folder is not followed); without -R what it leads to goes in. A PATH
  named on the command line that is a link to a folder or to a non-empty file is followed.
  Folders deeper than 8 levels stay where they are, as without -R.

Folders that cannot be read:
  A folder inside a PATH that cannot be listed (no permission, a path longer than the
  system takes) goes into the image empty. make names such folders in one warning, writes
  the image, and ends with status 3.

Dates:
  The volume dates, the default volume identifier and the root folder's date are the time
  of the save, in local time. With SOURCE_DATE_EPOCH set to a number of seconds since
  1970, they are that moment in UTC instead, and the UDF identifiers follow from it: the
  same tree then gives the same image bytes on every run and in every time zone. Files and
  folders added from disk keep their own times.

Exit status: 0 the image was written; 1 it was not; 2 a wrong command line; 3 the image
was written, but folders could not be read and are empty in it; stopped by a signal,
128 + its number (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP, 141 SIGPIPE, 153 SIGXFSZ): no
image is written, and an image that was there before stays as it was.

Examples:
  voluminar-cli make -o backup.iso ~/Documents ~/notes.txt
      The root holds the folder Documents and the file notes.txt.
  voluminar-cli make -o site.iso --volume-id WEBSITE --iso-level 2 public_html/
      The root holds what public_html holds; the disc is labelled WEBSITE.
  voluminar-cli make -o disc.cue --publisher "Jane Doe" --joliet-long music/
      Writes disc.bin and disc.cue.
  voluminar-cli make -o rescue.iso --boot floppy.img tools/
      A bootable disc that starts as the 1.44 MB floppy floppy.img, with what tools holds.
  voluminar-cli make -o live.iso --boot cd/boot/eltorito.img --efi-boot cd/efi.img cd/
      A disc that starts on BIOS and UEFI machines.
  voluminar-cli make -R -o home.iso ~/projects
      Linux sees the names, permissions, times and links as they are on disk.
)";

// The name an entry gets in the image: the part after the last '/', trailing ones ignored.
std::string NamePart(const std::string& path) {
  // "music/rock//" gives "rock". A path of slashes alone is trimmed to "/" and gives an empty
  // name, which is why WhyUnreadable has its own answer for it.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// "." or "a/.." name no entry of their own; the folder they stand for does.
std::string PathWithRealName(const std::string& path) {
  // From /home/ann/music, the path ".." becomes "/home/ann/music/..", then "/home/ann/" and, with
  // its slash trimmed, "/home/ann", so the entry is called ann. The slash has to go because
  // lexically_normal leaves one after a final "..".
  const std::string name = NamePart(path);
  if (name != "." && name != "..") return path;
  std::error_code error;
  std::string resolved = std::filesystem::absolute(path, error).lexically_normal().string();
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  // When the current folder cannot be determined, the path goes back as given, and the caller's
  // GetFileInfo is what judges it.
  return error ? path : resolved;
}

// Meant for a path GetFileInfo has already refused: it looks for the likeliest reason and, finding
// none, still says that the path cannot be read.
std::string WhyUnreadable(const std::string& path) {
  // The two texts checked first cannot be left to the file system: its message would not say that
  // the argument was empty, and "/" is a folder that exists.
  if (path.empty()) return "the path is empty";
  if (path.find_first_not_of('/') == std::string::npos) return "the root of the file system cannot be added";
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error) return error.message();
  return std::filesystem::is_directory(status) || std::filesystem::is_regular_file(status)
             ? "it cannot be read"
             : "it is neither a file nor a folder";
}

// Names of a folder's entries as NameFreeInFolder compares them, so that checking each
// entry of a folder with many thousands stays quick; the engine is asked only on a match,
// and its answer and message are the ones that count.
class FolderNames {
 public:
  // Reads the folder's direct children once. Names added later must come in through Insert, or
  // Contains would miss them and a duplicate would be let through without asking the engine.
  FolderNames(const TCindervale& project, const TDirRec* folder) : project_(project) {
    for (const TDirRec* child = folder->FirstChild; child; child = child->NextSibling) Insert(*child);
  }
  // Keys are upper-cased on both sides, so "Readme.txt" is found when the folder holds
  // "README.TXT".
  bool Contains(const std::string& name) const { return names_.count(AsciiUpper(name)) > 0; }
  void Insert(const TDirRec& node) {
    std::string text;
    NameToString(project_.Codec(), node.JolietName, kNameModeJoliet, text);
    names_.insert(AsciiUpper(text));
  }

 private:
  const TCindervale& project_;
  std::unordered_set<std::string> names_;
};

// Adds one entry and keeps names in step with the folder. False means that the entry is not in the
// image, either because its name is taken or because the engine refused it.
bool AddToFolder(TCindervale& project, TDirRec* folder, FolderNames& names, const std::string& path,
                 const CalendarTime& time, uint64_t size, bool isDirectory) {
  const std::string name = NamePart(path);
  // The order matters: the engine's slower check runs just for a name the index knows. If the
  // engine then finds the name free, the entry is added all the same.
  if (names.Contains(name) && !project.NameFreeInFolder(folder, name)) return false;
  // The count before the call is also the index of the new entry: with 12 nodes before, it is
  // Node(12). This relies on AddFromDisk appending the entry itself ahead of anything beneath it.
  const std::size_t before = project.NodeCount();
  project.AddFromDisk(folder, path, time, size, isDirectory);
  // The engine has told the person when it could not add the entry.
  if (project.NodeCount() == before) return false;
  // Takes the name from the node and not from path, so the index holds what the image holds, even
  // if the engine changed the name.
  names.Insert(*project.Node(before));
  return true;
}

// Messages quote the argument as typed, while the entry is added under the resolved path, which
// has a usable name.
bool AddPath(TCindervale& project, TDirRec* folder, FolderNames& names, const std::string& given) {
  const std::string path = PathWithRealName(given);
  FileInfo info;
  if (!TCindervale::GetFileInfo(path, info)) {
    project.UserInteraction().Error("cannot add '" + given + "': " + WhyUnreadable(path));
    return false;
  }
  return AddToFolder(project, folder, names, path, info.time, info.size, info.isDirectory);
}

// Adds what folder holds straight to target, so these entries compete for names with those of
// earlier arguments.
bool AddFolderContents(TCindervale& project, TDirRec* target, FolderNames& names, const std::string& folder) {
  Interaction& interaction = project.UserInteraction();
  FileInfo info;
  const bool readable = TCindervale::GetFileInfo(folder, info);
  if (!readable || !info.isDirectory) {
    interaction.Error("cannot add the contents of '" + folder + "': " +
                      (readable ? "it is not a folder" : WhyUnreadable(folder)));
    return false;
  }
  // The scan takes an unreadable folder for an empty one; an image without its files
  // must not come of that.
  std::error_code error;
  // Opened for its error code alone and not read; the listing itself is done by ScanFolder.
  std::filesystem::directory_iterator probe(folder, error);
  if (error) {
    interaction.Error("cannot add the contents of '" + folder + "': " + error.message());
    return false;
  }
  // One entry that fails does not stop the scan. The others are still tried, so a single run can
  // report several clashes, and the false result then keeps the image from being written.
  bool allAdded = true;
  project.ScanFolder(target, folder,
                     [&](TCindervale& scanned, TDirRec*, const std::string& path, const CalendarTime& time,
                         uint64_t size, bool isDirectory) {
                       // The callback cannot end the scan. After a stop signal it lets the
                       // remaining entries pass without adding them, and the result is false.
                       if (interaction.Cancelled()) {
                         allAdded = false;
                         return;
                       }
                       if (!AddToFolder(scanned, target, names, path, time, size, isDirectory)) allAdded = false;
                     });
  return allAdded;
}

// Works out what each file system would keep and warns if either is shorter than the text. A
// --volume-id of 20 plain letters fits the 32 bytes of ISO 9660, but Joliet has 32 / 2 = 16
// characters, so the message names just the 16 that Joliet keeps.
void WarnWhenCut(TCindervale& project, const TextOption& option, const std::string& text, bool joliet) {
  const VolumeField field = kVolumeFields[option.field];
  const TextCodec& codec = project.Codec();
  // The codec decides the cut and not a plain substr at the width, because names are UTF-8 and one
  // character can take several bytes.
  const std::string iso = text.substr(0, codec.CutBytes(text, field.width));
  // Without Joliet, and for the system identifier, jolietKept stays equal to the text, so that
  // half of the warning cannot appear.
  const bool jolietText = joliet && option.field != kSystemId;
  const std::string jolietKept = jolietText ? text.substr(0, codec.CutUnits(text, field.width / 2)) : text;
  if (iso == text && jolietKept == text) return;
  std::string message = std::string(option.name) + " is longer than its field:";
  if (iso != text) message += " ISO 9660 keeps \"" + iso + "\" (" + std::to_string(field.width) + " bytes)";
  if (iso != text && jolietKept != text) message += ",";
  if (jolietKept != text)
    message += " Joliet keeps \"" + jolietKept + "\" (" + std::to_string(field.width / 2) + " characters)";
  project.UserInteraction().Warning(message);
}

// The files a save of target creates, as the engine names them.
std::vector<std::string> OutputFiles(const TCindervale& project, const std::string& target) {
  // Asks the same function that chooses the targets, so the checks made before the save look at
  // each file the target stands for: one for a plain image, else two.
  const SaveTargets targets = ChooseSaveTargets(project, target);
  if (targets.plainImage) return {targets.imageFile};
  return {targets.dataFile, targets.imageFile};
}

// The file of the image to write that is also the source of a node; empty when none.
std::string InputThatIsOutput(const TCindervale& project, const std::string& output) {
  // Finds a slip such as "make -o photos/all.iso photos" when photos/all.iso already exists: the
  // scan takes in the old image as a source, and the save would replace it. Boot images are
  // compared too, as they are read from disk but are not nodes.
  const FileSet written(OutputFiles(project, output));
  if (written.Empty()) return {};
  // FBoot counts just when the project is bootable; the further boot entries are a list of their
  // own and are checked in any case.
  if (project.FKind == kKindBootableData)
    if (std::string file = written.Find(project.FBoot.ImageFile); !file.empty()) return file;
  for (const TBootSetting& more : project.FMoreBoot)
    if (std::string file = written.Find(more.ImageFile); !file.empty()) return file;
  for (const auto& node : project.Nodes()) {
    // Sizes first: only a file of the very same size can be the same file.
    if (node->SourcePath.empty() || IsDirectory(*node) || !written.MayHoldSize(static_cast<off_t>(node->DataSize)))
      continue;
    if (std::string file = written.Find(node->SourcePath); !file.empty()) return file;
  }
  return {};
}

// For runs that a stop signal ended before an image was saved. main replaces this status with 128
// + the signal's number.
int Stopped(TerminalInteraction& interaction) {
  interaction.Information("stopped; no image was written");
  return kExitInterrupted;
}

}  // namespace

// The parser keeps a reference to texts and writes to it while parsing, so the caller must keep
// texts alive until then. In make it is part of the shared options. A text that is not given stays
// unset.
void AddVolumeTextOptions(CLI::App& command, VolumeTexts& texts, bool withDefaults) {
  for (const TextOption& option : kTextOptions) {
    std::string help = option.help;
    // "Publisher, 128 bytes (Joliet: 64 characters). Default: Your Company" loses everything from
    // ". Default:" on. Where there is no such part, find returns npos and substr keeps the whole
    // help.
    if (!withDefaults) help = help.substr(0, help.find(". Default:"));
    command
        .add_option_function<std::string>(
            option.name, [&texts, field = option.field](const std::string& text) { texts[field] = text; }, help)
        ->type_name(option.valueName);
  }
}

// Overwrites just the texts that were given and leaves the others as they are in properties.
// properties.joliet has to be final before the call, because the warning depends on it.
void ApplyVolumeTexts(TCindervale& project, const VolumeTexts& texts, VolumeProperties& properties) {
  for (const TextOption& option : kTextOptions) {
    const std::optional<std::string>& text = texts[option.field];
    if (!text) continue;
    // The text is stored whole; the shortened forms are worked out for the warning alone.
    properties.texts[option.field] = *text;
    WarnWhenCut(project, option, *text, properties.joliet);
  }
}

CLI::App* AddMakeCommand(CLI::App& app, CommandRun& run) {
  // Held by shared_ptr because the option bindings, the flag callbacks and the stored work all use
  // it after this function has returned.
  auto options = std::make_shared<MakeOptions>();
  CLI::App* make = app.add_subcommand("make", kMakeDescription);
  make->footer(kMakeFooter);

  make->add_option("-o,--output", options->output,
                   "Image to write: OUT.iso, or OUT.cue for OUT.bin + OUT.cue (see OUT below); replaced if it exists")
      ->required()
      ->type_name("OUT");
  make->add_option("PATH", options->paths,
                   "Files and folders for the root folder, in this order; dir/ adds what dir holds (see PATH below)")
      ->required()
      ->type_name("");

  AddVolumeTextOptions(*make, options->texts, /*withDefaults=*/true);
  // A CLI11 check accepts by returning an empty string; other text is the error shown. Values
  // other than 1 and 2 thus end as a usage error and never reach ApplyMakeOptions.
  make->add_option("--iso-level", options->isoLevel,
                   "ISO 9660 names: 1 = DOS 8.3 (default), 2 = up to 31 characters")
      ->check([](const std::string& level) { return level == "1" || level == "2" ? "" : "must be 1 or 2"; })
      ->type_name("1|2");
  make->add_flag("--joliet-long", options->jolietLong, "Joliet names up to 110 characters instead of 64");
  CLI::Option* boot = make->add_option("--boot", options->bootImage,
                   "Make the image bootable with this boot image: a .btf, or a floppy or hard-disk image "
                   "(see Boot below)")
      ->type_name("FILE");
  struct EmulationFlag {
    const char* name;
    BootEmulation emulation;
    const char* help;
  };
  static const EmulationFlag kEmulationFlags[] = {
      {"--no-emulation", BootEmulation::None, "The BIOS loads the --boot file and runs it, whatever it holds"},
      {"--floppy", BootEmulation::Floppy, "The --boot file is a floppy (1,228,800, 1,474,560 or 2,949,120 bytes)"},
      {"--hard-disk", BootEmulation::HardDisk, "The --boot file is a hard disk"},
  };
  std::vector<CLI::Option*> emulationFlags;
  for (const EmulationFlag& flag : kEmulationFlags) {
    // Each flag carries its own copy of the emulation and sets it only when given, so without one
    // the default in MakeOptions stands. needs(boot) makes the flag without --boot a usage error.
    emulationFlags.push_back(
        make->add_flag_callback(flag.name, [options, emulation = flag.emulation] { options->bootEmulation = emulation; },
                                flag.help)
            ->needs(boot));
  }
  // At most one emulation can be chosen, otherwise the last callback to run would win. The flag
  // itself is left out because CLI11 throws when an option is made to exclude itself.
  for (CLI::Option* flag : emulationFlags)
    for (CLI::Option* other : emulationFlags)
      if (other != flag) flag->excludes(other);
  make->add_option("--efi-boot", options->efiBootImage,
                   "Add a UEFI boot entry with this FAT image (see Boot below)")
      ->type_name("FILE");
  make->add_flag_callback("--no-joliet", [options] { options->joliet = false; },
                          "Mark the Joliet names as absent: readers then show the ISO 9660 names");
  make->add_flag("--udf", options->udf,
                 "Add a UDF 1.02 file system with the Joliet names; its files share the ISO 9660 data");
  make->add_flag("-R,--rock-ridge", options->rockRidge,
                 "Add Rock Ridge: full names, permissions, owners, times and symbolic links (see Rock Ridge below)");

  // Runs during parse and just stores the work, so no file is touched before main has installed
  // its signal handlers.
  make->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) { return RunMake(*options, terminal); };
  });
  return make;
}

// Starts from the project's current properties and changes a part of them, so that whatever has no
// option here keeps its value.
void ApplyMakeOptions(TCindervale& project, const MakeOptions& options) {
  VolumeProperties properties = project.ReadVolumeProperties();
  // Set ahead of ApplyVolumeTexts, which would otherwise warn about Joliet cuts under --no-joliet.
  properties.joliet = options.joliet;
  ApplyVolumeTexts(project, options.texts, properties);
  // The command line counts levels from 1 and the engine from 0: --iso-level 2 becomes 1, and the
  // default becomes 0.
  properties.isoLevel = options.isoLevel == 2 ? 1 : 0;
  properties.jolietLevel = options.jolietLong ? 1 : 0;
  properties.udf = options.udf;
  properties.rockRidge = options.rockRidge;
  project.ApplyVolumeProperties(properties);
}

bool AddMakePaths(TCindervale& project, const std::vector<std::string>& paths) {
  return AddPathsToFolder(project, project.Root(), paths);
}

// Goes through the paths in order and continues after a failed one, so each bad argument gets its
// message in the same run. A stop signal ends the loop before the next path. False means that
// something is missing from the folder.
bool AddPathsToFolder(TCindervale& project, TDirRec* folder, const std::vector<std::string>& paths) {
  FolderNames names(project, folder);
  bool allAdded = true;
  for (const std::string& path : paths) {
    if (project.UserInteraction().Cancelled()) return false;
    // The trailing slash decides between a folder's contents and the folder itself. The test for
    // empty comes first because back() on an empty string is undefined; an empty argument goes to
    // AddPath.
    const bool added = !path.empty() && path.back() == '/' ? AddFolderContents(project, folder, names, path)
                                                           : AddPath(project, folder, names, path);
    if (!added) allAdded = false;
  }
  return allAdded;
}

int RunMake(const MakeOptions& options, TerminalInteraction& interaction) {
  TCindervale project(interaction);
  if (!project.NewProject(kKindData)) {
    interaction.Error("cannot start a new image project");
    return kExitFailed;
  }
  // Checked before the paths are scanned, so an output that may not be written is refused without
  // reading a large tree first. The project has to exist by now, since it takes part in choosing
  // the targets.
  for (const std::string& file : OutputFiles(project, options.output)) {
    if (!OutputMayBeWritten(file, interaction)) {
      interaction.Information("no image was written");
      return kExitFailed;
    }
  }
  // Comes before any path is added, because --rock-ridge decides whether a symbolic link inside a
  // folder goes in as a link or as what it leads to.
  ApplyMakeOptions(project, options);
  if (!options.bootImage.empty() && !project.LoadBootImage(options.bootImage, options.bootEmulation)) {
    interaction.Information("no image was written");
    return kExitFailed;
  }
  // After --boot: the BIOS entry stays the default one.
  if (!options.efiBootImage.empty() && !AddEfiBootImage(project, options.efiBootImage)) {
    interaction.Information("no image was written");
    return kExitFailed;
  }
  const bool added = AddMakePaths(project, options.paths);
  // Asked before the failure check: a stop also makes added false, and would otherwise be reported
  // as an ordinary failure.
  if (interaction.Cancelled()) return Stopped(interaction);
  // An entry deep in a folder that could not be added is reported only by its message.
  if (!added || interaction.ErrorCount() > 0) {
    interaction.Information("no image was written");
    return kExitFailed;
  }
  // The save would read the file it replaces whole, but an image written over one of its
  // own sources is far more likely a slip of the -o name than a wish.
  if (const std::string both = InputThatIsOutput(project, options.output); !both.empty()) {
    interaction.Error("'" + both + "' is to be written, but it is also one of the files added");
    interaction.Information("no image was written");
    return kExitFailed;
  }
  // Counted before the save, so the person hears of empty folders whatever becomes of it. Any such
  // folder turns a successful save into status 3.
  const std::size_t unread = WarnOfUnreadableFolders(project);
  const bool saved = project.SaveImage(options.output);
  interaction.EndProgress();
  // The option names are passed in so that the warning can point to the switches of this command
  // that allow longer names.
  if (saved) WarnOfShortenedNames(project, {.isoLevel2 = "--iso-level 2", .jolietLong = "--joliet-long"});
  if (saved) return unread > 0 ? kExitFoldersUnread : kExitOk;
  // A save that failed because of a stop signal gets the "stopped" message and status; any other
  // failed save returns plain failure.
  return interaction.Cancelled() ? Stopped(interaction) : kExitFailed;
}

}  // namespace voluminar::cli
