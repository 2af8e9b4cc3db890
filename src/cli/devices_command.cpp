/*
 * Lists the drives in two stages. Parsing fills a shared options object and stores a closure in
 * run; the drives are opened later, when that closure is called with the terminal. The work then
 * walks the device list and prints three lines for each entry, with the entry's position in the
 * list as its index. A null from OpenDrives is a failure, while an empty list is a normal result
 * with a line of its own.
 */
#include "cli/devices_command.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <memory>

#include "cli/drive_session.h"
#include "cli/terminal_interaction.h"
#include "cli/terminal_text.h"
#include "core/drive/drive_listing.h"

namespace voluminar::cli {
namespace {

struct DevicesOptions {
  DriveOptions drive;
  bool writers = false;
};

constexpr const char* kDevicesFooter = R"(One line a drive, in the order the drive windows list them: the index that
DEVICE may be in the other drive commands, the drive's name (vendor, product,
revision), where it is, the media it writes and its fastest write speed (x of
176.5 kB/s, the CD speed unit, as the drive reports it).

Exit status: 0 listed (also when there is no drive); 1 the drives could not be
reached; 2 a wrong command line.

Examples:
  voluminar-cli devices
  voluminar-cli devices --writers
  voluminar-cli medium create blank.medium --type cd-r
  voluminar-cli devices --emulated blank.medium
)";

// Tests each known bit in table order and joins the words with spaces: 0x13 gives "CD-R CD-RW
// DVD-R". Bits outside the table are ignored, so 0x40 alone gives "nothing".
std::string WriteCapsWords(uint8_t caps) {
  static constexpr struct {
    uint8_t bit;
    const char* word;
  } kWords[] = {{0x01, "CD-R"}, {0x02, "CD-RW"}, {0x10, "DVD-R"}, {0x20, "DVD-RAM"}};
  std::string words;
  for (const auto& w : kWords)
    if ((caps & w.bit) != 0) words += (words.empty() ? "" : " ") + std::string(w.word);
  return words.empty() ? "nothing" : words;
}

int RunDevices(const DevicesOptions& options, TerminalInteraction& interaction) {
  const std::unique_ptr<TCDLib> drives = OpenDrives(options.drive, interaction, options.writers);
  if (!drives) return kExitFailed;
  const TDeviceList& list = drives->Devices();
  const bool utf8 = LocaleIsUtf8();
  std::ostream& out = std::cout;
  if (list.Count == 0) out << (options.writers ? "No drive that writes.\n" : "No drive.\n");
  for (std::size_t i = 0; i < list.Count; ++i) {
    const TDeviceEntry& entry = list.Entries[i];
    // Rounded, not cut off: 8468 kB/s is 47.98 x and shows as 48x, where truncation would show
    // 47x.
    const long speed = std::lround(entry.MaxWriteSpeed / 176.5);
    out << i << ": " << TerminalText(DeviceDisplayName(entry), utf8) << "\n"
        << "   at " << TerminalText(DrivePlace(entry), utf8) << (entry.Kind == DriveKind::Emulated ? " (emulated)" : "")
        << "\n"
        << "   writes " << WriteCapsWords(entry.WriteCaps) << "; fastest write " << speed << "x (" << entry.MaxWriteSpeed
        << " kB/s)\n";
  }
  out.flush();
  // Buffered output may fail only when it is flushed, so the stream is tested after the flush.
  return out ? kExitOk : kExitFailed;
}

}  // namespace

CLI::App* AddDevicesCommand(CLI::App& app, CommandRun& run) {
  // CLI11 writes into these fields during parsing, after this function has returned; the callbacks
  // share ownership to keep them alive.
  auto options = std::make_shared<DevicesOptions>();
  CLI::App* devices = app.add_subcommand("devices", "List the optical drives: name, place, media written, fastest write");
  devices->footer(std::string(kDevicesFooter) + "\n" + kDriveOptionsHelp);
  devices->add_flag("--writers", options->writers, "Only the drives that write CD-R, CD-RW, DVD-R or DVD-RAM");
  AddDriveOptions(*devices, options->drive);
  devices->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) { return RunDevices(*options, terminal); };
  });
  return devices;
}

}  // namespace voluminar::cli
