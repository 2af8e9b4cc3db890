// The shell's own commands and the drive windows.
#include <QAction>

#include "core/platform/interaction.h"
#include "ui/about_box.h"
#include "ui/backup_window.h"
#include "ui/boot_image_from_cd_window.h"
#include "ui/boot_image_from_floppy_window.h"
#include "ui/burn_window.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"

namespace voluminar::ui {
namespace {

// The drive windows open with the drives of the settings file and the main window's choosers
// and boxes.
DriveWindowOptions DriveWindowsOf(const TransportSettings& drives, const MainWindowOptions& main) {
  DriveWindowOptions options;
  options.drives = drives;
  options.dialogs = main.dialogs;
  options.boxes = main.interaction;
  return options;
}

}  // namespace

void TfrmMain::acAboutExecute() {
  TfrmAbout about(this);
  about.exec();
}

void TfrmMain::acBrowsePanelExecute() {
  const bool show = Panel2->isHidden();
  if (!show) FExplorerHeight = ExplorerHeight();
  Panel2->setVisible(show);  // Splitter2's handle goes and comes with the pane
  if (show && FShown) ApplyExplorerHeight();
  acBrowsePanel->setChecked(show);
}

void TfrmMain::acBackupCDExecute() {
  TfrmBackup window(DriveWindowsOf(FDriveSettings, FOptions), this);
  Dialogs().Exec(window);
}

void TfrmMain::acBurnExecute() {
  TfrmBurn window(DriveWindowsOf(FDriveSettings, FOptions), this);
  Dialogs().Exec(window);
}

void TfrmMain::acCreateBootImgExecute() {
  TfrmDisk window(DriveWindowsOf(FDriveSettings, FOptions), this);
  Dialogs().Exec(window);
}

void TfrmMain::acBootImgFromCDExecute() {
  TfrmBootImgFromCD window(DriveWindowsOf(FDriveSettings, FOptions), this);
  Dialogs().Exec(window);
}

}  // namespace voluminar::ui
