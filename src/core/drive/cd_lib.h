#pragma once
// TCDLib: the one object through which a window (or a CLI command) uses optical drives. It
// opens the transport, lists the drives, remembers the one picked, and runs the drive
// operations on it. Each drive window makes its own and frees it when it closes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/burn/burn_track.h"
#include "core/drive/device_entry.h"
#include "core/drive/disc_info.h"
#include "core/drive/drive_busy.h"
#include "core/drive/mmc_commands.h"
#include "core/drive/scsi_transport.h"

namespace voluminar {

class BurnLog;
class Gauge;
class Interaction;
struct BurnOptions;

// Opens the transport Initialize chose; OpenTransport unless a test gives another.
using TransportOpener = std::function<std::unique_ptr<ScsiTransport>(bool useSpti, const TransportSettings& settings,
                                                                     Interaction& interaction)>;

class TCDLib {
 public:
  explicit TCDLib(Interaction& interaction, TransportSettings settings = {}, TransportOpener opener = OpenTransport,
                  PauseFunction pause = SleepPause);
  ~TCDLib();
  TCDLib(const TCDLib&) = delete;
  TCDLib& operator=(const TCDLib&) = delete;

  // Chooses the transport: Linux's pass-through, or the ASPI manager when the settings name
  // one. False after the box that says why the drives cannot be used (no read-write access to
  // the optical devices, no manager, a medium file of an emulated drive that cannot be read);
  // the object is then good for nothing but its destruction.
  bool Initialize();

  // Lists the drives (writers only when asked) and forgets the selected one. The transport's
  // result: under the pass-through whether a drive was found, under ASPI whether the scan ran.
  bool ListDevices(bool writersOnly);
  const TDeviceList& Devices() const { return FDevices; }

  // entry: one of Devices(), or nullptr.
  void SelectDevice(const TDeviceEntry* entry) { FCurrent = entry; }
  const TDeviceEntry* Current() const { return FCurrent; }

  // Closes the tray (load) or opens it. A failure shows only the command's own message; calls
  // without a selected drive do nothing.
  void LoadEject(bool load);

  // Sets the write speed in x (0 = the drive's fastest) and returns the speed the drive now
  // writes at, in x, or -1 without a message of its own when no drive is selected or the
  // drive refused.
  int SetWriteSpeed(int speed);

  bool GetDiscInfo(const TDeviceEntry& entry, TDiscInfo& info);

  // Reads each listed drive's capabilities page again (write capabilities, maximum write
  // speed): after a medium change they may differ. Entries keep their places.
  void RefreshWriteCapabilities();

  // Copies the disc in the selected drive into fileName (.iso, or .cue with its .bin; see
  // core/backup/disc_backup.h). True when the image was written completely.
  bool BackupDisc(const std::string& fileName, bool ignoreErrors);

  // Copies the floppy image a bootable CD in the selected drive emulates into fileName
  // ("Device not ready." when the drive is not); false after the message saying why, or
  // silently when there is no disc.
  bool ExtractBootImage(const std::string& fileName, Gauge& bar);

  // Writes fileName (.iso, .bin, or .cue with its .bin) onto the blank disc in the selected
  // drive (core/burn/burn_image.h); the track list of the image stays until the next burn.
  // False after the message saying why; also when another long operation runs.
  bool BurnImage(const std::string& fileName, Gauge& bar, const BurnOptions& options);
  // Minimal blank of the rewritable disc in the selected drive, then eject.
  bool QuickErase();
  // The lines burns and erases write ("Lead-in and Lead-out", ...); nullptr: none.
  void SetBurnLog(BurnLog* log) { FLog = log; }
  const std::vector<burn::TMyTrack>& TrackList() const { return FTrackList; }

  // A long operation (burn, erase, backup, boot image) starts only with a token, which it keeps
  // until it ends; it holds the selected drive against other processes too. Nothing, after
  // the box that says so, while another operation of this object runs or another process
  // holds the drive.
  std::optional<DriveBusy::Token> BeginLongOperation();
  bool Busy() const { return FBusy.Busy(); }

  // For the operations built on the facade: the transport with its message sink.
  bool UsesPassThrough() const { return FUseSpti; }
  MmcContext& Context();

 private:
  Interaction& FInteraction;
  TransportSettings FSettings;
  TransportOpener FOpener;
  PauseFunction FPause;
  bool FUseSpti = true;
  // Owns the ASPI manager library under ASPI.
  std::unique_ptr<ScsiTransport> FTransport;
  std::optional<MmcContext> FContext;
  TDeviceList FDevices;
  const TDeviceEntry* FCurrent = nullptr;
  DriveBusy FBusy;
  BurnLog* FLog = nullptr;
  std::vector<burn::TMyTrack> FTrackList;
};

}  // namespace voluminar
