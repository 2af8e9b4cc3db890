// The data view: the folder tree, the data list and the commands that act on them.
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <ctime>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/names.h"
#include "core/model/not_utf8_names.h"
#include "core/model/unreadable_folders.h"
#include "core/platform/text_codec.h"
#include "core/reader/extract.h"
#include "ui/app_globals.h"
#include "ui/dialog_runner.h"
#include "ui/help_manual.h"
#include "ui/local_path_bytes.h"
#include "ui/elided_label.h"
#include "ui/main_window.h"
#include "ui/node_item.h"
#include "ui/pictures.h"
#include "ui/progress_gauge.h"
#include "ui/prop_dialog.h"
#include "ui/seldir_dialog.h"
#include "ui/shell_info.h"
#include "ui/shortened_names_notice.h"
#include "ui/status_bar_ex.h"
#include "ui/text_viewer.h"

namespace voluminar::ui {
namespace {

// The numbers serve both as widget columns and as sort keys. CompareListItems takes kColType as
// the highest, so a column added after it would compare as equal there until it is handled.
enum ListColumn { kColName = 0, kColSize = 1, kColTime = 2, kColType = 3 };

// Each type names its patterns once, in the form Qt reads them from: "Name(*.a *.b)".
const char kOpenFilter[] =
    "All supported images(*.iso *.bin *.nrg *.img *.cue *.toc);;Standard ISO images(*.iso);;Cue/bin files(*.cue *.bin);;"
    "cdrdao track lists(*.toc);;"
    "Nero - Burning ROM images(*.nrg);;Img files(*.img);;All files(*)";
// Word for word the first entry of kSaveDataFilter. The save commands hand over both, this one as
// the type to start with, so the two have to change together.
const char kStandardIsoType[] = "Standard ISO File(*.iso)";
const char kSaveDataFilter[] = "Standard ISO File(*.iso);;Cue/bin File(*.cue)";
// Boot images come as emulated floppies or hard disks as often as in their own format.
const char kBootFilter[] =
    "Boot images(*.btf *.img *.ima *.flp *.bin);;Boot image files(*.btf);;"
    "Floppy and hard-disk images(*.img *.ima *.flp *.bin);;All files(*)";

// A Joliet name (UTF-16 big-endian) as text. Qt's strings are UTF-16 already, so the units are
// taken as they are: no trip through UTF-8 for every item of a long list.
QString JolietText(const TDynaArray& name) {
  // The string starts uninitialised and the loop fills exactly size / 2 units, so an odd last byte
  // is ignored: 5 bytes give 2 characters. The casts to uint8_t keep a byte such as 0xE9 from
  // being sign-extended and spoiling the upper half. Bytes 0x00 0x41 become U+0041, "A".
  QString text(static_cast<qsizetype>(name.size() / 2), Qt::Uninitialized);
  QChar* out = text.data();
  for (std::size_t i = 0; i + 1 < name.size(); i += 2)
    *out++ = QChar(static_cast<char16_t>((static_cast<uint8_t>(name[i]) << 8) | static_cast<uint8_t>(name[i + 1])));
  return text;
}

QString ListName(const TDirRec& node) {
  QString name = JolietText(node.JolietName);
  // Files lose the ISO version suffix, so "README.TXT;1" is listed as "README.TXT". A name that is
  // nothing but ";1" is kept, or the row would be blank, and folders are never cut.
  if (!IsDirectory(node) && name.size() > 2 && name.endsWith(";1")) name.chop(2);
  return name;
}

// Records hold UTC fields; the list shows the person's local time.
std::time_t RecordTime(const TDirRec& node) {
  const CalendarTime fields = RecDateToDateTime(node.IsoEntry.RecDate);
  std::tm utc{};
  // std::tm counts years from 1900 and months from 0, so March 2004 becomes 104 and 2. timegm
  // reads the fields as UTC, where mktime would shift them by the local zone.
  utc.tm_year = fields.year - 1900;
  utc.tm_mon = fields.month - 1;
  utc.tm_mday = fields.day;
  utc.tm_hour = fields.hour;
  utc.tm_min = fields.minute;
  utc.tm_sec = fields.second;
  return timegm(&utc);
}

// "yyyy-mm-dd hh:mm:ss", the time left out at midnight.
QString ListTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  // Midnight is judged in local time, after the conversion. A record of 00:00:00 UTC therefore
  // shows 02:00:00 where the clock is two hours ahead.
  const bool midnight = local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0;
  const int length = midnight ? std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900,
                                              local.tm_mon + 1, local.tm_mday)
                              : std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d",
                                              local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                              local.tm_hour, local.tm_min, local.tm_sec);
  return QString::fromLatin1(text, length);
}

QIcon TreeFolderIcon() {
  const QStyle* style = QApplication::style();
  QIcon icon = style->standardIcon(QStyle::SP_DirClosedIcon);
  // The open folder is added for the Selected mode, so the view switches pictures by itself and no
  // code has to change icons when the selection moves.
  icon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
  return icon;
}

QIcon RootIcon() { return QIcon(DiscPicture(16)); }

// The first "base<n>" no caption of the list has, letter case ignored.
QString NumberedName(const QTreeWidget& list, const QString& base) {
  // The captions are gathered once in lower case, so each try is a single lookup. With
  // "newfolder1" and "NewFolder3" in the list, base "NewFolder" gives "NewFolder2". The loop ends
  // because the list is finite.
  QSet<QString> taken;
  for (int row = 0; row < list.topLevelItemCount(); ++row) taken.insert(list.topLevelItem(row)->text(kColName).toLower());
  const QString lowered = base.toLower();
  for (int n = 1;; ++n)
    if (!taken.contains(lowered + QString::number(n))) return base + QString::number(n);
}

// -1, 0 or 1 as the data list sorts two items by a column, before the direction is applied.
int CompareListItems(const QTreeWidgetItem& first, const QTreeWidgetItem& second, int column) {
  const TDirRec* a = NodeOf(&first);
  const TDirRec* b = NodeOf(&second);
  // Items without a record compare as equal and so keep their places.
  if (!a || !b) return 0;
  // Types are compared before the folder rule below, so in this column folders sort among the
  // files by their type name.
  if (column == kColType)
    return std::clamp(QString::compare(first.text(kColType), second.text(kColType), Qt::CaseInsensitive), -1, 1);
  if (column > kColType || column < 0) return 0;
  // Folders come before files in the other columns. The caller multiplies the result by the
  // direction, so a descending sort puts them last.
  if (IsDirectory(*a) != IsDirectory(*b)) return IsDirectory(*a) ? -1 : 1;
  const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (column) {
    case kColName:
      return std::clamp(QString::compare(first.text(kColName), second.text(kColName), Qt::CaseInsensitive), -1, 1);
    case kColSize:
      // Sizes and times are compared as values, not as the text shown: 9 comes before 10, while as
      // text "10" would come first.
      return sign(ListedSize(*a), ListedSize(*b));
    default:
      return sign(RecordTime(*a), RecordTime(*b));
  }
}

// The in-place editor of the data list: only names are edited, and the window decides
// whether the typed name is taken.
class NameEditDelegate final : public QStyledItemDelegate {
 public:
  using Decide = std::function<bool(int row, const QString& text)>;
  NameEditDelegate(Decide decide, QObject* parent) : QStyledItemDelegate(parent), decide_(std::move(decide)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // ItemIsEditable holds for a whole row, so the other columns are kept from editing here, by
    // giving them no editor.
    if (index.column() != kColName) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || index.parent().isValid()) return;
    // The model is written only if the window agrees; a refused name leaves the old caption in
    // place. The row number is enough to find the item because nested items were turned away
    // above.
    if (decide_(index.row(), line->text())) model->setData(index, line->text());
  }

 private:
  Decide decide_;
};

}  // namespace

DialogRunner& TfrmMain::Dialogs() const {
  // One shared object for every window, made on first use; dialogs given in the options take its
  // place.
  static DesktopDialogs desktop;  // stateless
  return FOptions.dialogs ? *FOptions.dialogs : desktop;
}

bool TfrmMain::IsDataProject() const { return FProject->FKind != kKindAudio; }

void TfrmMain::ConnectDataView() {
  Timer1 = new QTimer(this);
  // Started after an error box about a typed name; Timer1Timer then opens the editor again.
  Timer1->setInterval(10);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

  ListView1->setItemDelegate(new NameEditDelegate(
      [this](int row, const QString& text) {
        QTreeWidgetItem* item = ListView1->topLevelItem(row);
        if (!item || FDestroying) return false;
        const QString before = item->text(kColName);
        ListView1Edited(item, text);
        // ListView1Edited sets the caption itself when it accepts a name, so a changed caption
        // means success. Going from "a.txt" to a free "b.txt" gives true; if "b.txt" is taken the
        // caption is still "a.txt" and the answer is false. Typing the old name again counts as
        // accepted.
        return item->text(kColName) != before || text == before;
      },
      ListView1));
  ListView1->header()->setSortIndicator(FSortColumn, Qt::AscendingOrder);
  connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TfrmMain::ListView1Sort);
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (!FBusy) ListView1DblClick();
  });
  // While the tree is being filled the current item may change to one that is about to be deleted,
  // so such signals are ignored. Code that sets FFillingTree has to bring the list and
  // FCurrentNode up to date itself.
  connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (!FFillingTree && current) TreeView1Change(current);
  });
}

// ----- Views -----

QTreeWidgetItem* TfrmMain::AddTreeNode(QTreeWidgetItem* parent, void* node, const QString& caption) {
  auto* item = new NodeItem(static_cast<TDirRec*>(node));
  item->setText(0, caption);
  if (parent) {
    // Made at the first call and not at program start, because the style it is drawn from needs
    // the application object.
    static const QIcon folder = TreeFolderIcon();
    item->setIcon(0, folder);
    parent->addChild(item);
  } else {
    item->setIcon(0, RootIcon());
    TreeView1->addTopLevelItem(item);
  }
  return item;
}

// Rebuilds everything below the given item from the project's records. The item itself survives,
// but every pointer to an item below it is invalid afterwards, so callers keep the record and not
// the item.
void TfrmMain::FillTreeBranch(QTreeWidgetItem* treeNode) {
  if (!treeNode) return;
  // The old value is put back at the end instead of false, so a fill that is already going on
  // around this one stays protected.
  const bool filling = FFillingTree;
  FFillingTree = true;
  TreeView1->setUpdatesEnabled(false);
  // A deleted child may have been the selection; the tree would then pick another one.
  const bool currentGoes = TreeView1->currentItem() && TreeView1->currentItem() != treeNode &&
                           [&] {
                             for (QTreeWidgetItem* up = TreeView1->currentItem()->parent(); up; up = up->parent())
                               if (up == treeNode) return true;
                             return false;
                           }();
  if (currentGoes) TreeView1->setCurrentItem(treeNode);
  qDeleteAll(treeNode->takeChildren());
  // The branches are taken from the end of the stack, but the children of one branch are added in
  // the project's order, so the tree shows them in that order. Deep folders cost no recursion.
  std::vector<QTreeWidgetItem*> pending{treeNode};
  while (!pending.empty()) {
    QTreeWidgetItem* branch = pending.back();
    pending.pop_back();
    for (TDirRec* child = NodeOf(branch)->FirstChild; child; child = child->NextSibling)
      if (IsDirectory(*child)) pending.push_back(AddTreeNode(branch, child, JolietText(child->JolietName)));
  }
  TreeView1->setUpdatesEnabled(true);
  FFillingTree = filling;
  // The signal from setCurrentItem above was ignored because FFillingTree was set. Without this
  // call FCurrentNode could go on pointing at a deleted child and the list would show the wrong
  // folder.
  if (currentGoes) TreeView1Change(treeNode);
}

void TfrmMain::FillFileList(QTreeWidgetItem* treeNode) {
  ListView1->setUpdatesEnabled(false);
  ListView1->clear();
  const TDirRec* folder = NodeOf(treeNode);
  if (folder) {
    QList<QTreeWidgetItem*> items;
    // Two passes over the same children put folders before files, each group in the project's
    // order. This is what is seen until a header is clicked.
    for (const bool folders : {true, false}) {
      for (TDirRec* child = folder->FirstChild; child; child = child->NextSibling) {
        if (IsDirectory(*child) != folders) continue;
        auto* item = new NodeItem(child);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The name is kept because a file without a source path is looked up by it for its icon
        // and type.
        const QString name = ListName(*child);
        item->setText(kColName, name);
        item->setText(kColSize, QString::number(ListedSize(*child)));
        item->setText(kColTime, ListTime(RecordTime(*child)));
        if (folders) {
          item->setIcon(kColName, FFolderIcon);
          item->setText(kColType, FFolderTypeName);
        } else {
          const ShellFileInfo info =
              FShell->GetShellFileInfo(child->SourcePath.empty() ? name : FromEngine(child->SourcePath), false);
          item->setIcon(kColName, info.icon);
          item->setText(kColType, info.typeName);
        }
        items.append(item);
      }
    }
    ListView1->addTopLevelItems(items);
  }
  // A sort once chosen stays in force when another folder is shown or the list is refilled.
  if (FListSorted) SortFileList();
  ListView1->setUpdatesEnabled(true);
}

void TfrmMain::TreeView1Change(QTreeWidgetItem* treeNode) {
  FillFileList(treeNode);
  // The commands that add, create and delete work on FCurrentNode, so it has to be the folder the
  // list shows.
  FCurrentNode = treeNode;
}

void TfrmMain::ShowRoot() {
  // Clearing the tree may move the current item from one doomed item to the next. With the flag
  // set and FCurrentNode empty, none of them is taken up as the current folder.
  FFillingTree = true;
  FCurrentNode = nullptr;
  TreeView1->clear();
  FFillingTree = false;
  QTreeWidgetItem* root = AddTreeNode(nullptr, FProject->Root(), "Root");
  FillTreeBranch(root);
  root->setExpanded(true);
  TreeView1->setCurrentItem(root);  // the change handler fills the list
  FCurrentNode = root;
}

// A file opens through RunCommand, which brings the busy guard and the error box. A folder is
// shown by making its tree item current, which fills the list through TreeView1Change.
void TfrmMain::ListView1DblClick() {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  if (selected.size() != 1 || !FCurrentNode) return;
  const TDirRec* folder = NodeOf(selected.front());
  if (!folder) return;
  if (!IsDirectory(*folder)) {
    RunCommand(&TfrmMain::acOpenFileExecute);
    return;
  }
  for (int i = 0; i < FCurrentNode->childCount(); ++i) {
    QTreeWidgetItem* child = FCurrentNode->child(i);
    // List and tree have separate items for one folder; the record they share is what links them.
    if (NodeOf(child) != folder) continue;
    TreeView1->setCurrentItem(child);
    child->setExpanded(true);
    return;
  }
}

void TfrmMain::ToolButton16Click() {
  // The root has no parent, so going up from it does nothing.
  if (!IsDataProject() || !FCurrentNode || !FCurrentNode->parent()) return;
  TreeView1->setCurrentItem(FCurrentNode->parent());
}

void TfrmMain::ListView1Sort(int column) {
  // A second click on the same column turns the direction round, while another column takes over
  // the present one: from descending by size, a click on the time column gives descending by time.
  if (column == FSortColumn)
    FSortAscending = !FSortAscending;
  else
    FSortColumn = column;
  FListSorted = true;
  ListView1->header()->setSortIndicatorShown(true);
  ListView1->header()->setSortIndicator(column, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  SortFileList();
}

void TfrmMain::SortFileList() {
  const int column = FSortColumn;
  QList<QTreeWidgetItem*> items;
  items.reserve(ListView1->topLevelItemCount());
  // FillFileList calls this with updates already off, so the earlier state is restored instead of
  // switching them on.
  const bool updates = ListView1->updatesEnabled();
  ListView1->setUpdatesEnabled(false);
  while (ListView1->topLevelItemCount() > 0) items.append(ListView1->takeTopLevelItem(ListView1->topLevelItemCount() - 1));
  // The items were taken from the end, which spares moving the remaining rows each time, so a, b,
  // c arrived as c, b, a. Their order has to be put right before the stable sort, which keeps it
  // for equal items.
  std::reverse(items.begin(), items.end());
  const int direction = FSortAscending ? 1 : -1;
  // Sorting by name and then by size leaves the names in order within each size. A result of 0
  // stays 0 in either direction, so equal items are not turned round by a descending sort.
  std::stable_sort(items.begin(), items.end(), [column, direction](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    return CompareListItems(*a, *b, column) * direction < 0;
  });
  ListView1->addTopLevelItems(items);
  ListView1->setUpdatesEnabled(updates);
}

void TfrmMain::PopupMenu1Popup() {
  const bool dataProject = IsDataProject();
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  const TDirRec* one = selected.size() == 1 ? NodeOf(selected.front()) : nullptr;
  // Viewing and opening need exactly one file, whereas extracting also takes folders and several
  // items at once.
  const bool oneFile = one && !IsDirectory(*one);
  miRename->setEnabled(dataProject && selected.size() == 1);
  miDelete->setEnabled(dataProject ? !selected.isEmpty() : !ListView2->selectedItems().isEmpty());
  miView->setEnabled(dataProject && oneFile);
  miOpen->setEnabled(dataProject && oneFile);
  miExtract->setEnabled(dataProject && !selected.isEmpty());
  miNewFolder->setEnabled(dataProject);
}

// ----- Projects -----

bool TfrmMain::ConfirmDiscard() {
  if (!FModified) return true;
  // True means that the caller may drop the project. Saving returns no result, so after a Yes the
  // flag tells: it is still set if the save dialog was cancelled or the save failed.
  switch (FInteraction->AskYesNoCancel("The project has been changed. Do you want to save the changes?")) {
    case Answer::Yes:
      acSaveExecute();
      return !FModified;
    case Answer::No:
      return true;
    case Answer::Cancel:
    case Answer::YesToAll:
    case Answer::NoToAll:
      return false;
  }
  return false;
}

void TfrmMain::acNewIsoExecute() {
  if (!ConfirmDiscard()) return;
  FProject->NewProject(kKindData);
  FModified = false;
  ListView1->clear();
  ListView2->clear();  // its items point at tracks that are gone
  ShowRoot();

  const VolumeField volumeId = kVolumeFields[kVolumeId];
  // The label is read from the Joliet descriptor at its fixed place and width and converted for
  // display. The field has a fixed width, so blanks at its ends are trimmed.
  const TDynaArray jolietId(reinterpret_cast<const char*>(FProject->FSvd.data() + volumeId.position), volumeId.width);
  TDynaArray isoId;
  if (JolietToIsoName(FProject->Codec(), jolietId, isoId)) edVL->setText(FromEngine(isoId).trimmed());
  edPub->setText("Your Company");
  edVL->setCursorPosition(0);
  lbNotice->setText({});

  Notebook1->setCurrentIndex(kPageData);
  StatusBar1->SetPanelText(1, " Total: 0M");
  StatusBar1->SetPanelText(3, " Max: 650.4M");
  FGauge->SetPosition(0);
  Panel3->setText("Data CD/DVD");
  Edit1->setText(" Untitled");
}

bool TfrmMain::OpenImageFile(const QString& path) {
  try {
    const std::optional<std::string> file = DiskPath(path);
    // A path that cannot be used is turned away before anything is cleared, so the open project
    // stays as it was. DiskPath has told the person already.
    if (!file) return false;
    ListView2->clear();  // opening drops the tracks its items point at
    lbNotice->setText({});
    if (!FProject->OpenImage(*file)) {
      FModified = false;  // what was there is gone already
      // With FModified cleared first, ConfirmDiscard inside this call asks nothing and an empty
      // project takes the place of the one that was lost.
      acNewIsoExecute();
      return false;
    }
    FModified = false;
    Edit1->setText(" " + path);
    if (FProject->FKind == kKindAudio) {
      FillAudioList();
      return true;
    }
    Notebook1->setCurrentIndex(kPageData);
    ShowRoot();
    edVL->setText(FromEngine(ReadVolumeText(FProject->FPvd, kVolumeId)));
    edPub->setText(FromEngine(ReadVolumeText(FProject->FPvd, kPublisherId)));
    // Other tools pad with blanks: show where the text starts.
    edVL->setCursorPosition(0);
    edPub->setCursorPosition(0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TfrmMain::acOpenExecute() {
  if (!ConfirmDiscard()) return;
  const QString file = Dialogs().OpenFileName(this, "Open", kOpenFilter);
  if (file.isEmpty()) return;
  if (OpenImageFile(file)) {
    UpdateTotals();
    Panel3->setText(Notebook1->currentIndex() == kPageData ? "Data CD/DVD" : "Audio CD");
  }
}

bool TfrmMain::SaveProjectTo(const QString& target) {
  const std::optional<std::string> file = DiskPath(target);  // its folder may exist already
  if (!file) return false;
  // Shows the Cancel button only if a command holds the busy guard, whose end hides it again.
  AllowCancel();
  const bool saved = FProject->SaveImage(*file);
  if (saved) {
    // Taken before the reopening, which sets the levels from what the image holds.
    const QString notice = ShortenedNamesNotice(FProject->FShortenedNames, (FProject->FFileSystems & kFsJoliet) != 0,
                                                FProject->FIsoNameLevel, FProject->FJolietNameLevel);
    const QString notUtf8 = FromEngine(NotUtf8NamesWarning(FProject->FShortenedNames.notUtf8)).replace('\r', '\n');
    OpenImageFile(target);  // the project is now the file as written
    // Set after the reopening, because OpenImageFile empties the notice.
    lbNotice->setText(notice);
    lbNotice->setToolTip(notUtf8);
  }
  UpdateTotals();  // the save's progress ran in the fill gauge, whether it ended, failed or was cancelled
  return saved;
}

void TfrmMain::acSaveExecute() {
  if (!FProject->FCanSave) return;
  // Images from these sources are not written back to their own file; the person is asked for a
  // new one.
  if (FProject->FSourceFormat == kSourceNrg || FProject->FSourceFormat == kSourceOther) {
    acSaveAsExecute();
    return;
  }
  if (!IsDataProject()) {
    SaveAudioProject(false);
    return;
  }
  QString target = FromEngine(FProject->FImageFile);
  // A project without a file asks for a name first; otherwise the save goes to the file it came
  // from or was last saved to.
  if (target.isEmpty()) {
    QString type = kStandardIsoType;
    target = Dialogs().SaveFileName(this, kSaveDataFilter, &type);
    if (target.isEmpty()) return;
  }
  SaveProjectTo(target);
}

void TfrmMain::acSaveAsExecute() {
  if (!FProject->FCanSave) return;
  if (!IsDataProject()) {
    SaveAudioProject(true);
    return;
  }
  QString type = kStandardIsoType;
  const QString target = Dialogs().SaveFileName(this, kSaveDataFilter, &type);
  if (target.isEmpty()) return;
  SaveProjectTo(target);
}

// ----- Changing the project -----

std::optional<std::string> TfrmMain::DiskPath(const QString& path) {
  LocalPath found = LocalPathBytes(path);
  if (found.refusal.empty()) return std::move(found.bytes);
  // The refusal is shown here, so callers only have to stop or skip the path when they get nothing
  // back.
  FInteraction->Error(found.refusal);
  return std::nullopt;
}

bool TfrmMain::NameFreeInList(const std::string& path) {
  try {
    // As the list shows it: bytes that are not UTF-8 as stand-ins.
    const QString name = FromEngine(WithStandIns(NameOfPath(path)));
    // Compares with the captions on screen, letter case ignored, and reports a clash itself. An
    // exception counts as not free, so the file is not added.
    for (int row = 0; row < ListView1->topLevelItemCount(); ++row) {
      if (ListView1->topLevelItem(row)->text(kColName).compare(name, Qt::CaseInsensitive) != 0) continue;
      FInteraction->Error("File Name '" + ToEngine(name) + "' already exists.");
      return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TfrmMain::acAddfileExecute() {
  if (!IsDataProject()) {
    AddAudioFiles();
    return;
  }
  const QStringList files = Dialogs().OpenFileNames(this, acAddfile->text(), {});
  if (!files.isEmpty() && FCurrentNode) {
    for (const QString& file : files) {
      FileInfo info;
      const std::optional<std::string> path = DiskPath(file);
      // Each file stands alone: one that is refused is skipped and the others are still added.
      // FModified is set only once something has gone in.
      if (!path || !NameFreeInList(*path) || !TCindervale::GetFileInfo(*path, info)) continue;
      FProject->AddFromDisk(NodeOf(FCurrentNode), *path, info.time, info.size, info.isDirectory);
      FModified = true;
    }
    WarnOfUnreadableFolders(*FProject);
    FillFileList(FCurrentNode);
  }
  UpdateTotals();
}

void TfrmMain::acAddDirExecute() {
  if (!IsDataProject()) return;
  const QString chosen = Dialogs().ExistingDirectory(this, "Select a directory").trimmed();
  // The root of the file system is refused: the whole disk is no disc.
  if (!chosen.isEmpty() && !QDir(chosen).isRoot() && FCurrentNode) {
    FileInfo info;
    const std::optional<std::string> path = DiskPath(chosen);
    if (path && NameFreeInList(*path) && TCindervale::GetFileInfo(*path, info)) {
      FProject->AddFromDisk(NodeOf(FCurrentNode), *path, info.time, info.size, info.isDirectory);
      FModified = true;
    }
    WarnOfUnreadableFolders(*FProject);
    // The tree is refilled along with the list, because a double click on a folder in the list
    // looks for its item in the tree.
    FillTreeBranch(FCurrentNode);
    FillFileList(FCurrentNode);
    FCurrentNode->setExpanded(true);
    TreeView1->setFocus();
  }
  UpdateTotals();
}

void TfrmMain::acNewFolderExecute() {
  if (!IsDataProject() || !FCurrentNode) return;
  const QString name = NumberedName(*ListView1, "NewFolder");
  TDirRec* folder = nullptr;
  // The folder is in the project before its name is edited, so leaving the editor without a change
  // keeps the numbered name.
  if (!FProject->NewFolder(ToEngine(name), NodeOf(FCurrentNode), folder)) return;
  FModified = true;
  auto* item = new NodeItem(folder);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setText(kColName, name);
  item->setIcon(kColName, FFolderIcon);
  item->setText(kColTime, ListTime(std::time(nullptr)));
  item->setText(kColType, FFolderTypeName);
  // The row is put at the top by hand instead of refilling the list, so the new folder is in sight
  // whatever the sort order and its item is at hand for the editor.
  ListView1->insertTopLevelItem(0, item);
  FillTreeBranch(FCurrentNode);
  FCurrentNode->setExpanded(true);
  ListView1->clearSelection();
  ListView1->setCurrentItem(item);
  ListView1->editItem(item, kColName);
}

void TfrmMain::acRenameExecute() {
  if (!IsDataProject()) return;
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  if (selected.size() == 1) ListView1->editItem(selected.front(), kColName);
}

void TfrmMain::ListView1Edited(QTreeWidgetItem* item, const QString& text) {
  TDirRec* node = NodeOf(item);
  if (!node || text == item->text(kColName)) return;
  // A name is one path component: nothing empty, no separator, no "." or "..".
  if (text.isEmpty() || text.contains('/') || text == "." || text == "..") {
    // The text is copied, since the reference is no longer valid when the box is shown. The timer
    // then reopens the editor on the current item.
    QTimer::singleShot(0, this, [this, bad = text] {
      FInteraction->Error("'" + ToEngine(bad) + "' is not a valid file name.");
      Timer1->start();
    });
    return;
  }
  const QString lowered = text.toLower();
  for (int row = 0; row < ListView1->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* other = ListView1->topLevelItem(row);
    // The item itself is passed over, so a change of letter case alone, "readme" to "README", is
    // allowed.
    if (other == item || other->text(kColName).toLower() != lowered) continue;
    // The box waits until the editor has closed, or its focus change would end the edit again.
    QTimer::singleShot(0, this, [this, item, clash = text] {
      ListView1->clearSelection();
      ListView1->setCurrentItem(item);
      FInteraction->Error("File Name '" + ToEngine(clash) + "' already exists.");
      Timer1->start();
    });
    return;
  }
  // If the project refuses, the caption stays as it was, and the delegate sees from this that the
  // name was not taken.
  if (!FProject->RenameNode(node, ToEngine(text))) return;
  FModified = true;
  item->setText(kColName, text);
  if (FCurrentNode) {
    FillTreeBranch(FCurrentNode);
    FCurrentNode->setExpanded(true);
  }
}

void TfrmMain::Timer1Timer() {
  Timer1->stop();
  // The current item is asked for only now, as the list may have changed since the timer was
  // started.
  if (QTreeWidgetItem* item = ListView1->currentItem()) ListView1->editItem(item, kColName);
}

void TfrmMain::acDeleteExecute() {
  if (!IsDataProject()) {
    DeleteAudioTracks();
    return;
  }
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  if (!selected.isEmpty() && FCurrentNode) {
    // The records are gathered before the first one is deleted. From then on rows may point at
    // deleted records, so the list is not read again until FillFileList has rebuilt it.
    std::vector<TDirRec*> doomed;
    for (int row = 0; row < ListView1->topLevelItemCount(); ++row)
      if (ListView1->topLevelItem(row)->isSelected()) doomed.push_back(NodeOf(ListView1->topLevelItem(row)));
    for (TDirRec* node : doomed)
      if (node) FProject->DeleteNode(node);
    FModified = true;
    FillTreeBranch(FCurrentNode);
    FCurrentNode->setExpanded(true);
    FillFileList(FCurrentNode);
  }
  UpdateTotals();
}

// ----- Files out of the image -----

void TfrmMain::acViewExecute() {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  TDirRec* node = selected.size() == 1 ? NodeOf(selected.front()) : nullptr;
  if (!IsDataProject() || !node || IsDirectory(*node)) return;
  std::string shown;
  FProject->ExtractFile(node, 1, 1, {}, &shown);
  // Nothing came out of the extraction, so there is nothing to show.
  if (shown.empty()) return;
  auto* viewer = new TextViewer(FromEngine(shown), this);
  // show() returns at once, so the command ends while the viewer stays open.
  viewer->show();
}

void TfrmMain::acOpenFileExecute() {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  TDirRec* node = selected.size() == 1 ? NodeOf(selected.front()) : nullptr;
  if (!IsDataProject() || !node || IsDirectory(*node)) return;
  std::string shown;
  FProject->ExtractFile(node, 2, 1, {}, &shown);
  // The extraction gives back the path of the file it wrote, which is handed to the program the
  // desktop has set for it. An empty path means there is nothing to open.
  if (!shown.empty() && !Dialogs().OpenUrl(QUrl::fromLocalFile(FromEngine(shown))))
    FInteraction->Warning("No program is set to open " + ToEngine(selected.front()->text(kColName)) + ".");
}

void TfrmMain::acExtractExecute() {
  if (!IsDataProject()) return;
  std::vector<TDirRec*> chosen;
  for (int row = 0; row < ListView1->topLevelItemCount(); ++row)
    if (ListView1->topLevelItem(row)->isSelected()) chosen.push_back(NodeOf(ListView1->topLevelItem(row)));

  // The dialog asks for folders through this function, so its browsing also goes through Dialogs()
  // and follows a replacement set in the options.
  TfrmSelDir dialog(*FInteraction, [this](QWidget* parent, const QString& caption) {
    return Dialogs().ExistingDirectory(parent, caption);
  }, this);
  if (Dialogs().Exec(dialog) != QDialog::Accepted) return;
  const std::optional<std::string> folder = DiskPath(dialog.Folder());
  if (!folder) return;
  const uint8_t overwrite = dialog.OverwriteMode();

  // Cancel is offered only now, when the questions are over and the long work begins.
  AllowCancel();
  // One run for the whole selection, so a "Yes to All" or "No to All" holds for every item.
  ExtractTally tally;
  Extraction run(*FProject, tally);
  for (TDirRec* node : chosen) {
    // A cancel is noticed here between two items, and the remaining ones are left alone.
    if (FInteraction->Cancelled()) break;
    if (!node) continue;
    if (IsDirectory(*node))
      run.Tree(node, *folder, overwrite);
    else
      run.File(node, overwrite, *folder, nullptr);
  }
}

// ----- Other commands -----

void TfrmMain::acLoadBootImgExecute() {
  if (!IsDataProject()) return;
  const QString file = Dialogs().OpenFileName(this, acLoadBootImg->text(), kBootFilter);
  if (file.isEmpty()) return;
  const std::optional<std::string> path = DiskPath(file);
  // The project counts as changed only if the boot image was really loaded.
  if (path && FProject->LoadBootImage(*path)) {
    FModified = true;
    Panel3->setText("Bootable CD/DVD");
  }
}

void TfrmMain::acpropExecute() {
  if (!IsDataProject()) return;
  TfrmProp dialog(this);
  dialog.FormShow(FProject->ReadVolumeProperties());
  if (Dialogs().Exec(dialog) != QDialog::Accepted) return;
  // The dialog works on its own copy of the values, so nothing reaches the project unless it is
  // accepted. The two boxes in the main window are then set to match.
  FProject->ApplyVolumeProperties(dialog.Values());
  edVL->setText(dialog.Edit1->text());
  edPub->setText(dialog.Edit3->text());
  // A label longer than the box shows its start.
  edVL->setCursorPosition(0);
  edPub->setCursorPosition(0);
  FModified = true;
}

void TfrmMain::acHelpExecute() {
  if (const QString manual = FindManual(AppFolder); !manual.isEmpty()) {
    if (!Dialogs().OpenUrl(QUrl::fromLocalFile(manual)))
      FInteraction->Warning("No program is set to open " + ToEngine(manual) + ".");
    return;
  }
  FInteraction->Information("The help file Voluminar.html was not found in " + ToEngine(AppFolder) + ".");
}

void TfrmMain::acQuitExecute() {
  if (!ConfirmDiscard()) return;
  // exit() ends the event loop without sending the window a close event, so unsaved changes have
  // to be asked about beforehand.
  QCoreApplication::exit(0);
}

}  // namespace voluminar::ui
