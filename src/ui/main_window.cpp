// The main window's controls: actions, menus, the three bands, the panes and the status bar.
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "core/model/cindervale.h"
#include "ui/app_globals.h"
#include "ui/elided_label.h"
#include "ui/progress_gauge.h"
#include "ui/qt_interaction.h"
#include "ui/shell_info.h"
#include "ui/status_bar_ex.h"

namespace voluminar::ui {
namespace {

// RenameIcon draws with fixed coordinates that fill a 20 by 20 picture, so a change of this size
// means adjusting them too.
constexpr QSize kToolIconSize(20, 20);

QIcon StandardIcon(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

// A picture of the desktop's with a small green plus: "add" this kind of thing.
QIcon WithPlus(const QIcon& base) {
  QPixmap picture = base.pixmap(kToolIconSize);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // On a picture 20 pixels wide the badge spans 9 to 19 both ways, one pixel short of the right
  // and bottom edges.
  const QRectF badge(picture.width() - 11.0, picture.height() - 11.0, 10.0, 10.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 140, 0));
  painter.drawEllipse(badge);
  painter.setPen(QPen(Qt::white, 2));
  // The arms of the plus stop 2 pixels inside the circle, so a green rim stays around them.
  painter.drawLine(QPointF(badge.center().x(), badge.top() + 2), QPointF(badge.center().x(), badge.bottom() - 2));
  painter.drawLine(QPointF(badge.left() + 2, badge.center().y()), QPointF(badge.right() - 2, badge.center().y()));
  return QIcon(picture);
}

// "ab" with a text cursor: rename.
QIcon RenameIcon() {
  QPixmap picture(kToolIconSize);
  // A new QPixmap holds undefined pixels, so it has to be cleared before anything is drawn.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  painter.setBrush(Qt::white);
  // The half-pixel offsets centre the 1-pixel pen on whole pixels; with antialiasing on, whole
  // coordinates would blur the frame over two.
  painter.drawRect(QRectF(0.5, 4.5, 19, 11));
  QFont font = painter.font();
  font.setPixelSize(9);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(2, 4, 12, 12), Qt::AlignCenter, "ab");
  painter.setPen(QPen(Qt::blue, 1.5));
  painter.drawLine(QPointF(15.5, 2), QPointF(15.5, 18));
  return QIcon(picture);
}

// Builds the shared look of the data and audio lists. Widths go to the columns in order, so the
// caller passes one for each caption. The view has no parent yet and belongs to the layout's
// widget once it is placed.
QTreeWidget* NewReportView(const QStringList& columns, std::initializer_list<int> widths) {
  auto* view = new QTreeWidget;
  view->setColumnCount(static_cast<int>(columns.size()));
  view->setHeaderLabels(columns);
  int column = 0;
  for (const int width : widths) view->header()->resizeSection(column++, width);
  // Otherwise the last column would take up the spare width and ignore the one given for it.
  view->header()->setStretchLastSection(false);
  view->setRootIsDecorated(false);
  // Qt then measures one row and uses its height for the rest, which keeps long lists quick but
  // requires rows of equal height.
  view->setUniformRowHeights(true);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Makes the view emit customContextMenuRequested, which ConnectCommands answers by opening
  // PopupMenu1.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  return view;
}

// Deep folders reach past the pane's right edge: the column takes its widest caption and the
// view scrolls sideways.
void ScrollSideways(QTreeWidget* tree) {
  // A stretched last section would override the sizing by contents, since this tree's single
  // column is also its last.
  tree->header()->setStretchLastSection(false);
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QWidget* NotebookPage(const QString& name, QWidget* content) {
  auto* page = new QWidget;
  page->setObjectName(name);
  page->setAccessibleName(name);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout makes content a child of the page, so it is deleted together with the page.
  layout->addWidget(content);
  return page;
}

QFrame* VerticalSeparator() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// Focus by click still lets the text be selected and copied.
QLineEdit* ReadOnlyEdit(const QString& text) {
  auto* edit = new QLineEdit(text);
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::ClickFocus);  // read-only edits are skipped by Tab
  return edit;
}

}  // namespace

TfrmMain::TfrmMain(MainWindowOptions options, QWidget* parent) : QMainWindow(parent), FOptions(std::move(options)) {
  setWindowTitle("Voluminar");
  resize(1024, 705);
  // Uses the size set just above, so resize must come first. On a free area of 1920 by 1080 at the
  // origin the centres are (959, 539) and (511, 352), which puts the corner at (448, 187).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  setContextMenuPolicy(Qt::NoContextMenu);  // the bands are fixed: no menu to hide them

  // The order of these steps matters. Menus are filled with the actions, the tool bars hang the
  // menus on buttons, and the connections need the widgets that the steps before them create.
  CreateActions();
  CreateMenus();
  CreateToolBars();
  CreateCentralArea();
  CreateStatusBar();
  ConnectCommands();
  ConnectDataView();
  ConnectAudioView();
  ConnectDragAndDrop();
  // From here on the window's eventFilter is asked before events reach the application's objects,
  // not just the window's own.
  qApp->installEventFilter(this);
  // Runs last, so it can rely on the controls and connections made above.
  FormCreate();
}

TfrmMain::~TfrmMain() {
  FDestroying = true;  // an open name editor commits while the children go, after the project
  // The global is cleared only when it still points at this window's project; another project set
  // there in the meantime is left alone.
  if (Project == FProject.get()) Project = nullptr;
}

// Creates one shared QAction for each command. Menus and tool bar buttons show the same object, so
// disabling or checking it once changes them together; the entries of PopupMenu1 are separate
// copies. The window is the parent and deletes them.
void TfrmMain::CreateActions() {
  // The caption is what menus show and the hint is the tool tip. An icon or key left out gives an
  // empty one, which means no picture or no shortcut.
  const auto action = [this](const QString& caption, const QString& hint, const QIcon& icon = {},
                             const QKeySequence& key = {}) {
    auto* created = new QAction(icon, caption, this);
    created->setToolTip(hint);
    created->setShortcut(key);
    addAction(created);  // shortcuts work although the menus only drop down from band 1
    return created;
  };
  acNewIso = action("Data CD/DVD", "New", StandardIcon(QStyle::SP_FileIcon));
  acNewAudio = action("Audio CD", "Audio CD", StandardIcon(QStyle::SP_MediaVolume));
  acOpen = action("Open", "Open", StandardIcon(QStyle::SP_DialogOpenButton), QKeySequence("Ctrl+O"));
  acSave = action("Save", "Save", StandardIcon(QStyle::SP_DialogSaveButton), QKeySequence("Ctrl+S"));
  acSaveAs = action("Save As...", "Save as", StandardIcon(QStyle::SP_DriveFDIcon));
  acprop = action("Volume property", "Volume property", StandardIcon(QStyle::SP_FileDialogInfoView));
  acQuit = action("Quit", "Quit", StandardIcon(QStyle::SP_DialogCloseButton), QKeySequence("Ctrl+X"));
  acBackupCD = action("Backup CD/DVD to image file", "Backup CD/DVD to image file", StandardIcon(QStyle::SP_DriveCDIcon));
  acBurn = action("Write image file to CD/DVD", "Write image file into CD/DVD", StandardIcon(QStyle::SP_DriveDVDIcon));
  acAddfile = action("Add files", "Add files", WithPlus(StandardIcon(QStyle::SP_FileIcon)));
  acAddDir = action("Add directory", "Add directory", WithPlus(StandardIcon(QStyle::SP_DirIcon)));
  acCreateBootImg = action("Create boot image from floppy disk", "Create boot image from floppy disk");
  acBootImgFromCD = action("Create boot image from CDROM", "Create boot image from CDROM");
  acLoadBootImg = action("Load boot image", "Load boot image");
  acBrowsePanel = action("Show file explorer", "Show/hide file explorer", StandardIcon(QStyle::SP_DirOpenIcon));
  acBrowsePanel->setCheckable(true);
  // setChecked does not emit triggered, so setting the starting state runs no command.
  acBrowsePanel->setChecked(true);
  acHelp = action("Content", "Content", StandardIcon(QStyle::SP_DialogHelpButton), QKeySequence(Qt::Key_F1));
  acAbout = action("About Voluminar", "About Voluminar", StandardIcon(QStyle::SP_MessageBoxInformation));
  acNewFolder = action("New Folder", "New folder", StandardIcon(QStyle::SP_FileDialogNewFolder));
  acDelete = action("Delete", "Delete", StandardIcon(QStyle::SP_TrashIcon));
  acRename = action("Rename", "Rename", RenameIcon());
  acView = action("View", "View");
  // Shares its caption with acOpen but is a command of its own: this one runs acOpenFileExecute,
  // the other acOpenExecute.
  acOpenFile = action("Open", "Open");
  acExtract = action("Extract", "Extract");
}

// Fills the menus but puts them in no menu bar; CreateToolBars hangs them on the buttons of band 1
// and takes the button texts from their titles. It therefore runs after CreateActions and before
// CreateToolBars.
void TfrmMain::CreateMenus() {
  mnuFile = new QMenu("File", this);
  mnuNew = mnuFile->addMenu("New");
  mnuNew->addActions({acNewIso, acNewAudio});
  mnuFile->addSeparator();
  mnuFile->addActions({acOpen, acSave, acSaveAs});
  mnuFile->addSeparator();
  mnuFile->addAction(acprop);
  mnuFile->addSeparator();
  mnuFile->addAction(acQuit);

  mnuActions = new QMenu("Actions", this);
  mnuActions->addActions({acBackupCD, acBurn});
  mnuActions->addSeparator();
  mnuActions->addActions({acAddfile, acAddDir});
  mnuActions->addSeparator();
  mnuActions->addActions({acCreateBootImg, acBootImgFromCD, acLoadBootImg});

  mnuOption = new QMenu("Option", this);
  mnuOption->addAction(acBrowsePanel);

  mnuHelp = new QMenu("Help", this);
  mnuHelp->addAction(acHelp);
  mnuHelp->addSeparator();
  mnuHelp->addAction(acAbout);

  PopupMenu1 = new QMenu(this);
  // Each entry is a new action that passes its trigger on to the command, so it can be hidden or
  // disabled here without touching the buttons. The price is that icon and text are copied once,
  // and a later change to the command, its enabled state included, does not show in the entry.
  const auto item = [this](QAction* command) {
    QAction* created = PopupMenu1->addAction(command->icon(), command->text());
    connect(created, &QAction::triggered, command, &QAction::trigger);
    return created;
  };
  miRename = item(acRename);
  miDelete = item(acDelete);
  miView = item(acView);
  miOpen = item(acOpenFile);
  miExtract = item(acExtract);
  PopupMenu1->addSeparator();
  miNewFolder = item(acNewFolder);
}

// Stacks three fixed bands under the title bar: the menu buttons, the project commands with the
// volume fields, and the editing commands.
void TfrmMain::CreateToolBars() {
  const auto band = [this](const QString& name) {
    auto* bar = new QToolBar(name, this);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(kToolIconSize);
    addToolBar(Qt::TopToolBarArea, bar);
    return bar;
  };

  // Band 1 is the menu bar: text buttons that drop their menus down.
  ToolBar1 = band("ToolBar1");
  for (QMenu* menu : {mnuFile, mnuActions, mnuOption, mnuHelp}) {
    auto* button = new QToolButton(ToolBar1);
    button->setText(menu->title());
    button->setMenu(menu);
    // The menu opens at the press itself; the button has no action of its own to run.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    // Hides the small arrow that Qt draws on a button with a menu.
    button->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
    ToolBar1->addWidget(button);
  }

  // The break has to come before the next bar is added, or band 2 would continue on the row of
  // band 1.
  addToolBarBreak();
  ToolBar2 = band("ToolBar2");
  ToolBar2->addActions({acNewIso, acOpen, acSave, acSaveAs});
  ToolBar2->addSeparator();
  ToolBar2->addActions({acprop, acAbout});
  ToolBar2->addSeparator();
  // The captions and fields go into one widget, so the tool bar treats them as a single item and
  // keeps them together when space runs short.
  auto* volume = new QWidget(ToolBar2);
  auto* volumeLayout = new QHBoxLayout(volume);
  volumeLayout->setContentsMargins(6, 0, 6, 0);
  volumeLayout->addWidget(new QLabel("Volume ID:"));
  edVL = ReadOnlyEdit("New Volume");
  // palette() returns a copy, so the changed colour takes effect only through the setPalette call
  // below.
  QPalette blue = edVL->palette();
  blue.setColor(QPalette::Text, Qt::blue);
  edVL->setPalette(blue);
  edVL->setFixedWidth(200);
  volumeLayout->addWidget(edVL);
  volumeLayout->addSpacing(10);
  volumeLayout->addWidget(new QLabel("Publisher:"));
  edPub = ReadOnlyEdit("Your Company");
  edPub->setFixedWidth(240);
  volumeLayout->addWidget(edPub);
  // Takes the spare width, which keeps the fields at the left.
  volumeLayout->addStretch();
  ToolBar2->addWidget(volume);

  addToolBarBreak();
  ToolBar3 = band("ToolBar3");
  Panel4 = new QWidget(ToolBar3);
  auto* panel4Layout = new QHBoxLayout(Panel4);
  panel4Layout->setContentsMargins(0, 0, 0, 0);
  panel4Layout->setSpacing(2);
  // setDefaultAction makes the button follow the action's icon, tool tip, enabled and checked
  // state. These buttons sit in Panel4 and not directly in the tool bar, so the bar's icon size
  // does not reach them and is set again here.
  const auto button = [this](QAction* command) {
    auto* created = new QToolButton(Panel4);
    created->setDefaultAction(command);
    created->setAutoRaise(true);
    created->setIconSize(kToolIconSize);
    return created;
  };
  panel4Layout->addWidget(button(acBrowsePanel));
  panel4Layout->addWidget(VerticalSeparator());
  panel4Layout->addWidget(button(acBackupCD));
  panel4Layout->addWidget(button(acBurn));
  panel4Layout->addWidget(VerticalSeparator());
  Panel3 = new QLabel("Data CD/DVD", Panel4);
  Panel3->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  Panel3->setAlignment(Qt::AlignCenter);
  QPalette maroon = Panel3->palette();
  maroon.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
  Panel3->setPalette(maroon);
  Panel3->setForegroundRole(QPalette::WindowText);  // in a tool bar it would take ButtonText
  QFont bold = Panel3->font();
  bold.setBold(true);
  Panel3->setFont(bold);
  // The stretch of 1 gives the label the width that the buttons leave.
  panel4Layout->addWidget(Panel3, 1);
  ToolBar3->addWidget(Panel4);
  ToolBar3->addActions({acAddfile, acAddDir, acNewFolder, acDelete, acRename});
  ToolBar3->addSeparator();
  // A plain button without a QAction, which is why ConnectCommands and EnableDataCommands each
  // handle it apart from the commands.
  ToolButton16 = new QToolButton(ToolBar3);
  ToolButton16->setIcon(StandardIcon(QStyle::SP_FileDialogToParent));
  ToolButton16->setToolTip("Up");
  ToolButton16->setAutoRaise(true);
  ToolBar3->addWidget(ToolButton16);
}

// Nests the panes: Splitter2 puts Splitter1 above the explorer frame, and Splitter1 puts the tree
// beside the notebook. The widgets are made without parents and adopted as they are inserted, so
// the window owns the whole tree after setCentralWidget.
void TfrmMain::CreateCentralArea() {
  TreeView1 = new QTreeWidget;
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setRootIsDecorated(false);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ScrollSideways(TreeView1);

  ListView1 = NewReportView({"Name", "Size", "Time", "Type"}, {250, 100, 130, 120});
  // A click on a row that is already selected, or the platform's edit key, opens the editor.
  ListView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  ListView1->header()->setSectionsClickable(true);
  ListView1->header()->setSortIndicatorShown(false);  // until the person sorts
  // Records the first column and order without sorting anything, because sorting is not switched
  // on for the view here.
  ListView1->header()->setSortIndicator(0, Qt::AscendingOrder);
  ListView2 = NewReportView({"Track", "Title", "Performer", "Gap", "Duration", "Size"}, {200, 100, 150, 80, 100, 100});
  ListView2->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Editors are opened by F2 and double-click on the cell's column (EditTrackCell).
  ListView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* audioPage = new QWidget;
  auto* albumRow = new QHBoxLayout;
  albumRow->setContentsMargins(4, 4, 4, 4);
  edAlbumTitle = new QLineEdit;
  edAlbumTitle->setPlaceholderText("Album title");
  edAlbumPerformer = new QLineEdit;
  edAlbumPerformer->setPlaceholderText("Album performer");
  // The fields must exist by now, since the pairs copy the pointers. The buddy ties each caption
  // to its field, which also gives screen readers a name for it.
  for (auto [caption, edit] : {std::pair{"Album:", edAlbumTitle}, std::pair{"Performer:", edAlbumPerformer}}) {
    auto* label = new QLabel(caption);
    label->setBuddy(edit);
    albumRow->addWidget(label);
    albumRow->addWidget(edit, 1);
  }
  auto* audioLayout = new QVBoxLayout(audioPage);
  audioLayout->setContentsMargins(0, 0, 0, 0);
  audioLayout->setSpacing(0);
  audioLayout->addLayout(albumRow);
  audioLayout->addWidget(ListView2);

  Notebook1 = new QStackedWidget;
  // The pages are told apart by index later, as in the currentChanged handler, so each has to land
  // on its constant. An index past the end would just append, so the lower page goes in first.
  Notebook1->insertWidget(kPageData, NotebookPage("Data", ListView1));
  Notebook1->insertWidget(kPageAudio, NotebookPage("Audio", audioPage));

  Splitter1 = new QSplitter(Qt::Horizontal);
  Splitter1->addWidget(TreeView1);
  Splitter1->addWidget(Notebook1);
  // Keeps a pane from being dragged shut; it stops at its minimum size instead.
  Splitter1->setChildrenCollapsible(false);
  Splitter1->setStretchFactor(0, 0);  // the tree keeps its width when the window grows
  Splitter1->setStretchFactor(1, 1);

  // The explorer pane's frame; the pane itself needs the window's interaction, which FormCreate
  // makes, and moves in then.
  auto* explorer = new QFrame;
  explorer->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* explorerLayout = new QVBoxLayout(explorer);
  explorerLayout->setContentsMargins(0, 0, 0, 0);
  Panel2 = explorer;
  // With collapsing switched off below, the explorer cannot be dragged lower than 80 pixels.
  Panel2->setMinimumHeight(80);

  Splitter2 = new QSplitter(Qt::Vertical);
  Splitter2->addWidget(Splitter1);
  Splitter2->addWidget(Panel2);
  Splitter2->setHandleWidth(3);
  Splitter2->setChildrenCollapsible(false);
  // Extra window height goes to the project panes, and the explorer keeps the height it was given.
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  setCentralWidget(Splitter2);
}

// Places the project's name, the progress bar and the Cancel button in numbered panels. The bar
// and the button share panel 2, and the notice label follows the panels.
void TfrmMain::CreateStatusBar() {
  StatusBar1 = new TStatusBarEx({180, 100, 320, 100, 50}, this);
  setStatusBar(StatusBar1);

  // Long text loses its middle, so the start of a path and the file name at its end both stay
  // readable.
  Edit1 = new ElidedLabel(Qt::ElideMiddle, " Untitled");
  StatusBar1->Host(0, Edit1);
  lbNotice = new ElidedLabel(Qt::ElideRight);
  StatusBar1->addWidget(lbNotice, 1);  // after the panels, in the width they leave

  progressbar1 = new QProgressBar;
  // Values are therefore percentages.
  progressbar1->setRange(0, 100);
  progressbar1->setValue(0);
  progressbar1->setTextVisible(true);
  progressbar1->setStyleSheet(
      "QProgressBar { border: none; background: palette(window); text-align: center; }"
      "QProgressBar::chunk { background-color: #0000ff; }");
  StatusBar1->Host(2, progressbar1);
  btnCancel = new QToolButton;
  btnCancel->setText("Cancel");
  btnCancel->setToolTip("Stop the running work");
  // Hidden explicitly, so it does not appear along with the status bar; it has to be shown by a
  // call of its own.
  btnCancel->hide();
  StatusBar1->Host(2, btnCancel);
}

// Joins the controls to their handlers. A new command needs an action in CreateActions and a row
// in this table; without the row its menu entry and shortcut do nothing.
void TfrmMain::ConnectCommands() {
  const std::pair<QAction*, void (TfrmMain::*)()> commands[] = {
      {acNewIso, &TfrmMain::acNewIsoExecute},
      {acNewAudio, &TfrmMain::acNewAudioExecute},
      {acOpen, &TfrmMain::acOpenExecute},
      {acSave, &TfrmMain::acSaveExecute},
      {acSaveAs, &TfrmMain::acSaveAsExecute},
      {acprop, &TfrmMain::acpropExecute},
      {acQuit, &TfrmMain::acQuitExecute},
      {acBackupCD, &TfrmMain::acBackupCDExecute},
      {acBurn, &TfrmMain::acBurnExecute},
      {acAddfile, &TfrmMain::acAddfileExecute},
      {acAddDir, &TfrmMain::acAddDirExecute},
      {acCreateBootImg, &TfrmMain::acCreateBootImgExecute},
      {acBootImgFromCD, &TfrmMain::acBootImgFromCDExecute},
      {acLoadBootImg, &TfrmMain::acLoadBootImgExecute},
      {acBrowsePanel, &TfrmMain::acBrowsePanelExecute},
      {acHelp, &TfrmMain::acHelpExecute},
      {acAbout, &TfrmMain::acAboutExecute},
      {acNewFolder, &TfrmMain::acNewFolderExecute},
      {acDelete, &TfrmMain::acDeleteExecute},
      {acRename, &TfrmMain::acRenameExecute},
      {acView, &TfrmMain::acViewExecute},
      {acOpenFile, &TfrmMain::acOpenFileExecute},
      {acExtract, &TfrmMain::acExtractExecute},
  };
  // The table is gone when this method returns, so each lambda keeps its own copy of the handler.
  // Every command in it passes through RunCommand instead of being called directly.
  for (const auto& [command, handler] : commands)
    connect(command, &QAction::triggered, this, [this, handler = handler] { RunCommand(handler); });
  connect(ToolButton16, &QToolButton::clicked, this, [this] { RunCommand(&TfrmMain::ToolButton16Click); });

  // Runs before each opening of the menu, the moment to adjust its entries to the current
  // selection.
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmMain::PopupMenu1Popup);
  // Item views report the point relative to their viewport. Mapping it from the view itself would
  // place the menu too high by the height of the header.
  for (QTreeWidget* list : {ListView1, ListView2})
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { PopupMenu1->popup(list->viewport()->mapToGlobal(at)); });

  // The signal comes when the page changes, so the commands keep their initial enabled state until
  // the first switch.
  connect(Notebook1, &QStackedWidget::currentChanged, this, [this](int page) { EnableDataCommands(page == kPageData); });
  connect(Splitter1, &QSplitter::splitterMoved, this, &TfrmMain::Splitter1Moved);
  // Remembers the height that the person chose by moving the handle.
  connect(Splitter2, &QSplitter::splitterMoved, this, [this] { FExplorerHeight = ExplorerHeight(); });
  // FQtInteraction is looked up at the click, which allows this connection to be made before
  // FormCreate creates the object. The button stays disabled after the click until other code
  // enables it for the next piece of work.
  connect(btnCancel, &QToolButton::clicked, this, [this] {
    FQtInteraction->RequestCancel();
    btnCancel->setEnabled(false);  // asked once; the work stops at its next check
  });
}

// Switches the commands tied to the data page. Adding files and deleting are not in the list, so
// they stay available on the audio page. Menu entries and buttons that show these actions change
// along with them, but the copies in PopupMenu1 do not.
void TfrmMain::EnableDataCommands(bool enabled) {
  for (QAction* command : {acAddDir, acNewFolder, acRename, acprop, acLoadBootImg}) command->setEnabled(enabled);
  ToolButton16->setEnabled(enabled);
}

}  // namespace voluminar::ui
