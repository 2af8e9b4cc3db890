/*
 * Turns the shared drive options into an opened, listed set of drives and resolves what the user
 * typed to one entry of that list. OpenDrives must come first, since FindDevice searches the list
 * it filled and returns a pointer into it. Matching tries an index, then a file or device path,
 * then an ASPI address.
 */
#include "cli/drive_session.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cli/terminal_interaction.h"
#include "core/drive/medium_list.h"

namespace voluminar::cli {
namespace {

std::vector<std::string> EnvironmentMedia() {
  // getenv gives null when the variable is not set, which counts as no media.
  const char* list = std::getenv("VOLUMINAR_EMULATED");
  return list != nullptr ? SplitMediumList(list, ':') : std::vector<std::string>{};
}

// Two names of one file: a medium given as ./disc.medium is found as disc.medium.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  // With an error code, equivalent does not throw when a path cannot be examined; such a pair
  // simply counts as different.
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

std::optional<std::size_t> IndexIn(const std::string& text) {
  // One to three digits make an index: "12" is 12 and "007" is 7, while "0012" is taken as a path.
  // The length limit also keeps stoul from overflowing.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return static_cast<std::size_t>(std::stoul(text));
}

}  // namespace

void AddDriveOptions(CLI::App& command, DriveOptions& options) {
  command.add_option("--emulated", options.emulated, "Also list the emulated drive of this medium file (repeatable)")
      ->type_name("MEDIUM")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command.add_option("--aspi", options.aspi, "Reach the drives through this ASPI manager library")->type_name("LIB");
}

std::unique_ptr<TCDLib> OpenDrives(const DriveOptions& options, TerminalInteraction& interaction, bool writersOnly) {
  TransportSettings settings;
  settings.emulatedMedia = EnvironmentMedia();
  settings.emulatedMedia.insert(settings.emulatedMedia.end(), options.emulated.begin(), options.emulated.end());
  settings.aspiManager = options.aspi;
  auto drives = std::make_unique<TCDLib>(interaction, std::move(settings));
  if (!drives->Initialize()) return nullptr;
  drives->ListDevices(writersOnly);
  return drives;
}

const TDeviceEntry* FindDevice(const TCDLib& drives, const std::string& device, TerminalInteraction& interaction) {
  const TDeviceList& list = drives.Devices();
  // Text that looks like an index is never tried as a path: with three drives, "7" is an error
  // even if a file has that name, but "./7" is matched as a file.
  if (const auto index = IndexIn(device)) {
    if (*index < list.Count) return &list.Entries[*index];
  } else {
    for (std::size_t i = 0; i < list.Count; ++i) {
      const TDeviceEntry& entry = list.Entries[i];
      // Entries without a device path are compared by their place, such as "0:3:0" for adapter 0,
      // target 3, unit 0.
      if (!entry.DevicePath.empty() ? SameFile(entry.DevicePath, device) : DrivePlace(entry) == device) return &entry;
    }
  }
  interaction.Error("No drive " + device + ". 'voluminar-cli devices' lists the drives" +
                    (list.Count == 0 ? " (none was found)." : "."));
  return nullptr;
}

std::string DrivePlace(const TDeviceEntry& entry) {
  if (entry.Kind != DriveKind::Aspi) return entry.DevicePath;
  return std::to_string(entry.HostAdapter) + ":" + std::to_string(entry.Target) + ":" + std::to_string(entry.Lun);
}

bool LastCommandWentWell(TCDLib& drives) {
  const ScsiOutcome& last = drives.Context().last;
  // All three must hold: the command reached the drive, its status is 0, and the first sense byte
  // is 0. Sense data therefore counts as a failure even beside a status of 0.
  return last.delivered && last.status == 0 && last.sense[0] == 0;
}

}  // namespace voluminar::cli
