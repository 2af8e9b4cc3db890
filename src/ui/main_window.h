#pragma once
// The main window: every command of the person enters the program through one of its
// handlers, which act on `Project` and then refresh the views and the status totals.

#include <QIcon>
#include <QMainWindow>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/drive/scsi_transport.h"
#include "ui/elided_label.h"  // Edit1 and lbNotice are read through the window

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace voluminar {
class Interaction;
class TCindervale;
struct TMyTrack;
}  // namespace voluminar

namespace voluminar::ui {

class DialogRunner;
class ProgressGauge;
class QtInteraction;
class ShellInfo;
class TExplorerPane;
class TStatusBarEx;

// What the window starts with. The tests give their own interaction and settings file.
struct MainWindowOptions {
  Interaction* interaction = nullptr;  // nullptr: the window's own message boxes
  QString settingsFile;                // empty: Voluminar.ini in AppFolder, or in the user's
                                       // configuration folder when AppFolder is not writable
  QString commandLineFile;             // the first command-line argument, opened when shown
  DialogRunner* dialogs = nullptr;     // nullptr: the desktop's file choosers and dialogs
};

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmMain(MainWindowOptions options = {}, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Long work pumps window events, so commands could arrive in the middle of it. While a guard
  // is held every other command is refused with a beep, and input to the window is swallowed;
  // the window keeps painting. The action handlers run under one already (RunCommand); handlers
  // of widget signals take their own.
  class BusyGuard {
   public:
    explicit BusyGuard(TfrmMain& window);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    explicit operator bool() const { return acquired_; }

   private:
    TfrmMain& window_;
    bool acquired_;
  };
  bool Busy() const { return FBusy; }
  // Long work that stops when asked: shows the Cancel button beside the gauge until the
  // running command ends. The work reads the request through Interaction::Cancelled.
  void AllowCancel();

  void UpdateTotals();
  // Data view routines (data_view.cpp).
  void FillTreeBranch(QTreeWidgetItem* treeNode);
  void FillFileList(QTreeWidgetItem* treeNode);
  // Whether the name of path (bytes on disk) is free among the list's captions; a box says
  // when it is not.
  bool NameFreeInList(const std::string& path);
  // The bytes on disk of a local path Qt gives; a path that cannot be told is refused with a
  // box, and gives nothing.
  std::optional<std::string> DiskPath(const QString& path);
  // A click on the data list's header: the sort column and direction, then the sort.
  void ListView1Sort(int column);
  // The project differs from what was last opened or saved.
  bool Modified() const { return FModified; }
  // Asks whether unsaved changes are saved first; false when the person cancels.
  bool ConfirmDiscard();
  // Opens an image and shows it; falls back to a new data project when it cannot be opened.
  bool OpenImageFile(const QString& path);
  // Audio view (audio_view.cpp): shows the audio project, its tree node and its tracks.
  void FillAudioList();
  // Opens the editor of a track's Title, Performer or Gap (the Title for any other column).
  void EditTrackCell(QTreeWidgetItem* item, int column);
  // Moves the selected tracks one place up (step -1) or down (+1), or puts them in front of
  // the track at row (the end for the row count); they stay selected.
  void MoveSelectedTracks(int step);
  void MoveSelectedTracksBefore(int row);
  QString SettingsFile() const { return FSettingsFile; }
  // The drives the drive windows list besides the real ones, from the settings file.
  const TransportSettings& DriveSettings() const { return FDriveSettings; }
  Interaction& UserInteraction() const { return *FInteraction; }
  // The folder icon and type name of the desktop, and the same for any file name.
  ShellInfo& Shell() const { return *FShell; }
  // Explorer pane height and tree pane width as the layout has them now.
  int ExplorerHeight() const;
  int TreeWidth() const;

  // Notebook1's pages.
  static constexpr int kPageData = 0;
  static constexpr int kPageAudio = 1;
  // Columns of the explorer's file list, whose widths the settings keep.
  static constexpr int kExplorerColumns = 4;

  // Commands.
  QAction* acNewIso;
  QAction* acNewAudio;
  QAction* acOpen;
  QAction* acSave;
  QAction* acSaveAs;
  QAction* acprop;
  QAction* acQuit;
  QAction* acBackupCD;
  QAction* acBurn;
  QAction* acAddfile;
  QAction* acAddDir;
  QAction* acCreateBootImg;
  QAction* acBootImgFromCD;
  QAction* acLoadBootImg;
  QAction* acBrowsePanel;
  QAction* acHelp;
  QAction* acAbout;
  QAction* acNewFolder;
  QAction* acDelete;
  QAction* acRename;
  QAction* acView;
  QAction* acOpenFile;
  QAction* acExtract;

  // Menus, dropped down from the buttons of band 1, and the lists' context menu. The context
  // menu's items are its own, so enabling them never touches the actions.
  QMenu* mnuFile;
  QMenu* mnuNew;
  QMenu* mnuActions;
  QMenu* mnuOption;
  QMenu* mnuHelp;
  QMenu* PopupMenu1;
  QAction* miRename;
  QAction* miDelete;
  QAction* miView;
  QAction* miOpen;
  QAction* miExtract;
  QAction* miNewFolder;

  // The three bands.
  QToolBar* ToolBar1;
  QToolBar* ToolBar2;
  QToolBar* ToolBar3;
  QLineEdit* edVL;
  QLineEdit* edPub;
  QWidget* Panel4;
  QLabel* Panel3;
  QToolButton* ToolButton16;  // Up

  // Panes.
  QSplitter* Splitter2;  // main area above, explorer pane below
  QSplitter* Splitter1;  // tree left, notebook right
  QTreeWidget* TreeView1;
  QStackedWidget* Notebook1;
  QTreeWidget* ListView1;
  QTreeWidget* ListView2;
  // Above the track list: the album's title and performer (CD-TEXT, the sheet's first lines).
  QLineEdit* edAlbumTitle;
  QLineEdit* edAlbumPerformer;
  QWidget* Panel2;  // the file explorer pane
  TExplorerPane* Explorer = nullptr;  // Panel2's content

  // Status bar: panel 0 hosts Edit1 (the image's path), panel 2 the fill gauge and the Cancel
  // button; lbNotice after the panels has the word on the last save.
  TStatusBarEx* StatusBar1;
  ElidedLabel* Edit1;
  ElidedLabel* lbNotice;
  QProgressBar* progressbar1;
  QToolButton* btnCancel;

  // The tree node whose folder the data list shows; nullptr until the first New or Open.
  QTreeWidgetItem* FCurrentNode = nullptr;
  QIcon FFolderIcon;
  QString FFolderTypeName;

 public slots:
  // Data view (data_view.cpp).
  void acNewIsoExecute();
  void acOpenExecute();
  void acSaveExecute();
  void acSaveAsExecute();
  void acAddfileExecute();
  void acAddDirExecute();
  void acNewFolderExecute();
  void acDeleteExecute();
  void acRenameExecute();
  void acViewExecute();
  void acOpenFileExecute();
  void acExtractExecute();
  void acLoadBootImgExecute();
  void acpropExecute();
  void acHelpExecute();
  void acQuitExecute();
  void ToolButton16Click();
  void PopupMenu1Popup();

  // Audio view (audio_view.cpp).
  void acNewAudioExecute();

  // The shell's own and the commands of features still to come (shell_commands.cpp).
  void acAboutExecute();
  void acBrowsePanelExecute();
  void acBackupCDExecute();
  void acBurnExecute();
  void acCreateBootImgExecute();
  void acBootImgFromCDExecute();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBars();
  void CreateCentralArea();
  void CreateStatusBar();
  void ConnectCommands();
  // Connections of the data view's widgets (data_view.cpp).
  void ConnectDataView();
  // Drags into and inside the data and audio views (drag_drop.cpp).
  void ConnectDragAndDrop();
  DialogRunner& Dialogs() const;
  void TreeView1Change(QTreeWidgetItem* treeNode);
  // Into the one folder selected in the data list, or Open for one file.
  void ListView1DblClick();
  // The keys of the lists and the tree (view_keys.cpp); true when the key was theirs.
  bool ViewKeyPressed(QObject* watched, const QKeyEvent& key);
  // Delete in the tree: the folder it has selected, as Delete takes it from the list.
  void DeleteTreeFolder();
  // The data list in the order the person last chose by its header.
  void SortFileList();
  void ListView1Edited(QTreeWidgetItem* item, const QString& text);
  void Timer1Timer();
  QTreeWidgetItem* AddTreeNode(QTreeWidgetItem* parent, void* node, const QString& caption);
  void ShowRoot();
  bool SaveProjectTo(const QString& target);
  bool IsDataProject() const;
  // The audio sides of Add files, Delete, Save and Save As (audio_view.cpp).
  void AddAudioFiles();
  void DeleteAudioTracks();
  void SaveAudioProject(bool askForName);
  // Connections of the audio page's widgets (audio_view.cpp).
  void ConnectAudioView();
  // A Title, Performer or Gap typed into the list: taken, or put back with the reason.
  void TrackCellEdited(QTreeWidgetItem* item, int column);
  // Puts the project's tracks in this order and shows them, the selected ones still selected.
  void ShowTrackOrder(const std::vector<TMyTrack*>& order);
  // The commands that only a data project has are offered while its page is shown.
  void EnableDataCommands(bool enabled);

  void FormCreate();
  void FormShow();
  void FormClose();
  void LoadSettings();
  void ApplyPaneSizes();
  void ApplyExplorerHeight();
  void Splitter1Moved();

  // Runs an action's handler under the busy guard; an escaping error becomes an error box.
  void RunCommand(void (TfrmMain::*handler)());
  void SetCancelShown(bool shown);

  MainWindowOptions FOptions;
  QString FSettingsFile;
  TransportSettings FDriveSettings;
  std::unique_ptr<ProgressGauge> FGauge;
  std::unique_ptr<QtInteraction> FQtInteraction;
  Interaction* FInteraction = nullptr;
  std::unique_ptr<TCindervale> FProject;
  std::unique_ptr<ShellInfo> FShell;
  bool FBusy = false;
  bool FModified = false;
  bool FDestroying = false;
  bool FFillingTree = false;  // the tree is being rebuilt: its change handler stays out
  int FSortColumn = 0;
  bool FSortAscending = true;
  bool FListSorted = false;  // the person has sorted by a column: refilling keeps that order
  QTimer* Timer1 = nullptr;
  bool FShown = false;
  int FExplorerHeight = 400;
  int FTreeWidth = 250;
  // Kept for the explorer's file list, which comes with the explorer pane.
  std::array<int, kExplorerColumns> FExplorerColumnWidths{200, 150, 150, 150};
};

}  // namespace voluminar::ui
