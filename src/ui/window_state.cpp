// The main window's life: create, show and close, the settings file, the pane sizes and the
// status totals.
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/model/cindervale.h"
#include "ui/app_globals.h"
#include "ui/dialog_runner.h"
#include "ui/drive_settings.h"
#include "ui/explorer_pane.h"
#include "ui/help_manual.h"
#include "ui/ini_file.h"
#include "ui/main_window.h"
#include "ui/progress_gauge.h"
#include "ui/qt_interaction.h"
#include "ui/shell_info.h"
#include "ui/status_bar_ex.h"

namespace voluminar::ui {
namespace {

constexpr char kSettingsName[] = "Voluminar.ini";
constexpr int kMinExplorerHeight = 80;
constexpr int kMinAboveExplorer = 120;
// A settings file is outside input: sizes beyond any screen are not taken.
constexpr int kMaxStoredSize = 16384;

constexpr std::array<int, 4> kFileListWidths{200, 100, 150, 150};
constexpr std::array<int, 4> kAudioListWidths{200, 100, 100, 100};
// The audio list's columns the settings file keeps (Panel1 to Panel4): Track, Title, Duration
// and Size, as before Performer and Gap came between them, which keep their own widths.
constexpr std::array<int, 4> kStoredAudioColumns{0, 1, 4, 5};

// Beside the executable as long as that folder takes files (a copy unpacked somewhere);
// an installed program keeps its layout in the user's configuration folder, also when the
// person may write to its folder (root, a prefix in the home folder).
QString DefaultSettingsFile() {
  if (!IsInstalledProgram(AppFolder) && QFileInfo(AppFolder).isWritable()) return AppFolder + kSettingsName;
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/" + kSettingsName;
}

std::string PanelKey(int column) { return "Panel" + std::to_string(column + 1); }

int StoredSize(const TIniFile& ini, const char* section, const std::string& key, int defaultValue) {
  return std::clamp(ini.ReadInteger(section, key, defaultValue), 0, kMaxStoredSize);
}

// Megabytes below 1000, gigabytes from there on.
QString SizeText(int64_t bytes) {
  const double megabytes = static_cast<double>(bytes) / 1048576.0;
  char text[64];
  if (megabytes >= 1000) std::snprintf(text, sizeof text, " %7.1fG", megabytes / 1024);
  else std::snprintf(text, sizeof text, "%7.1fM", megabytes);
  return QString::fromLocal8Bit(text).trimmed();
}

}  // namespace

void TfrmMain::FormCreate() {
  FGauge = std::make_unique<ProgressGauge>(*progressbar1);
  FQtInteraction = std::make_unique<QtInteraction>(*this, *FGauge);
  FInteraction = FOptions.interaction ? FOptions.interaction : FQtInteraction.get();
  FProject = std::make_unique<TCindervale>(*FInteraction, FGauge.get());
  Project = FProject.get();
  FShell = std::make_unique<ShellInfo>();
  Explorer = new TExplorerPane(*FInteraction, Panel2);
  Panel2->layout()->addWidget(Explorer);
  Explorer->SetUrlOpener([this](const QUrl& url) {
    if (!Dialogs().OpenUrl(url)) FInteraction->Warning("No program is set to open " + ToEngine(url.toLocalFile()) + ".");
  });
  setWindowState(Qt::WindowMaximized);
  AppFolder = QCoreApplication::applicationDirPath();
  if (!AppFolder.endsWith('/')) AppFolder += '/';
  FSettingsFile = FOptions.settingsFile.isEmpty() ? DefaultSettingsFile() : FOptions.settingsFile;
  LoadSettings();
}

void TfrmMain::LoadSettings() {
  try {
    const TIniFile ini(ToEngine(FSettingsFile));
    const bool visible = ini.ReadBool("File Explorer", "Visible", true);
    FExplorerHeight = std::max(kMinExplorerHeight, StoredSize(ini, "File Explorer", "Height", 400));
    // The pane is shown at first; the toggle hides it, and shows it again when it was visible.
    acBrowsePanelExecute();
    if (visible) acBrowsePanelExecute();
    for (int column = 0; column < kExplorerColumns; ++column)
      FExplorerColumnWidths[column] = StoredSize(ini, "File Explorer", PanelKey(column), FExplorerColumnWidths[column]);
    Explorer->SetColumnWidths(FExplorerColumnWidths);
    FTreeWidth = StoredSize(ini, "TreeView", "Width", 250);
    FDriveSettings = ReadDriveSettings(ini);
    for (int column = 0; column < 4; ++column) {
      ListView1->header()->resizeSection(column, StoredSize(ini, "File List", PanelKey(column), kFileListWidths[column]));
      ListView2->header()->resizeSection(kStoredAudioColumns[column],
                                         StoredSize(ini, "Audio List", PanelKey(column), kAudioListWidths[column]));
    }
  } catch (const std::exception& failure) {
    FInteraction->Error(failure.what());
  }
}

void TfrmMain::FormShow() {
  BusyGuard busy(*this);  // opening an image pumps events
  const ShellFileInfo folder = FShell->GetShellFileInfo(AppFolder, true);
  FFolderIcon = folder.icon;
  FFolderTypeName = folder.typeName;

  const QString& argument = FOptions.commandLineFile;
  if (!argument.isEmpty() && QFileInfo(argument).isFile()) {
    OpenImageFile(argument);
    UpdateTotals();
    Panel3->setText(Notebook1->currentIndex() == kPageData ? "Data CD/DVD" : "Audio CD");
  } else {
    acNewIsoExecute();
  }
  Splitter1Moved();
}

// Written only here, when the person closes the window; Quit leaves the file as it was.
void TfrmMain::FormClose() {
  try {
    TIniFile ini(ToEngine(FSettingsFile));
    FExplorerColumnWidths = Explorer->ColumnWidths();
    ini.WriteBool("File Explorer", "Visible", !Panel2->isHidden());
    ini.WriteInteger("File Explorer", "Height", ExplorerHeight());
    for (int column = 0; column < kExplorerColumns; ++column)
      ini.WriteInteger("File Explorer", PanelKey(column), FExplorerColumnWidths[column]);
    ini.WriteInteger("TreeView", "Width", TreeWidth());
    for (int column = 0; column < 4; ++column)
      ini.WriteInteger("File List", PanelKey(column), ListView1->header()->sectionSize(column));
    for (int column = 0; column < 4; ++column)
      ini.WriteInteger("Audio List", PanelKey(column), ListView2->header()->sectionSize(kStoredAudioColumns[column]));
    ini.UpdateFile();
  } catch (const std::exception& failure) {
    FInteraction->Error(failure.what());
  }
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (FShown || event->spontaneous()) return;
  FShown = true;
  ApplyPaneSizes();
  FormShow();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (FBusy) {  // the running work owns the project until it ends
    QApplication::beep();
    event->ignore();
    return;
  }
  {
    BusyGuard busy(*this);  // saving first is long work
    if (!ConfirmDiscard()) {
      event->ignore();
      return;
    }
  }
  FormClose();
  QMainWindow::closeEvent(event);
}

// The explorer pane is dragged no lower than 80 pixels and no higher than leaves 120 pixels of
// the window above it.
void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Panel2->setMaximumHeight(std::max(kMinExplorerHeight, height() - kMinAboveExplorer));
}

int TfrmMain::ExplorerHeight() const { return Panel2->isVisible() ? Panel2->height() : FExplorerHeight; }

int TfrmMain::TreeWidth() const { return TreeView1->isVisible() ? TreeView1->width() : FTreeWidth; }

void TfrmMain::ApplyPaneSizes() {
  Splitter1->setSizes({FTreeWidth, std::max(1, Splitter1->width() - FTreeWidth - Splitter1->handleWidth())});
  if (!Panel2->isHidden()) ApplyExplorerHeight();
}

void TfrmMain::ApplyExplorerHeight() {
  Splitter2->setSizes({std::max(1, Splitter2->height() - FExplorerHeight - Splitter2->handleWidth()), FExplorerHeight});
}

void TfrmMain::Splitter1Moved() {
  FTreeWidth = TreeWidth();
  const int treeEdge = std::max(0, Splitter1->handle(1)->x() - 5);
  Panel4->setFixedWidth(treeEdge);
  Explorer->SetComboWidth(treeEdge);
}

void TfrmMain::UpdateTotals() {
  StatusBar1->SetPanelText(1, " Total: " + SizeText(FProject->FTotalSize));
  StatusBar1->SetPanelText(3, " Max: " + SizeText(FProject->FCapacity));
  const double fill = FProject->FCapacity > 0
                          ? static_cast<double>(FProject->FTotalSize) / static_cast<double>(FProject->FCapacity) * 100.0
                          : 0.0;
  FGauge->SetPosition(static_cast<int>(std::lround(std::clamp(fill, 0.0, 100.0))));
}

}  // namespace voluminar::ui
