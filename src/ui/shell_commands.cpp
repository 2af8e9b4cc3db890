// The shell's own commands, and those of features that come with later versions: these say
// so instead of pretending to work.
#include <QAction>

#include "core/platform/interaction.h"
#include "ui/about_box.h"
#include "ui/main_window.h"

namespace voluminar::ui {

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

void TfrmMain::NotAvailable(const char* text) { FInteraction->Information(text); }

void TfrmMain::acBackupCDExecute() { NotAvailable("Backup of a CD/DVD to an image file is not available in this version."); }

void TfrmMain::acBurnExecute() { NotAvailable("Writing an image file to CD/DVD is not available in this version."); }

void TfrmMain::acCreateBootImgExecute() {
  NotAvailable("Creating a boot image from a floppy disk is not available in this version.");
}

void TfrmMain::acBootImgFromCDExecute() {
  NotAvailable("Creating a boot image from a CDROM is not available in this version.");
}

}  // namespace voluminar::ui
