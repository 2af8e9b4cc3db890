#pragma once
// What the drive commands (devices, disc, load, eject, speed) share: their options for
// emulated drives and the ASPI manager, the drive facade opened with them, and the drive a
// DEVICE argument names.

#include <memory>
#include <string>
#include <vector>

#include "core/drive/cd_lib.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

class TerminalInteraction;

struct DriveOptions {
  std::vector<std::string> emulated;  // medium files of emulated drives
  std::string aspi;                    // the ASPI manager library; empty: the pass-through
};

// --emulated MEDIUM (repeatable) and --aspi LIB.
void AddDriveOptions(CLI::App& command, DriveOptions& options);

// The facade initialized and its drives listed, with the media of --emulated after those of
// VOLUMINAR_EMULATED (':'-separated); nullptr after the message that says why not.
std::unique_ptr<TCDLib> OpenDrives(const DriveOptions& options, TerminalInteraction& interaction, bool writersOnly);

// The listed drive DEVICE names: its index as `devices` shows it, its device path or medium
// file, or (ASPI) ADAPTER:TARGET:LUN; nullptr after a message when there is none.
const TDeviceEntry* FindDevice(const TCDLib& drives, const std::string& device, TerminalInteraction& interaction);

// Where a drive is: its device path or medium file, or its ASPI address.
std::string DrivePlace(const TDeviceEntry& entry);

// The last command the drive got was carried and went well.
bool LastCommandWentWell(TCDLib& drives);

inline constexpr const char* kDriveOptionsHelp = R"(DEVICE: a /dev/srN path, the medium file of an emulated drive, or the index that
'voluminar-cli devices' shows (with --aspi: the index, or ADAPTER:TARGET:LUN).

Emulated drives: --emulated MEDIUM (repeatable) and VOLUMINAR_EMULATED (medium
files separated by ':') list them after the real drives; make a medium with
'voluminar-cli medium create'. --aspi LIB reaches the drives through an ASPI
manager library (the project ships libvoluminar-aspi.so) instead of SG_IO.
Real drives need read-write access to /dev/srN (root, or the group that owns it).
)";

}  // namespace voluminar::cli
