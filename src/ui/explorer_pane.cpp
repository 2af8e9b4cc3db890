// The explorer pane: tool bar, folder box, the list in four view styles and its commands.
#include "ui/explorer_pane.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QShortcut>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "core/platform/interaction.h"
#include "ui/app_globals.h"
#include "ui/explorer_file_model.h"

namespace voluminar::ui {
namespace {

// Used for the first model; later models take over the widths the header has at that moment.
constexpr std::array<int, TExplorerPane::kColumns> kDefaultWidths{200, 150, 150, 150};
constexpr int kMinComboWidth = 80;

// The folder box offers the folder and everything above it, the home folder, the root and the
// removable media.
QStringList FolderBoxEntries(const QString& folder) {
  // For /srv/data the loop yields "/", "/srv", "/srv/data". The folder must be absolute or empty:
  // the parent of a relative path ends at ".", whose parent is "." again, and the loop would not
  // end.
  QStringList entries;
  for (QString path = folder; !path.isEmpty(); path = path == "/" ? QString() : QFileInfo(path).path())
    entries.prepend(path);
  entries << QDir::homePath() << "/";
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString root = volume.rootPath();
    if (volume.isValid() && volume.isReady() &&
        (root.startsWith("/media/") || root.startsWith("/mnt/") || root.startsWith("/run/media/")))
      entries << root;
  }
  // Keeps the first of equal entries, so the "/" added after the home folder disappears when the
  // chain above already began with it.
  entries.removeDuplicates();
  return entries;
}

// The selection keeps its colours when the list loses the focus.
void KeepSelectionVisible(QAbstractItemView& view) {
  // Copies the active group's two selection colours into the inactive group; the other colours
  // stay as they are.
  QPalette colours = view.palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  view.setPalette(colours);
}

// Shared by both views, and run again on the icon view after each change of its mode. Double-click
// is left out of the edit triggers because it opens the item.
void SetUpListBehaviour(QAbstractItemView& view) {
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  view.setDragEnabled(true);
  view.setDragDropMode(QAbstractItemView::DragOnly);
  view.setDefaultDropAction(Qt::CopyAction);
  view.setAcceptDrops(false);
  view.setContextMenuPolicy(Qt::CustomContextMenu);
  KeepSelectionVisible(view);
}

}  // namespace

// What the pane's methods share. The folder member is the source from which the model's root, both
// views' roots and the folder box are set. The pointers do not own anything: the objects are
// deleted by their Qt parents, or by InstallModel and the destructor in the case of models.
struct TExplorerPane::Widgets {
  ExplorerFileModel* model = nullptr;
  QStackedWidget* stack = nullptr;
  QTreeView* details = nullptr;
  QListView* icons = nullptr;
  std::array<QAction*, 4> styleItems{};
  // These three are shown only while something is selected.
  QAction* popupDelete = nullptr;
  QAction* popupRename = nullptr;
  QAction* popupSeparator = nullptr;
  // The style's own pictures: the desktop's icon theme may have none (a bare X server).
  QFileIconProvider iconProvider;
  // Kept apart from the stack's page, because three of the four styles share the icon view and the
  // page alone cannot tell them apart.
  ViewStyle style = ViewStyle::Details;
  // Absolute and cleaned, or empty for the level above "/".
  QString folder;
  std::function<void(const QUrl&)> openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
};

TExplorerPane::TExplorerPane(Interaction& interaction, QWidget* parent)
    : QWidget(parent), interaction_(interaction), widgets_(std::make_unique<Widgets>()) {
  // The order matters: the layout needs the tool bar and the stack, InstallModel needs both views,
  // and SetCurrentFolder needs the model. The views' menu handler reads PopupMenu2 only when it
  // runs, so the menu may be made after them.
  CreateToolBar();
  CreateViews();
  CreatePopupMenu();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tlbrButtons);
  layout->addWidget(widgets_->stack, 1);
  InstallModel();
  SetColumnWidths(kDefaultWidths);
  // Linux has no desktop folder that holds the whole namespace; home is where people start.
  SetCurrentFolder(QDir::homePath());
}

// The models' reader threads use the icon provider, which goes with widgets_: they go first.
TExplorerPane::~TExplorerPane() { qDeleteAll(findChildren<ExplorerFileModel*>(Qt::FindDirectChildrenOnly)); }

void TExplorerPane::CreateToolBar() {
  tlbrButtons = new QToolBar(this);
  tlbrButtons->setIconSize(QSize(16, 16));
  tlbrButtons->setToolButtonStyle(Qt::ToolButtonIconOnly);

  ShellComboBox1 = new QComboBox;
  ShellComboBox1->setEditable(true);
  // Typed text is not added as a row of its own; the rows come from FillFolderBox alone.
  ShellComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ShellComboBox1->setMaxVisibleItems(8);
  ShellComboBox1->setToolTip("Folder shown below: choose one or type its path");
  ShellComboBox1->setMinimumWidth(kMinComboWidth);
  connect(ShellComboBox1, &QComboBox::activated, this, [this](int entry) { SetCurrentFolder(ShellComboBox1->itemText(entry)); });
  connect(ShellComboBox1->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    const QString typed = QDir::fromNativeSeparators(ShellComboBox1->currentText().trimmed());
    if (QFileInfo(typed).isDir()) SetCurrentFolder(QDir::isAbsolutePath(typed) ? typed : QDir::home().filePath(typed));
    else FillFolderBox();  // back to the folder shown
  });

  QStyle* look = style();
  // Each call appends to the bar, so the order of the calls below is the order of the buttons on
  // it.
  const auto button = [this](const QIcon& icon, const QString& caption, void (TExplorerPane::*handler)()) {
    QAction* action = tlbrButtons->addAction(icon, caption);
    action->setToolTip(caption);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  tlbrButtons->addSeparator();
  tlbrButtons->addWidget(ShellComboBox1);
  tlbrButtons->addSeparator();
  btnCreateFolder = button(look->standardIcon(QStyle::SP_FileDialogNewFolder), "New folder", &TExplorerPane::btnCreateFolderClick);
  tlbtnDel = button(look->standardIcon(QStyle::SP_TrashIcon), "Delete", &TExplorerPane::tlbtnDelClick);
  tlbtnRefresh = button(look->standardIcon(QStyle::SP_BrowserReload), "Refresh", &TExplorerPane::tlbtnRefreshClick);
  tlbrButtons->addSeparator();
  tlbtnUp = button(look->standardIcon(QStyle::SP_FileDialogToParent), "Up", &TExplorerPane::tlbtnUpClick);

  pmnuViews = new QMenu(this);
  auto* group = new QActionGroup(pmnuViews);
  group->setExclusive(true);
  const std::pair<const char*, ViewStyle> styles[] = {
      {"Large Icons", ViewStyle::LargeIcons},
      {"Small Icons", ViewStyle::SmallIcons},
      {"List", ViewStyle::List},
      {"Details", ViewStyle::Details},
  };
  // The group is exclusive, so checking one style unchecks the one before; Details starts checked
  // to match the page CreateViews shows first.
  for (const auto& [caption, viewStyle] : styles) {
    QAction* item = pmnuViews->addAction(caption);
    item->setCheckable(true);
    item->setChecked(viewStyle == ViewStyle::Details);
    group->addAction(item);
    // The init capture makes an ordinary copy, since before C++20 a lambda cannot capture a
    // structured binding by name.
    connect(item, &QAction::triggered, this, [this, viewStyle = viewStyle] { pmLargeIconsClick(viewStyle); });
    // The enum's value is the slot: LargeIcons is 0 and Details is 3, the last of the four. A
    // further style needs a larger array.
    widgets_->styleItems[static_cast<size_t>(viewStyle)] = item;
  }
  tlbtnViews = new QToolButton;
  tlbtnViews->setIcon(look->standardIcon(QStyle::SP_FileDialogDetailedView));
  tlbtnViews->setToolTip("Views");
  tlbtnViews->setMenu(pmnuViews);
  tlbtnViews->setPopupMode(QToolButton::InstantPopup);
  tlbrButtons->addWidget(tlbtnViews);
}

// Builds two views for the same folder and stacks them: the tree for Details, the list view for
// the other three styles. Neither has a model yet; InstallModel supplies it.
void TExplorerPane::CreateViews() {
  Widgets& w = *widgets_;
  w.details = new QTreeView;
  w.details->setRootIsDecorated(false);
  // With no expanding and no root decoration the tree acts as a flat list of one folder, and a
  // double-click is free to open the item.
  w.details->setItemsExpandable(false);
  w.details->setExpandsOnDoubleClick(false);
  // Lets the tree take one row's height for all instead of measuring each row.
  w.details->setUniformRowHeights(true);
  w.details->setAllColumnsShowFocus(true);
  w.details->setSelectionBehavior(QAbstractItemView::SelectRows);
  w.details->setSortingEnabled(true);
  w.details->header()->setStretchLastSection(false);
  w.details->header()->setSectionsMovable(false);
  SetUpListBehaviour(*w.details);

  w.icons = new QListView;
  w.icons->setUniformItemSizes(false);
  SetUpListBehaviour(*w.icons);

  w.stack = new QStackedWidget(this);
  w.stack->addWidget(w.details);
  w.stack->addWidget(w.icons);
  w.stack->setCurrentWidget(w.details);

  // Both views get the same handlers, so the commands work alike whichever one is on top.
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(w.details), static_cast<QAbstractItemView*>(w.icons)}) {
    connect(view, &QAbstractItemView::activated, this, &TExplorerPane::ItemActivated);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { PopupMenu2->popup(view->viewport()->mapToGlobal(at)); });
    // These shortcuts act only while the view itself has the focus. In the name editor or the
    // folder box, Backspace and Delete therefore still edit text.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)}) {
      auto* up = new QShortcut(key, view, nullptr, nullptr, Qt::WidgetShortcut);
      connect(up, &QShortcut::activated, this, &TExplorerPane::tlbtnUpClick);
    }
    auto* remove = new QShortcut(QKeySequence(QKeySequence::Delete), view, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &TExplorerPane::tlbtnDelClick);
  }
  // Unlike the keys above, F5 works from any child of the pane, the folder box included.
  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(refresh, &QShortcut::activated, this, &TExplorerPane::tlbtnRefreshClick);
}

void TExplorerPane::CreatePopupMenu() {
  Widgets& w = *widgets_;
  PopupMenu2 = new QMenu(this);
  connect(PopupMenu2->addAction("New folder"), &QAction::triggered, this, &TExplorerPane::btnCreateFolderClick);
  connect(PopupMenu2->addAction("Refresh"), &QAction::triggered, this, &TExplorerPane::tlbtnRefreshClick);
  PopupMenu2->addSeparator();
  connect(PopupMenu2->addAction("Up"), &QAction::triggered, this, &TExplorerPane::tlbtnUpClick);
  // What a right-click on items offers besides.
  w.popupSeparator = PopupMenu2->addSeparator();
  w.popupDelete = PopupMenu2->addAction("Delete");
  connect(w.popupDelete, &QAction::triggered, this, &TExplorerPane::tlbtnDelClick);
  w.popupRename = PopupMenu2->addAction("Rename");
  connect(w.popupRename, &QAction::triggered, this, &TExplorerPane::RenameSelected);
  // Decided afresh each time the menu opens, from the selection at that moment.
  connect(PopupMenu2, &QMenu::aboutToShow, this, [this] {
    const bool items = !SelectedPaths().isEmpty();
    for (QAction* item : {widgets_->popupSeparator, widgets_->popupDelete, widgets_->popupRename}) item->setVisible(items);
  });
}

// A new model is the only way to make QFileSystemModel read a folder again; the views, their
// shared selection and the column widths move over to it.
void TExplorerPane::InstallModel() {
  Widgets& w = *widgets_;
  ExplorerFileModel* old = w.model;
  // Widths and sort state live in the header and are read before the new model is set. The first
  // call has no old model and takes the defaults: ascending by column 0.
  const std::array<int, kColumns> widths = old ? ColumnWidths() : kDefaultWidths;
  const Qt::SortOrder order = old ? w.details->header()->sortIndicatorOrder() : Qt::AscendingOrder;
  const int sortColumn = old ? w.details->header()->sortIndicatorSection() : 0;

  w.model = new ExplorerFileModel(interaction_, this);
  w.model->setIconProvider(&w.iconProvider);
  w.model->setRootPath(w.folder);
  // Setting a model gives each view a selection model of its own. Both views must therefore have
  // the new model before the icon view is switched to the tree's selection; done earlier, the
  // sharing would be lost again.
  w.details->setModel(w.model);
  w.icons->setModel(w.model);
  w.icons->setSelectionModel(w.details->selectionModel());  // one selection, whichever view shows it
  w.details->sortByColumn(sortColumn, order);
  // Only now does the header have sections of the new model to resize.
  SetColumnWidths(widths);
  // Deleted once control is back in the event loop. Until then the old model is still a child of
  // the pane, which is why the destructor looks for every model and not just the current one.
  if (old) old->deleteLater();  // its selection models go with it
}

QString TExplorerPane::CurrentFolderPath() const { return widgets_->folder; }

// The one place that changes the folder. A path that is no folder returns before anything is
// touched, so the list and the box stay as they were.
void TExplorerPane::SetCurrentFolder(const QString& path) {
  if (path.isEmpty()) {
    widgets_->folder.clear();
  } else {
    const QFileInfo folder(path);
    if (!folder.isDir()) return;
    // Resolves a relative path and removes "..", so /srv/../tmp becomes /tmp. FolderBoxEntries and
    // the Up command rely on this form when they climb from parent to parent.
    widgets_->folder = QDir::cleanPath(folder.absoluteFilePath());
  }
  ShowFolder();
}

// Brings the model, both views and the folder box in line with the folder member. It must follow
// every change of the folder and every new model.
void TExplorerPane::ShowFolder() {
  Widgets& w = *widgets_;
  w.model->setRootPath(w.folder);  // watched from now on
  // An invalid index as root makes a view show the model's top level, the file system's roots.
  const QModelIndex root = w.folder.isEmpty() ? QModelIndex() : w.model->index(w.folder);
  w.details->setRootIndex(root);
  w.icons->setRootIndex(root);
  // Drops the current index along with the selection, so nothing from the folder just left can be
  // renamed or deleted.
  w.details->selectionModel()->clear();
  FillFolderBox();
}

// Also called on its own to put the shown folder back after a typed path was refused.
void TExplorerPane::FillFolderBox() {
  // The rebuild changes the box's current row on the way; with signals blocked, listeners do not
  // see these passing states.
  const QSignalBlocker quiet(ShellComboBox1);
  ShellComboBox1->clear();
  const QFileIconProvider icons;
  for (const QString& entry : FolderBoxEntries(widgets_->folder))
    ShellComboBox1->addItem(entry == QDir::homePath() ? icons.icon(QFileIconProvider::Folder) : icons.icon(QFileInfo(entry)),
                            entry);
  // At the top level the folder is empty and matches no row, so findText gives -1 and the box has
  // no current row.
  ShellComboBox1->setCurrentIndex(ShellComboBox1->findText(widgets_->folder));
  // Replaces whatever was typed with the folder really shown.
  ShellComboBox1->setEditText(widgets_->folder);
}

QStringList TExplorerPane::SelectedPaths() const {
  const Widgets& w = *widgets_;
  // A selected row in the details view holds an index for every column, so four columns would give
  // the same path four times. Keeping column 0 leaves one per item, and the parent test drops
  // anything outside the shown folder.
  QModelIndexList rows;
  for (const QModelIndex& index : w.details->selectionModel()->selectedIndexes())
    if (index.column() == 0 && index.parent() == w.details->rootIndex()) rows << index;
  // The selection comes in the order it was made, not in list order. Comparing rows is enough
  // because all the indexes kept share one parent.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList paths;
  for (const QModelIndex& index : rows) paths << w.model->filePath(index);
  return paths;
}

// A drag names the view it started in, not the pane, so both views are compared. A drag from
// another program has no source and gives false.
bool TExplorerPane::IsDragSource(const QObject* source) const {
  return source && (source == widgets_->details || source == widgets_->icons);
}

QAbstractItemView* TExplorerPane::ShellListView1() const {
  return qobject_cast<QAbstractItemView*>(widgets_->stack->currentWidget());
}

TExplorerPane::ViewStyle TExplorerPane::CurrentViewStyle() const { return widgets_->style; }

QFileSystemModel* TExplorerPane::ListModel() const { return widgets_->model; }

// Read from the details header even while an icon style is showing.
std::array<int, TExplorerPane::kColumns> TExplorerPane::ColumnWidths() const {
  std::array<int, kColumns> widths{};
  for (int column = 0; column < kColumns; ++column) widths[column] = widgets_->details->header()->sectionSize(column);
  return widths;
}

void TExplorerPane::SetColumnWidths(const std::array<int, kColumns>& widths) {
  for (int column = 0; column < kColumns; ++column) widgets_->details->header()->resizeSection(column, widths[column]);
}

// A width below the minimum is raised to it: 50 becomes 80.
void TExplorerPane::SetComboWidth(int width) { ShellComboBox1->setFixedWidth(std::max(kMinComboWidth, width)); }

// The opener must be callable, because ItemActivated calls it without a test.
void TExplorerPane::SetUrlOpener(std::function<void(const QUrl&)> opener) { widgets_->openUrl = std::move(opener); }

void TExplorerPane::ItemActivated(const QModelIndex& index) {
  if (!index.isValid()) return;
  const QString path = widgets_->model->filePath(index);
  // A folder opens inside the pane; only files reach the opener.
  if (widgets_->model->isDir(index)) SetCurrentFolder(path);
  else widgets_->openUrl(QUrl::fromLocalFile(path));
}

void TExplorerPane::RenameSelected() {
  QAbstractItemView* view = ShellListView1();
  // The current index may lie in another column, but only the name in column 0 can be edited.
  QModelIndex item = view->currentIndex().siblingAtColumn(0);
  // The current item need not be selected, for instance after Ctrl+click has taken it out of the
  // selection, and there may be none at all. The first selected item in list order is then renamed
  // instead.
  if (!view->selectionModel()->isSelected(item)) {
    const QStringList selected = SelectedPaths();
    if (selected.isEmpty()) return;
    item = widgets_->model->index(selected.first());
  }
  view->setFocus();
  // The editor passes the new name to ExplorerFileModel::setData, which does the rename and
  // reports a refusal.
  view->edit(item);
}

bool TExplorerPane::CurrentFolderChangeable() {
  const QString& folder = widgets_->folder;
  if (folder.isEmpty()) return false;
  if (IsChangeableFolder(folder)) return true;
  interaction_.Error(ToEngine("This folder cannot be changed: " + folder + " is not a writable folder."));
  return false;
}

void TExplorerPane::btnCreateFolderClick() {
  if (!CurrentFolderChangeable()) return;
  const QString path = UniqueFolderPath(widgets_->folder, "New Folder");
  if (!QDir().mkdir(path)) {
    interaction_.Error("ERROR: Unable to create folder!");
    return;
  }
  // The refresh replaces the model, so the index of the new folder can only be taken after it.
  tlbtnRefreshClick();
  const QModelIndex created = widgets_->model->index(path);
  // The folder exists on disk even when the model does not find it; it then simply keeps the name
  // it was made with.
  if (!created.isValid()) return;
  // The person names the folder at once.
  QAbstractItemView* view = ShellListView1();
  view->setFocus();
  // Replaces the earlier selection and marks the whole row, as a click in the details view would.
  view->selectionModel()->setCurrentIndex(created, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(created);
  view->edit(created);
}

void TExplorerPane::tlbtnDelClick() {
  // Checked before the selection, so a folder that cannot be changed is reported even when nothing
  // is selected.
  if (!CurrentFolderChangeable()) return;
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty()) return;
  // Anything but a plain Yes leaves the files alone.
  if (interaction_.AskYesNo("You are deleting files, are you sure?") != Answer::Yes) return;
  // Goes from the last selected item to the first. A failure is reported and the remaining items
  // are still tried.
  for (auto path = paths.crbegin(); path != paths.crend(); ++path)
    if (!DeletePath(*path)) interaction_.Error(ToEngine("can not delete " + *path));
  // Runs after failures too, so the list shows what is really left on disk.
  tlbtnRefreshClick();
}

// Both steps are needed: InstallModel gives the views a new model with no root index set, and
// ShowFolder leads them back to the folder and clears the selection.
void TExplorerPane::tlbtnRefreshClick() {
  InstallModel();
  ShowFolder();
}

void TExplorerPane::tlbtnUpClick() {
  const QString& folder = widgets_->folder;
  if (folder.isEmpty()) return;
  // From "/" the next step is the top level, stored as an empty folder; from there Up does
  // nothing.
  if (folder == "/") {
    SetCurrentFolder({});
    return;
  }
  // A folder removed behind our back takes its missing parents with it.
  QString parent = QFileInfo(folder).path();
  while (parent != "/" && !QFileInfo(parent).isDir()) parent = QFileInfo(parent).path();
  // With /a/b and everything in it gone, Up from /a/b/c lands in /a. The climb ends at "/" at the
  // latest.
  SetCurrentFolder(parent);
}

void TExplorerPane::pmLargeIconsClick(ViewStyle style) {
  Widgets& w = *widgets_;
  QAbstractItemView* before = ShellListView1();
  // Stored for CurrentViewStyle.
  w.style = style;
  if (style == ViewStyle::Details) {
    // A selection made in the icon views holds names only; the report marks whole rows.
    QItemSelectionModel* selection = w.details->selectionModel();
    // Adds the missing columns to the rows already selected without clearing anything.
    selection->select(selection->selection(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.stack->setCurrentWidget(w.details);
  } else {
    QListView& icons = *w.icons;
    const bool large = style == ViewStyle::LargeIcons;
    // setViewMode resets the flow, movement and drags: they are set after it.
    icons.setViewMode(large ? QListView::IconMode : QListView::ListMode);
    icons.setMovement(QListView::Static);
    icons.setResizeMode(QListView::Adjust);
    icons.setWrapping(true);
    // List fills a column from top to bottom and wraps into the next one; both icon styles fill
    // rows from left to right.
    icons.setFlow(style == ViewStyle::List ? QListView::TopToBottom : QListView::LeftToRight);
    icons.setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    // Only the large icons sit on a grid, whose cells cut long names; small ones take the width
    // of their names so that none runs into its neighbour.
    icons.setGridSize(large ? QSize(96, 72) : QSize());
    icons.setWordWrap(large);
    icons.setTextElideMode(Qt::ElideRight);
    // Large icons get 0 because the grid already sets them apart; small icons get 6 and the list
    // 2.
    icons.setSpacing(large ? 0 : style == ViewStyle::SmallIcons ? 6 : 2);
    SetUpListBehaviour(icons);
    w.stack->setCurrentWidget(&icons);
  }
  if (before && before->hasFocus()) ShellListView1()->setFocus();
}

}  // namespace voluminar::ui
