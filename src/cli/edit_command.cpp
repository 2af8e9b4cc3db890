/*
 * Changes an image in memory and writes it once, at the very end. Parsing gathers the options and
 * rebuilds the order in which the operations were typed; RunEdit then opens the image, applies the
 * operations, the boot options and the texts and file systems, and saves. All these steps work on
 * one project object, and each operation sees the tree the earlier ones left. From the first
 * operation up to the save, a failure leads to NothingWritten, which picks the exit code.
 */
#include "cli/edit_command.h"

#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/edit_operations.h"
#include "cli/image_access.h"
#include "cli/make_command.h"
#include "cli/shortened_names.h"
#include "cli/terminal_interaction.h"
#include "core/boot/efi_boot_image.h"
#include "core/boot/system_area_warning.h"
#include "core/model/unreadable_folders.h"

namespace voluminar::cli {
namespace {

struct EditOptions {
  std::string image;
  std::string output;  // empty: over image
  // Filled in the parse callback, not by CLI11 itself, which keeps the values of each option
  // separately.
  std::vector<EditOperation> operations;  // in the order given
  VolumeTexts texts;
  bool jolietLong = false;
  bool udf = false;
  bool rockRidge = false;
  std::string bootImage;
  // Stays at FromContents unless --no-emulation is given; it is used just when a --boot image is
  // loaded.
  BootEmulation bootEmulation = BootEmulation::FromContents;
  std::string efiBootImage;
  bool noBoot = false;
};

constexpr const char* kEditDescription =
    "Change the files, folders, volume texts or boot entries of an image and save it";

constexpr const char* kEditFooter = R"(OPERATION, applied in the order given:
  --add LOCAL[=/FOLDER]   the file or folder LOCAL into FOLDER of the image (the root when
                          none is given); LOCAL/ adds what the folder holds, as make does.
  --mkdir /PATH           a new empty folder.
  --remove /PATH          the file or folder, with everything beneath it.
  --rename /PATH=NEWNAME  gives the file or folder another name in its folder.
  --move /PATH=/FOLDER    the file or folder into another folder.
  A path in the image matches names as ls lists them, letter case ignored.

Every operation is checked before it is made: a path that is not there, a name taken
already in the folder (letter case ignored), or a folder moved into itself stops edit
with a message naming the operation, and nothing is written.

What the image keeps: its volume texts, file systems (Joliet, Rock Ridge, UDF), name
levels and boot entries stay as they were, except where an option here changes them.
--boot replaces the BIOS entry, --efi-boot adds a UEFI entry, --no-boot removes them all.

OUT: without -o the image is saved over IMAGE once the new one is whole; that is refused,
writing nothing, when it would lose something for good (other tracks, parts of the tree
that could not be read) or when IMAGE changed since it was opened. OUT.iso is a plain image,
any other name OUT.bin with its cue sheet OUT.cue.

Exit status: 0 the image was written; 3 it was written, but part of IMAGE's system area
(USB boot: an MBR or GPT partition of data not kept in place, an Apple partition map) could
not be brought up to date, or folders to add could not be read, as the warning says; 1 it was
not written; 2 a wrong command line; stopped by a signal, 128 + its number; no image is
written then, and one that was there stays as it was.
A hybrid image's MBR and GPT are kept and brought up to date: the partition of the whole
image, the EFI partition of its boot image, the MBR code's pointer to the BIOS boot image.

Examples:
  voluminar-cli edit disc.iso --add notes.txt=/docs --remove /old.txt
  voluminar-cli edit live.iso -o new.iso --mkdir /extra --add drivers/=/extra --volume-id LIVE2
  voluminar-cli edit disc.iso --rename /README=README.TXT --move /tools=/extra
)";

void ApplyFileSystemOptions(TCindervale& project, const EditOptions& options) {
  // Starts from the image's present properties and writes the whole set back, so whatever no
  // option touches keeps its value. The flags can switch a file system on but not off: without
  // --udf, an image that has UDF keeps it.
  VolumeProperties properties = project.ReadVolumeProperties();
  ApplyVolumeTexts(project, options.texts, properties);
  if (options.jolietLong) properties.jolietLevel = 1;
  if (options.udf) properties.udf = true;
  if (options.rockRidge) properties.rockRidge = true;
  project.ApplyVolumeProperties(properties);
}

bool ApplyBootOptions(TCindervale& project, const EditOptions& options) {
  // Removing all entries takes both steps: the kind goes back to plain data and the list of
  // further entries is emptied. The command line excludes --no-boot together with --boot or
  // --efi-boot, so nothing is added again below.
  if (options.noBoot) {
    project.FKind = kKindData;
    project.FMoreBoot.clear();
  }
  if (!options.bootImage.empty() && !project.LoadBootImage(options.bootImage, options.bootEmulation)) return false;
  // No UEFI image to add counts as success. This is reached only when the BIOS image, if one was
  // given, has loaded.
  return options.efiBootImage.empty() || AddEfiBootImage(project, options.efiBootImage);
}

bool ApplyOperations(TCindervale& project, const EditOptions& options) {
  for (const EditOperation& operation : options.operations) {
    // Asked before each operation, so a stop takes effect between two of them. The caller gets the
    // same false as for a failure and NothingWritten tells the two apart.
    if (project.UserInteraction().Cancelled()) return false;
    if (!ApplyEditOperation(project, operation)) return false;
  }
  return true;
}

int NothingWritten(TerminalInteraction& interaction) {
  // A stop and a failure both arrive here, so the interaction is asked again to choose the message
  // and the exit code.
  if (interaction.Cancelled()) {
    interaction.Information("stopped; no image was written");
    return kExitInterrupted;
  }
  interaction.Information("no image was written");
  return kExitFailed;
}

int RunEdit(const EditOptions& options, TerminalInteraction& interaction) {
  TCindervale project(interaction);
  if (!OpenForReading(project, options.image) || !HoldsFiles(project, options.image)) return kExitFailed;
  // Checked before any operation, so the user is not taken through a series of changes that could
  // not be saved.
  if (!project.FCanSave) {
    interaction.Error("'" + options.image + "' cannot be saved again; nothing was written");
    return kExitFailed;
  }
  // Each operation checks what the ones before it made, so the last word on a clash is the
  // tree's as it will be written.
  if (!ApplyOperations(project, options)) return NothingWritten(interaction);
  if (!ApplyBootOptions(project, options)) return NothingWritten(interaction);
  ApplyFileSystemOptions(project, options);
  // Messages from deep inside an added folder stop the edit too.
  if (interaction.ErrorCount() > 0) return NothingWritten(interaction);
  // Both findings are gathered before the save and kept for the exit code, which depends on them
  // only if the save succeeds.
  const std::size_t unread = WarnOfUnreadableFolders(project);
  const bool systemAreaLost = SaveLosesSystemArea(project);
  // Without -o the target is the input path itself.
  const bool saved = project.SaveImage(options.output.empty() ? options.image : options.output);
  // Ends the progress display before the messages that follow, whether the save went well or not.
  interaction.EndProgress();
  if (!saved) return NothingWritten(interaction);
  WarnOfShortenedNames(project, {.isoLevel2 = "", .jolietLong = "--joliet-long"});
  // When the system area was affected and folders were unread as well, the system area decides the
  // exit code.
  if (systemAreaLost) return kExitSystemAreaLost;
  return unread > 0 ? kExitFoldersUnread : kExitOk;
}

// One row of the table below: the operation, the value's placeholder in the help, and the help
// text. The option's own name comes from OptionName, so the command line and the error messages
// use the same one.
struct OperationOption {
  EditKind kind;
  const char* valueName;
  const char* help;
};

// Registration loops over this table. A new EditKind needs a row here, a name in OptionName and a
// case in ApplyEditOperation.
constexpr OperationOption kOperationOptions[] = {
    {EditKind::Add, "LOCAL[=/FOLDER]", "Add a local file or folder (LOCAL/: what it holds) into FOLDER, the root by default"},
    {EditKind::MakeFolder, "/PATH", "Make an empty folder"},
    {EditKind::Remove, "/PATH", "Remove a file or folder with everything beneath it"},
    {EditKind::Rename, "/PATH=NEWNAME", "Give a file or folder another name"},
    {EditKind::Move, "/PATH=/FOLDER", "Move a file or folder into another folder"},
};

// CLI11 keeps each option's values apart; the order of the command line comes from the
// order the options were parsed in.
std::vector<EditOperation> OperationsInOrder(const CLI::App& edit, const std::map<const CLI::Option*, EditKind>& kinds) {
  std::vector<EditOperation> operations;
  // Counts how many values of each option have been taken so far. For --add a --mkdir /x --add b,
  // the parse order is add, mkdir, add and the values of --add are a and b; the second --add
  // therefore takes value 1, giving a, /x, b.
  std::map<const CLI::Option*, std::size_t> used;
  for (const CLI::Option* option : edit.parse_order()) {
    const auto kind = kinds.find(option);
    // The parse order also holds options that are not operations, such as -o; these are passed
    // over.
    if (kind == kinds.end()) continue;
    const std::size_t next = used[option]++;
    if (next < option->results().size()) operations.push_back({kind->second, option->results()[next]});
  }
  return operations;
}

}  // namespace

CLI::App* AddEditCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<EditOptions>();
  CLI::App* edit = app.add_subcommand("edit", kEditDescription);
  edit->footer(kEditFooter);
  edit->add_option("IMAGE", options->image, "The image to change (.iso, .cue/.bin, .toc, .nrg, .img)")
      ->required()
      ->type_name("");
  edit->add_option("-o,--output", options->output,
                   "Write the changed image here (OUT.iso, or OUT.cue for OUT.bin + OUT.cue) instead of over IMAGE")
      ->type_name("OUT");
  // Shared because the parse callback looks up the options after this function has returned.
  auto kinds = std::make_shared<std::map<const CLI::Option*, EditKind>>();
  for (const OperationOption& operation : kOperationOptions) {
    // Each occurrence takes exactly one value, so `--add a disc.iso` leaves disc.iso to be IMAGE.
    // OperationsInOrder relies on this too, as it pairs one occurrence with one value; TakeAll
    // keeps the values of repeated options.
    CLI::Option* option = edit->add_option(OptionName(operation.kind), operation.help)
                              ->type_name(operation.valueName)
                              ->expected(1)
                              ->allow_extra_args(false)
                              ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    (*kinds)[option] = operation.kind;
  }
  // No defaults here, unlike for a new image: a text that is not given must leave the image's own
  // in place.
  AddVolumeTextOptions(*edit, options->texts, /*withDefaults=*/false);
  edit->add_flag("--joliet-long", options->jolietLong, "Joliet names up to 110 characters instead of 64");
  edit->add_flag("--udf", options->udf, "Add a UDF 1.02 file system when the image has none");
  edit->add_flag("-R,--rock-ridge", options->rockRidge, "Add Rock Ridge when the image has none");
  CLI::Option* noBoot =
      edit->add_flag("--no-boot", options->noBoot, "Remove the boot entries: the image no longer starts a computer");
  CLI::Option* boot = edit->add_option("--boot", options->bootImage,
                                       "Start BIOS machines with this boot image instead (as make --boot)")
                          ->type_name("FILE")
                          ->excludes(noBoot);
  // Needs --boot, because the setting is passed on with that file and would have no effect alone.
  edit->add_flag_callback("--no-emulation", [options] { options->bootEmulation = BootEmulation::None; },
                          "The BIOS loads the --boot file and runs it, whatever it holds")
      ->needs(boot);
  edit->add_option("--efi-boot", options->efiBootImage, "Add a UEFI boot entry with this FAT image (as make --efi-boot)")
      ->type_name("FILE")
      ->excludes(noBoot);
  // The order is known only once parsing is complete, so the operations are collected here, before
  // run is set. The inner closure needs just the options, not the parser.
  edit->callback([options, kinds, edit, &run] {
    options->operations = OperationsInOrder(*edit, *kinds);
    run = [options](TerminalInteraction& terminal) { return RunEdit(*options, terminal); };
  });
  return edit;
}

}  // namespace voluminar::cli
