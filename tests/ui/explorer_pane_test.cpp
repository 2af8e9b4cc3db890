// The file explorer pane on a temporary folder: New folder and its names, Delete for good with
// its refusals, rename in place, the view styles, navigation, changes made outside, and its
// place in the main window with the settings file.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "ui/explorer_pane.h"
#include "ui/main_window.h"
#include "ui/recording_interaction.h"
#include "ui/ui_tests.h"

using voluminar::Answer;
using voluminar::ui::DeletePath;
using voluminar::ui::IsChangeableFolder;
using voluminar::ui::MainWindowOptions;
using voluminar::ui::TExplorerPane;
using voluminar::ui::TfrmMain;
using voluminar::ui::UniqueFolderPath;
using voluminar::ui::test::RecordingInteraction;
using ViewStyle = TExplorerPane::ViewStyle;

// Lets QTest hold a ViewStyle in a data table: one test below has a column of this type and reads
// it back with QFETCH. The macro has to stand at global scope, so it comes before the unnamed
// namespace.
Q_DECLARE_METATYPE(ViewStyle)

namespace {

// Records the boxes like its base and answers the delete question as the test says.
struct AnsweringInteraction final : RecordingInteraction {
  // Yes by default, so a delete goes through unless the test sets another answer first.
  Answer answer = Answer::Yes;
  // The base is called only to record the question; what it returns is dropped in favour of the
  // answer above.
  Answer AskYesNo(const std::string& text) override {
    RecordingInteraction::AskYesNo(text);
    return answer;
  }
};

// Gives each recorded box as its kind, a colon and its text, such as "E: ERROR: Unable to create
// folder!", in recorded order. One comparison then checks the kinds, the texts and that no further
// box came up.
QStringList BoxTexts(const RecordingInteraction& interaction) {
  QStringList texts;
  for (const auto& box : interaction.boxes) texts << QString(box.kind) + ": " + QString::fromStdString(box.text);
  return texts;
}

// Replaces what a file of that name held. The content is on disk when this returns, since QFile
// closes in its destructor. A failed QVERIFY2 marks the test as failed but returns only from this
// helper, not from the test that called it.
void MakeFile(const QString& path, const QByteArray& content = "x") {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
  file.write(content);
}

// Makes missing parents too, so "tree/sub" needs one call, and succeeds if the folder is already
// there.
void MakeFolder(const QString& path) { QVERIFY2(QDir().mkpath(path), qPrintable(path)); }

// exists() follows a link and is false for one whose target is missing, so isSymLink() is asked as
// well. Without it a dangling link left on disk would pass for deleted.
bool Lexists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

// The names the list shows now, in its order.
QStringList ListedNames(const TExplorerPane& pane) {
  // Asked of the pane on each call, because a change of view style can put another widget in its
  // place.
  const QAbstractItemView* view = pane.ShellListView1();
  const QModelIndex root = view->rootIndex();
  QStringList names;
  // Counts only what the model has loaded so far. QFileSystemModel reads a folder in the
  // background, so tests compare this list with QTRY_COMPARE, which asks again until it matches or
  // time runs out.
  for (int row = 0; row < view->model()->rowCount(root); ++row)
    names << view->model()->index(row, 0, root).data().toString();
  return names;
}

// Adds to the selection and clears nothing, so a second call extends the first. Items are looked
// up by path in the model rather than by row, so a test can select a file it has just made without
// waiting for the listing.
void Select(TExplorerPane& pane, const QStringList& paths) {
  QItemSelectionModel* selection = pane.ShellListView1()->selectionModel();
  for (const QString& path : paths) {
    const QModelIndex item = pane.ListModel()->index(path);
    QVERIFY2(item.isValid(), qPrintable(path));
    // Whole rows, as the Details view has several columns and a row counts as selected there only
    // when all of them are.
    selection->select(item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

// A file root cannot delete either; removes the mark again when the test ends.
class ImmutableFile {
 public:
  explicit ImmutableFile(const QString& path) : path_(path) {
    MakeFile(path);
    // Only exit code 0 counts as marked. Without the needed rights, on a file system lacking the
    // attribute, or with no chattr installed, the file stays an ordinary one, and the test must
    // ask Marked() before it expects a refusal.
    marked_ = QProcess::execute("chattr", {"+i", path}) == 0;
  }
  // The mark has to go before the temporary folder is removed, or the file would keep that folder
  // on disk. An object of this class must therefore be declared after the folder's owner, so that
  // it is destroyed first.
  ~ImmutableFile() {
    if (marked_) QProcess::execute("chattr", {"-i", path_});
  }
  // A copy would take the mark off when it is destroyed, while the first object still counts on
  // it.
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool Marked() const { return marked_; }

 private:
  QString path_;
  bool marked_ = false;
};

// A pane on a fresh temporary folder, shown.
struct Fixture {
  // The order of the members matters: the pane is built on the interaction, and as members are
  // destroyed in reverse, it goes before both the interaction and the folder it shows.
  QTemporaryDir folder;
  AnsweringInteraction interaction;
  TExplorerPane pane{interaction};
  // Files the pane asked to open, in order.
  QList<QUrl> opened;
  // Whether the window became active in time. Tests that send keys or look at the focus check this
  // first, so that a desktop refusing activation fails there and not at some later, puzzling line.
  bool ready = false;

  Fixture() {
    // Takes the place of the desktop's opener, so opening a file is recorded and starts no
    // program.
    pane.SetUrlOpener([this](const QUrl& url) { opened << url; });
    pane.resize(700, 400);
    pane.show();
    pane.activateWindow();  // keys reach shortcuts and the focus only in the active window
    ready = QTest::qWaitForWindowActive(&pane);
    pane.SetCurrentFolder(folder.path());
  }
  QString Path(const QString& name) const { return folder.filePath(name); }
};

}  // namespace

// QTest runs each private slot as a test. A slot ending in _data fills a table for the slot of the
// same name, which then runs once per row. Every test builds its own temporary folder, so none
// depends on what another left behind or on their order.
class ExplorerPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void uniqueFolderPathCountsFoldersOnly_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QStringList() << QStringList() << "New Folder";
    // The plain name is tried first, then 1, 2 and so on: with "New Folder" and "New Folder 1"
    // taken, the result is "New Folder 2".
    QTest::newRow("two taken") << QStringList{"New Folder", "New Folder 1"} << QStringList() << "New Folder 2";
    QTest::newRow("first free wins") << QStringList{"New Folder 1"} << QStringList() << "New Folder";
    // The name of a file is still given out, so making the folder there fails later; the New
    // folder test below relies on this.
    QTest::newRow("a file does not count") << QStringList() << QStringList{"New Folder"} << "New Folder";
    // Names are compared with case and in full: neither "new folder" nor "New Folder x" takes "New
    // Folder".
    QTest::newRow("only the exact name") << QStringList{"new folder", "New Folder x"} << QStringList() << "New Folder";
  }
  void uniqueFolderPathCountsFoldersOnly() {
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QTemporaryDir scratch;
    for (const QString& name : folders) MakeFolder(scratch.filePath(name));
    for (const QString& name : files) MakeFile(scratch.filePath(name));
    QCOMPARE(UniqueFolderPath(scratch.path(), "New Folder"), scratch.filePath(expected));
    // A slash at the end of the parent path must not end up doubled in the result.
    QCOMPARE(UniqueFolderPath(scratch.path() + "/", "New Folder"), scratch.filePath(expected));
  }

  void listShowsHiddenItemsFoldersFirstAndSorted() {
    Fixture fixture;
    MakeFile(fixture.Path("b.txt"));
    MakeFile(fixture.Path(".hidden"));
    MakeFile(fixture.Path("A.txt"));
    MakeFolder(fixture.Path("zeta"));
    MakeFolder(fixture.Path("Beta"));
    fixture.pane.tlbtnRefreshClick();
    // Folders come first, then files, each group sorted without regard to case: "A.txt" stands
    // before "b.txt", and ".hidden" before both because of its dot.
    QTRY_COMPARE(ListedNames(fixture.pane), QStringList({"Beta", "zeta", ".hidden", "A.txt", "b.txt"}));
    QCOMPARE(fixture.pane.CurrentViewStyle(), ViewStyle::Details);
    QCOMPARE(fixture.pane.ShellComboBox1->currentText(), fixture.folder.path());
  }

  void newFolderTakesTheNextNameAndOpensItsEditor() {
    Fixture fixture;
    QVERIFY(fixture.ready);
    fixture.pane.btnCreateFolderClick();
    QVERIFY(QFileInfo(fixture.Path("New Folder")).isDir());
    QAbstractItemView* view = fixture.pane.ShellListView1();
    QCOMPARE(fixture.pane.SelectedPaths(), QStringList{fixture.Path("New Folder")});
    // Checked without waiting: the click itself must make the folder, select it and open the
    // editor with the focus in it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QVERIFY(view->isAncestorOf(editor));
    QCOMPARE(editor->text(), QString("New Folder"));

    // The name typed at once is the folder's name on disk.
    editor->selectAll();
    // The old name is selected in full, so the typed text replaces it instead of being added to
    // it.
    QTest::keyClicks(editor, "Photos");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(QFileInfo(fixture.Path("Photos")).isDir());
    QVERIFY(!Lexists(fixture.Path("New Folder")));

    fixture.pane.btnCreateFolderClick();
    QApplication::focusWidget()->clearFocus();  // leaves the editor without a new name
    // The rename to "Photos" freed "New Folder", so the click before this one took that name again
    // and this one gets "New Folder 1". Only the newest folder may be selected afterwards.
    fixture.pane.btnCreateFolderClick();
    QVERIFY(QFileInfo(fixture.Path("New Folder 1")).isDir());
    QCOMPARE(fixture.pane.SelectedPaths(), QStringList{fixture.Path("New Folder 1")});
    QVERIFY(fixture.interaction.boxes.empty());

    // A file in the way of the next name is not skipped: the folder cannot be made.
    MakeFile(fixture.Path("New Folder 2"));
    // "New Folder" and "New Folder 1" are folders by now, so "New Folder 2" is the next name given
    // out, and the file there makes the creation fail. The file itself must survive.
    fixture.pane.btnCreateFolderClick();
    QCOMPARE(BoxTexts(fixture.interaction), QStringList{"E: ERROR: Unable to create folder!"});
    QVERIFY(QFileInfo(fixture.Path("New Folder 2")).isFile());
  }

  void changesAreRefusedWhereTheFolderCannotChange_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("says");
    // At the top there is no folder to name in a message, so both commands do nothing and show no
    // box.
    QTest::newRow("no folder: the top") << "" << false;
    // The kernel lets nobody create entries here, not even root, so the row holds for any user
    // running the tests.
    QTest::newRow("kernel view") << "/proc" << true;
    // "gone" is only a marker; the test turns it into a real folder, shows it and then removes it.
    QTest::newRow("folder removed since shown") << "gone" << true;
  }
  void changesAreRefusedWhereTheFolderCannotChange() {
    QFETCH(QString, where);
    QFETCH(bool, says);
    Fixture fixture;
    QString folder = where;
    if (where == "gone") {
      folder = fixture.Path("gone");
      MakeFolder(folder);
      MakeFile(folder + "/victim");
      fixture.pane.SetCurrentFolder(folder);
      // Gives Delete something to act on, so that the refusal is not just the silence of an empty
      // selection.
      Select(fixture.pane, {folder + "/victim"});
      QVERIFY(QDir(folder).removeRecursively());
    } else {
      fixture.pane.SetCurrentFolder(where);
    }
    // The pane keeps the path of a removed folder until told to go elsewhere, and the refusal
    // names that path.
    QCOMPARE(fixture.pane.CurrentFolderPath(), folder);
    QVERIFY(!IsChangeableFolder(folder));

    fixture.pane.btnCreateFolderClick();
    fixture.pane.tlbtnDelClick();
    const QString refusal = "E: This folder cannot be changed: " + folder + " is not a writable folder.";
    // One refusal for each command and no "Q:" box: the folder is checked before the delete
    // question. In the /proc row nothing is selected and Delete still refuses, so that check also
    // comes before the one for a selection.
    QCOMPARE(BoxTexts(fixture.interaction), says ? QStringList({refusal, refusal}) : QStringList());
    // With an empty path this would look for "/New Folder" in the root of the file system.
    if (!folder.isEmpty()) QVERIFY(!QFileInfo(folder + "/New Folder").exists());
  }

  void deleteRemovesForGoodAndNamesWhatItCouldNot() {
    Fixture fixture;
    QTemporaryDir outside;  // a link's target, not listed
    MakeFolder(outside.filePath("target/inner"));
    MakeFile(outside.filePath("target/inner/kept.txt"));
    MakeFolder(fixture.Path("tree/sub"));
    MakeFile(fixture.Path("tree/sub/deep.txt"));
    // Removing "tree" must take this link away as a link; following it would empty the folder
    // outside.
    QVERIFY(QFile::link(outside.filePath("target"), fixture.Path("tree/link inside")));
    QVERIFY(QFile::link(outside.filePath("target"), fixture.Path("folder link")));
    MakeFile(fixture.Path("a.txt"));
    MakeFile(fixture.Path("gone.txt"));
    MakeFile(fixture.Path("stays.txt"));
    // Declared after the fixture, so the mark is taken off before the temporary folder is cleaned
    // up.
    const ImmutableFile locked(fixture.Path("locked.txt"));
    fixture.pane.tlbtnRefreshClick();
    // A link to a folder is listed among the folders, which puts "folder link" ahead of "tree".
    QTRY_COMPARE(ListedNames(fixture.pane),
                 QStringList({"folder link", "tree", "a.txt", "gone.txt", "locked.txt", "stays.txt"}));

    const QStringList chosen{"folder link", "tree", "a.txt", "gone.txt", "locked.txt"};
    QStringList paths;
    for (const QString& name : chosen) paths << fixture.Path(name);
    Select(fixture.pane, paths);
    // Paths come back in the order of the list, and the choice above is written in that order.
    QCOMPARE(fixture.pane.SelectedPaths(), paths);
    // No events run between this and the click, so the pane still has the file selected and must
    // report it.
    QVERIFY(QFile::remove(fixture.Path("gone.txt")));  // between listing and delete
    fixture.pane.tlbtnDelClick();

    QStringList expected{"Q: You are deleting files, are you sure?"};
    // The failures are expected from the last selected item to the first, so "locked.txt" is named
    // before "gone.txt". One failure does not stop the rest: "a.txt", "tree" and the link still
    // go.
    if (locked.Marked()) expected << "E: can not delete " + fixture.Path("locked.txt");
    expected << "E: can not delete " + fixture.Path("gone.txt");
    QCOMPARE(BoxTexts(fixture.interaction), expected);
    for (const char* name : {"folder link", "tree", "a.txt"}) QVERIFY2(!Lexists(fixture.Path(name)), name);
    // Two deleted links led to this file's folder, one chosen directly and one inside "tree".
    QVERIFY(QFileInfo(outside.filePath("target/inner/kept.txt")).isFile());
    const QStringList left = locked.Marked() ? QStringList{"locked.txt", "stays.txt"} : QStringList{"stays.txt"};
    QTRY_COMPARE(ListedNames(fixture.pane), left);
    // Nothing stays selected, not even a file that could not be deleted.
    QVERIFY(fixture.pane.SelectedPaths().isEmpty());
  }

  void deleteDoesNothingUnlessAnsweredYes_data() {
    // Held as int because Answer is not declared as a metatype here; the test casts it back.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("boxes");
    const QStringList question{"Q: You are deleting files, are you sure?"};
    QTest::newRow("cancel") << int(Answer::Cancel) << true << question;
    QTest::newRow("no (box closed)") << int(Answer::No) << true << question;
    // The answer would be Yes, so the empty list of boxes shows that without a selection the
    // question is never asked.
    QTest::newRow("nothing selected") << int(Answer::Yes) << false << QStringList();
  }
  void deleteDoesNothingUnlessAnsweredYes() {
    QFETCH(int, answer);
    QFETCH(bool, selected);
    QFETCH(QStringList, boxes);
    Fixture fixture;
    fixture.interaction.answer = static_cast<Answer>(answer);
    MakeFile(fixture.Path("a.txt"));
    MakeFolder(fixture.Path("dir"));
    if (selected) Select(fixture.pane, {fixture.Path("a.txt"), fixture.Path("dir")});
    QVERIFY(fixture.ready);
    fixture.pane.ShellListView1()->setFocus();
    QTest::keyClick(fixture.pane.ShellListView1(), Qt::Key_Delete);  // as the Delete button
    QCOMPARE(BoxTexts(fixture.interaction), boxes);
    QVERIFY(QFileInfo(fixture.Path("a.txt")).isFile());
    QVERIFY(QFileInfo(fixture.Path("dir")).isDir());
  }

  void deletePathTakesLinksAsLinks() {
    QTemporaryDir scratch;
    MakeFolder(scratch.filePath("target"));
    MakeFile(scratch.filePath("target/kept"));
    QVERIFY(QFile::link(scratch.filePath("target"), scratch.filePath("link")));
    // This target never existed. A check with exists() alone would take such a link for missing
    // and leave it in place.
    QVERIFY(QFile::link(scratch.filePath("nowhere"), scratch.filePath("dangling")));
    QVERIFY(DeletePath(scratch.filePath("link")));
    QVERIFY(DeletePath(scratch.filePath("dangling")));
    QVERIFY(!Lexists(scratch.filePath("link")));
    QVERIFY(!Lexists(scratch.filePath("dangling")));
    QVERIFY(QFileInfo(scratch.filePath("target/kept")).isFile());
    // A path with nothing behind it is a failure, not a delete already done; the pane's "can not
    // delete" box for a vanished file depends on that.
    QVERIFY(!DeletePath(scratch.filePath("never was")));
    QVERIFY(!DeletePath(QString()));
  }

  void renameInPlaceSaysWhyItFailed_data() {
    // The reason is the end of the message box, and an empty one marks the row where the rename
    // succeeds.
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("reason");  // empty: renamed
    QTest::newRow("free name") << "renamed.txt" << "";
    QTest::newRow("taken by a file") << "other.txt" << "a file or folder of that name is already there.";
    QTest::newRow("taken by a folder") << "dir" << "a file or folder of that name is already there.";
    QTest::newRow("slash") << "a/b" << "a name cannot be empty, \".\" or \"..\", nor hold a \"/\".";
    QTest::newRow("empty") << "" << "a name cannot be empty, \".\" or \"..\", nor hold a \"/\".";
  }
  void renameInPlaceSaysWhyItFailed() {
    QFETCH(QString, newName);
    QFETCH(QString, reason);
    Fixture fixture;
    MakeFile(fixture.Path("name.txt"), "mine");
    MakeFile(fixture.Path("other.txt"), "theirs");
    MakeFolder(fixture.Path("dir"));
    QFileSystemModel* model = fixture.pane.ListModel();
    const QModelIndex item = model->index(fixture.Path("name.txt"));
    QVERIFY(model->flags(item) & Qt::ItemIsEditable);
    // An in-place editor hands its text to the model through setData, so calling it directly tests
    // the rename without any keys. It returns true only if the item was renamed.
    QCOMPARE(model->setData(item, newName), reason.isEmpty());
    if (reason.isEmpty()) {
      QVERIFY(!Lexists(fixture.Path("name.txt")));
      QVERIFY(QFileInfo(fixture.Path(newName)).isFile());
      QVERIFY(fixture.interaction.boxes.empty());
      return;
    }
    QCOMPARE(BoxTexts(fixture.interaction), QStringList{"E: Cannot rename \"name.txt\" to \"" + newName + "\": " + reason});
    QVERIFY(QFileInfo(fixture.Path("name.txt")).isFile());
    QFile other(fixture.Path("other.txt"));
    QVERIFY(other.open(QIODevice::ReadOnly));
    // A plain rename on a POSIX system replaces an existing file without a word, so the content
    // shows that "other.txt" was not overwritten.
    QCOMPARE(other.readAll(), QByteArray("theirs"));
  }

  void viewStylesShareOneSelectionAndDragTheirPaths_data() {
    QTest::addColumn<ViewStyle>("style");
    QTest::addColumn<bool>("report");
    QTest::addColumn<int>("mode");  // QListView::ViewMode
    QTest::addColumn<int>("flow");  // QListView::Flow
    QTest::newRow("large icons") << ViewStyle::LargeIcons << false << int(QListView::IconMode) << int(QListView::LeftToRight);
    // Small icons and list share ListMode and differ only in flow: rows filled from the left
    // against columns filled from the top.
    QTest::newRow("small icons") << ViewStyle::SmallIcons << false << int(QListView::ListMode) << int(QListView::LeftToRight);
    QTest::newRow("list") << ViewStyle::List << false << int(QListView::ListMode) << int(QListView::TopToBottom);
    // Details is a tree view without these two settings; its zeros are never compared.
    QTest::newRow("details") << ViewStyle::Details << true << 0 << 0;
  }
  void viewStylesShareOneSelectionAndDragTheirPaths() {
    QFETCH(ViewStyle, style);
    QFETCH(bool, report);
    QFETCH(int, mode);
    QFETCH(int, flow);
    Fixture fixture;
    MakeFolder(fixture.Path("dir"));
    MakeFile(fixture.Path("a.txt"));
    MakeFile(fixture.Path("b.txt"));
    const QStringList chosen{fixture.Path("dir"), fixture.Path("b.txt")};
    fixture.pane.pmLargeIconsClick(ViewStyle::List);  // the selection is made in another style first
    Select(fixture.pane, chosen);

    fixture.pane.pmLargeIconsClick(style);
    QCOMPARE(fixture.pane.CurrentViewStyle(), style);
    QAbstractItemView* view = fixture.pane.ShellListView1();
    QVERIFY(view->isVisible());
    if (report) {
      QVERIFY(qobject_cast<QTreeView*>(view));
      // A row is selected only if all its columns are, so this also shows that a selection made in
      // the list style covers the columns seen only here.
      for (const QString& path : chosen)
        QVERIFY(view->selectionModel()->isRowSelected(fixture.pane.ListModel()->index(path).row(), view->rootIndex()));
    } else {
      auto* list = qobject_cast<QListView*>(view);
      QVERIFY(list);
      QCOMPARE(int(list->viewMode()), mode);
      QCOMPARE(int(list->flow()), flow);
      QCOMPARE(list->movement(), QListView::Static);  // icons are not shuffled by a drag
    }
    QCOMPARE(fixture.pane.SelectedPaths(), chosen);
    // Only the view now shown is asked about here; the pane itself and null must both be turned
    // down.
    QVERIFY(fixture.pane.IsDragSource(view));
    QVERIFY(!fixture.pane.IsDragSource(&fixture.pane));
    QVERIFY(!fixture.pane.IsDragSource(nullptr));

    // What a drag from the shown view carries: the selected items as file URLs, copied.
    QVERIFY(view->dragEnabled());
    QCOMPARE(view->dragDropMode(), QAbstractItemView::DragOnly);
    // mimeData() returns a new object that belongs to the caller. In Details the selected indexes
    // include one for each column, yet each path may appear only once in the URLs.
    const std::unique_ptr<QMimeData> dragged(view->model()->mimeData(view->selectionModel()->selectedIndexes()));
    QVERIFY(dragged->hasFormat("text/uri-list"));
    QList<QUrl> urls = dragged->urls();
    // The order of selected indexes is not fixed, so both lists are sorted before they are
    // compared.
    std::sort(urls.begin(), urls.end());
    QList<QUrl> expected{QUrl::fromLocalFile(chosen[0]), QUrl::fromLocalFile(chosen[1])};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(urls, expected);
    // With copy as the only action, a drop target cannot move the files out of the folder.
    QCOMPARE(view->model()->supportedDragActions(), Qt::CopyAction);
  }

  void navigationUpIntoAndByTypedPath() {
    Fixture fixture;
    QVERIFY(fixture.ready);
    MakeFolder(fixture.Path("sub/deeper"));
    MakeFile(fixture.Path("sub/file.txt"));
    QFileSystemModel* model = fixture.pane.ListModel();

    // Enter (or a double-click) opens a folder, and hands a file to the desktop.
    QAbstractItemView* view = fixture.pane.ShellListView1();
    view->setFocus();
    view->setCurrentIndex(model->index(fixture.Path("sub")));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(fixture.pane.CurrentFolderPath(), fixture.Path("sub"));
    QCOMPARE(fixture.pane.ShellComboBox1->currentText(), fixture.Path("sub"));
    view->setCurrentIndex(model->index(fixture.Path("sub/file.txt")));
    QTest::keyClick(view, Qt::Key_Return);
    // Exactly one URL: entering the folder above did not go through the opener.
    QCOMPARE(fixture.opened, QList<QUrl>{QUrl::fromLocalFile(fixture.Path("sub/file.txt"))});
    QCOMPARE(fixture.pane.CurrentFolderPath(), fixture.Path("sub"));

    // Backspace, Alt+Up and the Up button each lead to the parent folder.
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(fixture.pane.CurrentFolderPath(), fixture.folder.path());
    fixture.pane.SetCurrentFolder(fixture.Path("sub/deeper"));
    QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(fixture.pane.CurrentFolderPath(), fixture.Path("sub"));
    fixture.pane.tlbtnUpClick();
    QCOMPARE(fixture.pane.CurrentFolderPath(), fixture.folder.path());

    // The folder box offers the folders above, and takes a typed path.
    QVERIFY(fixture.pane.ShellComboBox1->findText(QFileInfo(fixture.folder.path()).path()) >= 0);
    QVERIFY(fixture.pane.ShellComboBox1->findText("/") >= 0);
    QLineEdit* typed = fixture.pane.ShellComboBox1->lineEdit();
    typed->setText(fixture.Path("sub/deeper"));
    QTest::keyClick(typed, Qt::Key_Return);
    QCOMPARE(fixture.pane.CurrentFolderPath(), fixture.Path("sub/deeper"));
    typed->setText(fixture.Path("no such folder"));
    QTest::keyClick(typed, Qt::Key_Return);
    // A typed path that leads nowhere keeps the folder, and the box goes back to showing it.
    QCOMPARE(fixture.pane.CurrentFolderPath(), fixture.Path("sub/deeper"));
    QCOMPARE(fixture.pane.ShellComboBox1->currentText(), fixture.Path("sub/deeper"));

    // A folder removed behind the pane's back: Up lands on the nearest folder still there.
    QVERIFY(QDir(fixture.Path("sub")).removeRecursively());
    fixture.pane.tlbtnUpClick();
    QCOMPARE(fixture.pane.CurrentFolderPath(), fixture.folder.path());

    fixture.pane.SetCurrentFolder("/");
    fixture.pane.tlbtnUpClick();
    // Above "/" lies the top, whose path is empty. A path that is no folder, tried next, leaves
    // the pane there.
    QCOMPARE(fixture.pane.CurrentFolderPath(), QString());
    fixture.pane.SetCurrentFolder(fixture.Path("not a folder"));
    QCOMPARE(fixture.pane.CurrentFolderPath(), QString());
  }

  void listFollowsChangesMadeOutsideAndRefreshKeepsTheView() {
    Fixture fixture;
    MakeFile(fixture.Path("old.txt"));
    fixture.pane.pmLargeIconsClick(ViewStyle::SmallIcons);
    // Waits for the first listing before changing the folder, so the names that follow come from
    // watching it. Refresh is not called until those checks are done.
    QTRY_COMPARE(ListedNames(fixture.pane), QStringList{"old.txt"});
    MakeFile(fixture.Path("new.txt"));
    MakeFolder(fixture.Path("made"));
    QTRY_COMPARE(ListedNames(fixture.pane), QStringList({"made", "new.txt", "old.txt"}));
    QVERIFY(QFile::remove(fixture.Path("old.txt")));
    QVERIFY(QDir(fixture.Path("made")).removeRecursively());
    QTRY_COMPARE(ListedNames(fixture.pane), QStringList{"new.txt"});

    // Widths belong to the Details columns, yet they must outlast a refresh made while another
    // style is shown.
    fixture.pane.SetColumnWidths({111, 70, 90, 130});
    fixture.pane.tlbtnRefreshClick();
    QCOMPARE(fixture.pane.CurrentViewStyle(), ViewStyle::SmallIcons);
    QCOMPARE(fixture.pane.CurrentFolderPath(), fixture.folder.path());
    QCOMPARE(fixture.pane.ColumnWidths(), (std::array<int, 4>{111, 70, 90, 130}));
    QTRY_COMPARE(ListedNames(fixture.pane), QStringList{"new.txt"});
    QVERIFY(fixture.pane.IsDragSource(fixture.pane.ShellListView1()));
  }

  void popupMenuOffersItemCommandsOnlyForASelection() {
    Fixture fixture;
    MakeFile(fixture.Path("a.txt"));
    const auto captions = [&] {
      // The entries are shown or hidden when the menu is about to open, so the signal is sent by
      // hand and the menu never has to pop up.
      emit fixture.pane.PopupMenu2->aboutToShow();
      QStringList shown;
      for (const QAction* item : fixture.pane.PopupMenu2->actions())
        if (item->isVisible()) shown << (item->isSeparator() ? "-" : item->text());
      return shown;
    };
    // The separator ahead of Delete is hidden together with the item commands, so the menu does
    // not end in a bare line.
    QCOMPARE(captions(), QStringList({"New folder", "Refresh", "-", "Up"}));
    Select(fixture.pane, {fixture.Path("a.txt")});
    QCOMPARE(captions(), QStringList({"New folder", "Refresh", "-", "Up", "-", "Delete", "Rename"}));
  }

  void mainWindowPlacesThePaneAndKeepsItsColumns() {
    QTemporaryDir folder;
    RecordingInteraction interaction;
    const QString settings = folder.filePath("Voluminar.ini");
    // Written before the window is built, so that the window finds these settings when it starts.
    // Panel1 to Panel4 are the widths of the four columns from left to right.
    MakeFile(settings, "[File Explorer]\nVisible=1\nHeight=300\nPanel1=210\nPanel2=90\nPanel3=120\nPanel4=160\n");
    MainWindowOptions options;
    options.interaction = &interaction;
    options.settingsFile = settings;
    TfrmMain window(options);
    window.setWindowState(Qt::WindowNoState);
    window.resize(1024, 705);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TExplorerPane* pane = window.Explorer;
    QVERIFY(pane && pane->isVisible());
    QVERIFY(window.Panel2->isAncestorOf(pane));
    QCOMPARE(pane->ColumnWidths(), (std::array<int, 4>{210, 90, 120, 160}));
    QCOMPARE(pane->CurrentFolderPath(), QDir::homePath());

    // The folder box follows the tree pane.
    window.Splitter1->setSizes({300, 700});
    // setSizes() does not send this signal, which Qt emits only when the handle is moved.
    emit window.Splitter1->splitterMoved(300, 1);  // as a drag of the handle ends
    // The box ends 5 pixels short of the splitter handle; the wait leaves time for the layout to
    // settle.
    QTRY_COMPARE(pane->ShellComboBox1->width(), window.Splitter1->handle(1)->x() - 5);

    // Hidden, the pane gives its place to the main area and the check mark goes.
    const int above = window.Splitter1->height();
    // The same action hides the pane and brings it back. It is shown again before closing, so
    // Visible=1 is what gets saved.
    window.acBrowsePanel->trigger();
    QVERIFY(!pane->isVisible());
    QVERIFY(!window.acBrowsePanel->isChecked());
    QTRY_VERIFY(window.Splitter1->height() > above);
    window.acBrowsePanel->trigger();
    QVERIFY(pane->isVisible());
    QVERIFY(window.acBrowsePanel->isChecked());

    auto* report = qobject_cast<QTreeView*>(pane->ShellListView1());
    QVERIFY(report);
    // Columns 0 and 3 are changed, so Panel1 becomes 260 and Panel4 140 in the file, while 90 and
    // 120 must be written back as they were read.
    report->header()->resizeSection(0, 260);
    report->header()->resizeSection(3, 140);
    // Closing the window writes the settings, so the file is read only after this.
    QVERIFY(window.close());
    QFile written(settings);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Only the start of the file is compared, which fixes the section's place and the order of its
    // keys and leaves room for other sections after it.
    QVERIFY(written.readAll().startsWith("[File Explorer]\nVisible=1\nHeight=300\nPanel1=260\nPanel2=90\nPanel3=120\nPanel4=140\n"));
    QVERIFY(interaction.boxes.empty());
  }
};

// Needs a QApplication made by the caller, since the tests open widgets. The result is 0 when all
// tests pass, otherwise the number that failed.
int RunExplorerPaneTests(int argc, char** argv) {
  ExplorerPaneTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "explorer_pane_test.moc"
