// Drops on the folder tree, the data list and the audio list. Drags from other programs come
// through the viewports' real drag events (their source() is nullptr outside a running drag);
// drags from the app's own views, whose source a made-up event cannot carry, go to the same
// handlers the events reach, with the source given.
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

#include "core/model/cindervale.h"
#include "core/model/names.h"
#include "ui/app_globals.h"
#include "ui/data_view_fixture.h"
#include "ui/dialog_runner.h"
#include "ui/drag_drop.h"
#include "ui/explorer_pane.h"
#include "ui/main_window.h"
#include "ui/node_item.h"
#include "ui/outside_drop.h"
#include "ui/recording_interaction.h"
#include "ui/ui_tests.h"

using voluminar::TDirRec;
using voluminar::ui::DialogRunner;
using voluminar::ui::DragState;
using voluminar::ui::DropTargets;
using voluminar::ui::MainWindowOptions;
using voluminar::ui::NodeOf;
using voluminar::ui::Project;
using voluminar::ui::TExplorerPane;
using voluminar::ui::TfrmMain;
using voluminar::ui::test::BelowTheItems;
using voluminar::ui::test::DropFromOutside;
using voluminar::ui::test::RecordingInteraction;
using voluminar::ui::test::ScriptedDialogs;

namespace {


// Makes the parent folders as well, and fills the file with size bytes so that tests can add up
// expected totals. QVERIFY2 returns from this helper alone: the test is marked failed, but the
// caller goes on.
void WriteFile(const QString& path, qsizetype size = 1) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
  file.write(QByteArray(size, 'x'));
}

// A program that does not start, crashes, ends with a nonzero code or runs past 60 seconds gives
// false. Then output is left as it was; on success it receives standard output, without the error
// stream.
bool Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return false;
  if (output) *output = process.readAllStandardOutput();
  return true;
}

// One second of a 440 Hz tone as 16-bit stereo at 44100 Hz, the sample format of an audio CD.
bool MakeWave(const QString& path) {
  return Run("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", path, "synth", "1", "sine", "440"});
}

// The first column of the top-level rows in the order shown, so a comparison checks sorting as
// well as content.
QStringList Captions(const QTreeWidget& list) {
  QStringList captions;
  for (int row = 0; row < list.topLevelItemCount(); ++row) captions << list.topLevelItem(row)->text(0);
  return captions;
}

QStringList Children(const QTreeWidgetItem& node) {
  QStringList captions;
  for (int i = 0; i < node.childCount(); ++i) captions << node.child(i)->text(0);
  return captions;
}

// Compares with case, so "B.TXT" does not find "b.txt". Gives null when no row matches.
QTreeWidgetItem* ItemNamed(const QTreeWidget& list, const QString& caption) {
  for (int row = 0; row < list.topLevelItemCount(); ++row)
    if (list.topLevelItem(row)->text(0) == caption) return list.topLevelItem(row);
  return nullptr;
}

// The tree node at the end of a path of captions below Root.
QTreeWidgetItem* TreeNode(const QTreeWidget& tree, const QStringList& path) {
  // An empty path gives the root itself, which tests write as {}.
  QTreeWidgetItem* node = tree.topLevelItem(0);
  for (const QString& caption : path) {
    // A caption that is not found makes node null, and the remaining steps keep it null. Where
    // siblings share a caption, as the two X folders below B do in one test, the last one is
    // taken.
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; node && i < node->childCount(); ++i)
      if (node->child(i)->text(0) == caption) next = node->child(i);
    node = next;
  }
  return node;
}

// Decodes the stored Joliet name with the codec of the global Project, so a project must be open,
// which Fixture sees to.
QString NodeName(const TDirRec& node) {
  std::string text;
  voluminar::NameToString(Project->Codec(), node.JolietName, voluminar::kNameModeJoliet, text);
  return QString::fromStdString(text);
}

// The names of a folder's children in chain order.
QStringList ChainOf(const TDirRec& folder) {
  // Reads the project's own sibling chain, whose order can differ from that of the list view.
  // Comparing both shows whether the model and the view agree on the content.
  QStringList names;
  for (const TDirRec* child = folder.FirstChild; child; child = child->NextSibling) names << NodeName(*child);
  return names;
}

// Looks the name up in the project's records with case, independent of what the views show. Gives
// null when the folder has no such child.
const TDirRec* ChildNamed(const TDirRec& folder, const QString& name) {
  for (const TDirRec* child = folder.FirstChild; child; child = child->NextSibling)
    if (NodeName(*child) == name) return child;
  return nullptr;
}

// Replaces the selection, since a drag from the list is described by its source view and the rows
// selected in it. A missing caption fails the test and ends this helper early.
void SelectRows(QTreeWidget& list, const QStringList& captions) {
  list.clearSelection();
  for (const QString& caption : captions) {
    QTreeWidgetItem* item = ItemNamed(list, caption);
    QVERIFY2(item, qPrintable(caption));
    item->setSelected(true);
  }
}

// The centre of the item in viewport coordinates, the form in which a drop position is handed on.
QPoint On(const QTreeWidget& view, const QTreeWidgetItem* item) { return view.visualItemRect(item).center(); }

// Local paths come first and are turned into file URLs; the URLs in more follow unchanged, which
// lets a test add something that is not a local file.
std::unique_ptr<QMimeData> FileUrls(const QStringList& paths, const QList<QUrl>& more = {}) {
  auto mime = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  mime->setUrls(urls + more);
  return mime;
}

// A window on the offscreen screen whose boxes and choosers never block, and a folder for
// the files it adds.
struct Fixture {
  // The window is given references to the boxes, the choosers and a path in the folder. Members
  // are destroyed in reverse order, so window stays last: it must go before what it uses.
  QTemporaryDir folder;
  RecordingInteraction interaction;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfrmMain> window;

  Fixture() {
    // The settings file lies in the temporary folder, so a test neither reads nor changes the
    // settings of the user running it.
    window = voluminar::ui::test::ShowTestWindow(interaction, dialogs, folder.filePath("Voluminar.ini"));
    window->acNewIso->trigger();
  }

  QString Path(const QString& name) const { return folder.filePath(name); }
  DropTargets& Drops() const { return *window->findChild<DropTargets*>(); }

  // Adds local files (made here when missing) to the folder the list shows.
  void Add(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
      const QString path = Path("disk/" + name);
      if (!QFileInfo::exists(path)) WriteFile(path);
      paths << path;
    }
    // The scripted chooser hands back openFiles when the command asks for files, so the list must
    // be set before the trigger. The other chooser answers here follow the same order.
    dialogs.openFiles = paths;
    window->acAddfile->trigger();
  }
  // Adds a local folder with the files given below it.
  void AddFolder(const QString& name, const QStringList& files = {}) {
    const QString path = Path("disk/" + name);
    // Makes the folder even when no files are given, so that an empty one can be added.
    QDir().mkpath(path);
    for (const QString& file : files) WriteFile(path + "/" + file);
    dialogs.directory = path;
    window->acAddDir->trigger();
  }
  // Keeps the error boxes and leaves out the other kinds. The list grows over the fixture's life,
  // so a second check in one test also sees the errors from before it.
  QStringList Errors() const {
    QStringList texts;
    for (const auto& box : interaction.boxes)
      if (box.kind == 'E') texts << QString::fromStdString(box.text);
    return texts;
  }
  // Shows folder in the explorer pane and selects the entries named, in its order.
  void SelectInExplorer(const QString& shown, const QStringList& names) {
    TExplorerPane& pane = *window->Explorer;
    pane.SetCurrentFolder(shown);
    QAbstractItemView& view = *pane.ShellListView1();
    auto* model = qobject_cast<QFileSystemModel*>(view.model());
    QVERIFY(model);
    // QFileSystemModel reads a folder in the background. The entries are counted on disk, hidden
    // ones included, and the next line waits until the model has as many rows; selecting earlier
    // could meet a half-filled list.
    const qsizetype entries = QDir(shown).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size();
    QTRY_COMPARE(model->rowCount(view.rootIndex()), int(entries));
    view.clearSelection();
    for (const QString& name : names) {
      const QModelIndex item = model->index(shown + "/" + name);
      QVERIFY2(item.isValid(), qPrintable(name));
      // The entries are added one after the other to a cleared selection, so the order of names is
      // the order in which they were selected.
      view.selectionModel()->select(item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  QObject* ExplorerSource() const { return window->Explorer->ShellListView1(); }
};

// Which drop handler a view's events go to.
enum class View { Tree, List, Audio };

// Asks the drag-over handler of the view alone, which answers whether the drop would be taken
// without carrying it out.
bool Over(const Fixture& fixture, View view, const DragState& drag) {
  switch (view) {
    case View::Tree:
      return fixture.Drops().TreeView1DragOver(drag);
    case View::List:
      return fixture.Drops().ListView1DragOver(drag);
    case View::Audio:
      return fixture.Drops().ListView2DragOver(drag);
  }
  // The three enumerators return above; this covers a value outside them, since tests also make a
  // View from an int.
  return false;
}

// A drag of the app's own: asked first, dropped when accepted.
bool DragInside(const Fixture& fixture, View view, const DragState& drag) {
  // A refused drag ends here without reaching the drop handler, as in a real drag. An accepted one
  // passes the same source and position to both handlers.
  if (!Over(fixture, view, drag)) return false;
  switch (view) {
    case View::Tree:
      fixture.Drops().TreeView1DragDrop(drag);
      break;
    case View::List:
      fixture.Drops().ListView1DragDrop(drag);
      break;
    case View::Audio:
      fixture.Drops().ListView2DragDrop(drag);
      break;
  }
  return true;
}

bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// A test builds its own Fixture, adds content through the window's commands and then drops
// something by DragInside or DropFromOutside. The outcome is checked in the list, in the tree and
// in the TDirRec chain of the global Project, because a move has to change all three alike.
class DragDropTest : public QObject {
  Q_OBJECT

 private slots:
  void listItemsGoIntoTheFolderItemTheyAreDroppedOn() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    // The two names that differ in case alone end up in different places on disk,
    // "disk/Target/b.txt" and "disk/B.TXT". They meet when the drop brings them into one folder.
    fixture.AddFolder("Target", {"b.txt"});
    fixture.Add({"a.txt", "B.TXT", "c.txt"});
    fixture.AddFolder("Other");
    QCOMPARE(Captions(*window.ListView1), QStringList({"Target", "Other", "a.txt", "B.TXT", "c.txt"}));
    QTreeWidget& list = *window.ListView1;

    // Only a folder item that is not itself dragged takes the drop.
    SelectRows(list, {"Other", "a.txt"});
    const struct {
      const char* where;
      QPoint at;
      bool accepted;
    } places[] = {
        {"a folder item", On(list, ItemNamed(list, "Target")), true},
        {"a dragged folder item", On(list, ItemNamed(list, "Other")), false},
        {"a file item", On(list, ItemNamed(list, "c.txt")), false},
        {"below the items", BelowTheItems(list), false},
    };
    for (const auto& place : places)
      QVERIFY2(fixture.Drops().ListView1DragOver({&list, place.at, nullptr}) == place.accepted, place.where);

    // One name clashes, ignoring case: told once, it stays; the two others move.
    SelectRows(list, {"a.txt", "B.TXT", "c.txt"});
    // This is the project's record and not a list item, so it can still be read after the drop has
    // refilled the list.
    const TDirRec* target = NodeOf(ItemNamed(list, "Target"));
    QVERIFY(DragInside(fixture, View::List, {&list, On(list, ItemNamed(list, "Target")), nullptr}));
    QCOMPARE(fixture.Errors(), QStringList({"File Name 'B.TXT' already exists."}));
    QCOMPARE(Captions(list), QStringList({"Target", "Other", "B.TXT"}));
    // A moved item goes to the front of the chain. Starting from b.txt, moving a.txt gives a, b;
    // B.TXT is refused; moving c.txt gives c, a, b.
    QCOMPARE(ChainOf(*target), QStringList({"c.txt", "a.txt", "b.txt"}));
    // A child of Target stands two steps below the root and has level 3. The move must renew both
    // the level and the parent link.
    QCOMPARE(ChildNamed(*target, "a.txt")->Level, 3);
    QCOMPARE(ChildNamed(*target, "a.txt")->Parent, target);
    // Four files of one byte have been added: b.txt, a.txt, B.TXT and c.txt.
    QCOMPARE(Project->FTotalSize, 4);  // moves leave the totals alone
    QCOMPARE(window.FCurrentNode, window.TreeView1->topLevelItem(0));
  }

  void aTreeFolderMovesOntoAFolderEvenBesideTheSameName() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QTreeWidget& tree = *window.TreeView1;
    fixture.AddFolder("A", {"X/deep.txt"});
    fixture.AddFolder("B", {"X/b.txt"});
    QCOMPARE(Children(*TreeNode(tree, {})), QStringList({"A", "B"}));
    QCOMPARE(Children(*TreeNode(tree, {"A"})), QStringList({"X"}));

    // CanDropOn answers for the tree: never into itself, its parent or below it.
    const struct {
      const char* what;
      QStringList dragged;
      QStringList onto;
      bool accepted;
    } cases[] = {
        {"the root", {}, {"A"}, false},
        {"onto itself", {"A"}, {"A"}, false},
        {"onto its parent", {"A"}, {}, false},
        {"into its own child", {"A"}, {"A", "X"}, false},
        {"into a sibling", {"A"}, {"B"}, true},
    };
    for (const auto& c : cases) {
      // The drag names the tree as its source but no node, so the current item stands for the
      // folder being dragged and has to be set before the handler is asked.
      tree.setCurrentItem(TreeNode(tree, c.dragged));
      QVERIFY2(fixture.Drops().TreeView1DragOver({&tree, On(tree, TreeNode(tree, c.onto)), nullptr}) == c.accepted,
               c.what);
    }

    tree.setCurrentItem(TreeNode(tree, {"A", "X"}));
    // The record is remembered before the drop, to show further down that this very record was
    // linked into B and not a copy of it.
    const TDirRec* moved = NodeOf(TreeNode(tree, {"A", "X"}));
    QVERIFY(DragInside(fixture, View::Tree, {&tree, On(tree, TreeNode(tree, {"B"})), nullptr}));
    QVERIFY(fixture.Errors().isEmpty());
    QCOMPARE(Children(*TreeNode(tree, {"A"})), QStringList());
    // Folders of the same name may stand side by side after a move: no error is told and the two
    // are not merged.
    QCOMPARE(Children(*TreeNode(tree, {"B"})), QStringList({"X", "X"}));
    QCOMPARE(window.FCurrentNode, TreeNode(tree, {"B"}));
    QCOMPARE(tree.currentItem(), window.FCurrentNode);
    QCOMPARE(Captions(*window.ListView1), QStringList({"X", "X"}));
    QCOMPARE(NodeOf(TreeNode(tree, {"B"}))->FirstChild, moved);
    QCOMPARE(moved->Level, 3);
    // The levels below the moved folder must be right as well. X stays at 3 because A and B are
    // equally deep, so its file stays at 4.
    QCOMPARE(moved->FirstChild->Level, 4);  // deep.txt
  }

  void listItemsDroppedOnATreeNodeMoveThere() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QTreeWidget& tree = *window.TreeView1;
    fixture.AddFolder("P");
    fixture.AddFolder("Q", {"q.txt"});
    fixture.Add({"f.txt"});
    // One folder and one file are dragged together, since the folder also has a tree node to be
    // moved while the file has none.
    SelectRows(*window.ListView1, {"Q", "f.txt"});

    // Not into a dragged folder itself, nor where they are already.
    QVERIFY(!fixture.Drops().TreeView1DragOver({window.ListView1, On(tree, TreeNode(tree, {"Q"})), nullptr}));
    // The root is the folder shown, so the dragged items are its children already.
    QVERIFY(!fixture.Drops().TreeView1DragOver({window.ListView1, On(tree, TreeNode(tree, {})), nullptr}));

    // The target is a child of the folder shown, whose branch is rebuilt on the way.
    QVERIFY(DragInside(fixture, View::Tree, {window.ListView1, On(tree, TreeNode(tree, {"P"})), nullptr}));
    QCOMPARE(Children(*TreeNode(tree, {})), QStringList({"P"}));
    QCOMPARE(Children(*TreeNode(tree, {"P"})), QStringList({"Q"}));
    // The node is looked up again by its path after the drop, because tree items from before a
    // rebuild may no longer exist.
    QCOMPARE(window.FCurrentNode, TreeNode(tree, {"P"}));
    QCOMPARE(tree.currentItem(), window.FCurrentNode);
    QCOMPARE(Captions(*window.ListView1), QStringList({"Q", "f.txt"}));
    // Root/Q/q.txt had level 3; as Root/P/Q/q.txt it is one step deeper. Levels have to be renewed
    // through the whole moved branch, not just for Q.
    QCOMPARE(NodeOf(TreeNode(tree, {"P", "Q"}))->FirstChild->Level, 4);  // q.txt
  }

  void explorerItemsLandWhereTheyAreDropped_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("onto");  // a caption; empty: below the items
    QTest::addColumn<QString>("folder");  // where they land; empty: the root
    QTest::addColumn<QStringList>("errors");
    // The root already holds a file.txt, so rows that land there expect this error. Dest is empty,
    // so the same three entries go in without one.
    const QStringList clash{"File Name 'file.txt' already exists."};
    // A file item cannot take items into itself; the drop then counts as one beside the items and
    // goes into the folder shown.
    QTest::newRow("a file item") << int(View::List) << "file.txt" << "" << clash;
    QTest::newRow("below the items") << int(View::List) << "" << "" << clash;
    QTest::newRow("a folder item") << int(View::List) << "Dest" << "Dest" << QStringList();
    QTest::newRow("a tree node") << int(View::Tree) << "Dest" << "Dest" << QStringList();
  }
  void explorerItemsLandWhereTheyAreDropped() {
    QFETCH(int, view);
    QFETCH(QString, onto);
    QFETCH(QString, folder);
    QFETCH(QStringList, errors);
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QVERIFY(window.Explorer);
    fixture.AddFolder("Dest");
    fixture.Add({"file.txt"});
    const QString shown = fixture.Path("explorer");
    // The sizes 7, 9 and 11 differ, so the total at the end tells which of the files were taken.
    WriteFile(shown + "/new.txt", 7);
    WriteFile(shown + "/file.txt", 9);
    WriteFile(shown + "/dir/inner.txt", 11);
    fixture.SelectInExplorer(shown, {"dir", "file.txt", "new.txt"});
    QTreeWidget& target = view == int(View::Tree) ? *window.TreeView1 : *window.ListView1;
    const QPoint at = view == int(View::Tree) ? On(target, TreeNode(target, {onto}))
                      : onto.isEmpty()        ? BelowTheItems(target)
                                              : On(target, ItemNamed(target, onto));

    QVERIFY(DragInside(fixture, View(view), {fixture.ExplorerSource(), at, nullptr}));
    QCOMPARE(fixture.Errors(), errors);
    // The destination is looked up in the project's records, so the check does not rest on the
    // view that took the drop.
    const TDirRec* into = folder.isEmpty() ? Project->Root() : ChildNamed(*Project->Root(), folder);
    QVERIFY(ChildNamed(*into, "new.txt"));
    const TDirRec* dir = ChildNamed(*into, "dir");
    QVERIFY(dir);
    QCOMPARE(ChainOf(*dir), QStringList({"inner.txt"}));
    // The 1 is the file.txt added at the start. With the clash the sum is 1 + 7 + 11 = 19; without
    // it the dragged file.txt adds 9 and makes 28.
    QCOMPARE(Project->FTotalSize, 1 + 7 + 11 + (errors.isEmpty() ? 9 : 0));
    QVERIFY(window.Modified());
    // A drop on the tree shows the folder it went into; one on the list keeps the folder shown.
    QCOMPARE(static_cast<const TDirRec*>(NodeOf(window.FCurrentNode)),
             view == int(View::Tree) ? into : static_cast<const TDirRec*>(Project->Root()));
  }

  void filesFromAnotherProgramComeThroughTheViewportsEvents() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QTreeWidget& list = *window.ListView1;
    QTreeWidget& tree = *window.TreeView1;
    fixture.AddFolder("Dest", {"inside.txt"});
    fixture.Add({"a.txt"});
    const QString outside = fixture.Path("outside");
    // A.TXT clashes with a.txt in the root and INSIDE.TXT with inside.txt in Dest, both by
    // ignoring case. The other names are free in the places they are dropped.
    WriteFile(outside + "/A.TXT", 3);
    WriteFile(outside + "/one.txt", 5);
    WriteFile(outside + "/dir/deep/leaf.txt", 13);
    WriteFile(outside + "/INSIDE.TXT", 17);

    // Beside the items: checked against the captions; a folder comes with all below it; what
    // is not a local file is passed over.
    const auto beside = FileUrls({outside + "/A.TXT", outside + "/one.txt", outside + "/dir/"},
                                 {QUrl("https://example.org/remote.txt")});
    // The folder's path ends in a slash here, yet its caption must come out as "dir". The remote
    // address brings neither an item nor an error.
    QVERIFY(DropFromOutside(list, BelowTheItems(list), *beside));
    QCOMPARE(fixture.Errors(), QStringList({"File Name 'A.TXT' already exists."}));
    QCOMPARE(Captions(list), QStringList({"Dest", "dir", "a.txt", "one.txt"}));
    QCOMPARE(Children(*TreeNode(tree, {"dir"})), QStringList({"deep"}));
    QCOMPARE(ChainOf(*ChildNamed(*ChildNamed(*Project->Root(), "dir"), "deep")), QStringList({"leaf.txt"}));
    QVERIFY(window.Modified());

    // On a folder item, or a tree node: into that folder, checked against its names.
    const auto intoDest = FileUrls({outside + "/INSIDE.TXT"});
    QVERIFY(DropFromOutside(list, On(list, ItemNamed(list, "Dest")), *intoDest));
    // The A.TXT error from the first drop is still counted, so the new one makes two.
    QCOMPARE(fixture.Errors().size(), 2);
    QCOMPARE(fixture.Errors().back(), QString("File Name 'INSIDE.TXT' already exists."));
    const auto onTree = FileUrls({outside + "/one.txt"});
    QVERIFY(DropFromOutside(tree, On(tree, TreeNode(tree, {"Dest"})), *onTree));
    QCOMPARE(ChainOf(*ChildNamed(*Project->Root(), "Dest")), QStringList({"inside.txt", "one.txt"}));
    // The drop on the tree switched the view to Dest. The checks that follow therefore see the
    // list of Dest and not that of the root.
    QCOMPARE(window.FCurrentNode, TreeNode(tree, {"Dest"}));
    QCOMPARE(Captions(list), QStringList({"inside.txt", "one.txt"}));
    QCOMPARE(fixture.Errors().size(), 2);

    // Text without files is nothing the list takes.
    QMimeData text;
    text.setText("just words");
    QVERIFY(!DropFromOutside(list, BelowTheItems(list), text));

    // A drop while a command runs is refused.
    {
      // The guard marks the window busy until the end of this block. A.TXT has no namesake in
      // Dest, so without the refusal it would be added and the captions compared below would
      // change.
      TfrmMain::BusyGuard busy(window);
      const auto mime = FileUrls({outside + "/A.TXT"});
      fixture.Drops().ListView1DragDrop({nullptr, BelowTheItems(list), mime.get()});
    }
    QCOMPARE(Captions(list), QStringList({"inside.txt", "one.txt"}));
  }

  void audioDropsTakeSoundFilesOnly() {
    if (!HaveTool("sox") || !HaveTool("lame") || !HaveTool("flac")) QSKIP("sox, lame and flac make the tracks");
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    window.acNewAudio->trigger();
    QTreeWidget& list = *window.ListView2;
    const QString files = fixture.Path("music");
    // A folder with the ending of a sound file, to show that the ending alone does not let an
    // entry in.
    QDir().mkpath(files + "/folder.wav");
    QVERIFY(MakeWave(files + "/one.wav"));
    QVERIFY(MakeWave(files + "/Two.WAV"));
    QVERIFY(Run("lame", {"--quiet", files + "/one.wav", files + "/SONG.MP3"}));
    QVERIFY(Run("flac", {"--silent", "-o", files + "/Three.flac", files + "/one.wav"}));
    WriteFile(files + "/notes.txt", 10);

    // Five entries are dragged and three are taken, in the order dragged and whatever the case of
    // their endings. The text file and the folder are passed over without an error box.
    const auto dragged = FileUrls(
        {files + "/notes.txt", files + "/SONG.MP3", files + "/folder.wav", files + "/Two.WAV", files + "/Three.flac"});
    QVERIFY(DropFromOutside(list, BelowTheItems(list), *dragged));
    QVERIFY(fixture.Errors().isEmpty());
    // The first column holds the track number and the second the title.
    QCOMPARE(Captions(list), QStringList({"1", "2", "3"}));
    QCOMPARE(list.topLevelItem(0)->text(1), QString("SONG"));  // titled after the file
    QCOMPARE(list.topLevelItem(1)->text(1), QString("Two"));
    QCOMPARE(list.topLevelItem(2)->text(1), QString("Three"));
    QVERIFY(window.Modified());

    // From the explorer pane the same; from the app's own lists nothing.
    fixture.SelectInExplorer(files, {"notes.txt", "one.wav"});
    // Of the two entries selected, one.wav alone becomes a track, so the three tracks grow to
    // four.
    QVERIFY(DragInside(fixture, View::Audio, {fixture.ExplorerSource(), BelowTheItems(list), nullptr}));
    QCOMPARE(list.topLevelItemCount(), 4);
    QCOMPARE(list.topLevelItem(3)->text(1), QString("one"));
    QVERIFY(!Over(fixture, View::Audio, {window.ListView1, BelowTheItems(list), nullptr}));
    QVERIFY(!Over(fixture, View::Audio, {window.TreeView1, BelowTheItems(list), nullptr}));

    // The data views take nothing while the audio project is shown.
    QVERIFY(!DropFromOutside(*window.ListView1, QPoint(20, 20), *dragged));
  }

  void aSaveAfterMovesWritesTheMovedTree() {
    if (!HaveTool("xorriso")) QSKIP("xorriso reads the image");
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QTreeWidget& tree = *window.TreeView1;
    fixture.AddFolder("A", {"X/x.txt"});
    fixture.AddFolder("B");
    fixture.Add({"f.txt"});
    const QString image = fixture.Path("moved.iso");
    fixture.dialogs.saveFile = image;
    window.acSaveAs->trigger();
    QVERIFY(QFileInfo::exists(image));
    // Saving must clear the mark, or the check after the next move would prove nothing.
    QVERIFY(!window.Modified());

    // The saved image is the project now: move its folder X and the file into B.
    tree.setCurrentItem(TreeNode(tree, {"A", "X"}));
    QVERIFY(DragInside(fixture, View::Tree, {&tree, On(tree, TreeNode(tree, {"B"})), nullptr}));
    QVERIFY(window.Modified());
    // The drop made B the folder shown, but f.txt lies in the root. The list has to show the root
    // again before the file can be selected.
    tree.setCurrentItem(TreeNode(tree, {}));
    SelectRows(*window.ListView1, {"f.txt"});
    QVERIFY(DragInside(fixture, View::List, {window.ListView1, On(*window.ListView1, ItemNamed(*window.ListView1, "B")), nullptr}));

    const QString again = fixture.Path("again.iso");
    fixture.dialogs.saveFile = again;
    window.acSaveAs->trigger();
    QByteArray listing;
    // A separate program reads the image back, so the result does not depend on the application's
    // own reader.
    QVERIFY(Run("xorriso", {"-indev", again, "-find", "/", "-exec", "lsdl"}, &listing));
    QStringList paths;
    for (const QByteArray& line : listing.split('\n')) {
      // The path stands between single quotes at the end of a line. Cutting from the first quote
      // to the last keeps a quote inside a name, and lines without quotes are skipped.
      const qsizetype quote = line.indexOf('\'');
      if (quote >= 0) paths << QString::fromUtf8(line.mid(quote + 1, line.lastIndexOf('\'') - quote - 1));
    }
    paths.sort();
    // A stays as an empty folder, and neither /A/X nor /f.txt is left at its old place.
    QCOMPARE(paths, QStringList({"/", "/A", "/B", "/B/X", "/B/X/x.txt", "/B/f.txt"}));
  }
};

}  // namespace

// Runs the tests in the order of the slots and hands back a nonzero result when one failed.
int RunDragDropTests(int argc, char** argv) {
  DragDropTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "drag_drop_test.moc"
