// The keys of the data list and the folder tree, and the tree's sideways scrolling for deep
// folders.
#include <QAction>
#include <QDir>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "ui/data_view_fixture.h"
#include "ui/main_window.h"
#include "ui/ui_tests.h"

using voluminar::ui::TfrmMain;
using namespace voluminar::ui::test;

namespace {

// Root: Sub (Deeper, inner.txt), a.txt, b.txt.
void AddSmallProject(Fixture& fixture) {
  WriteFile(fixture.Path("in/a.txt"), 10);
  WriteFile(fixture.Path("in/b.txt"), 20);
  WriteFile(fixture.Path("in/Sub/inner.txt"), 30);
  // WriteFile makes the parent folders of what it writes, so "in" and "Sub" already exist here;
  // only the empty "Deeper" has to be made on its own.
  QDir().mkpath(fixture.Path("in/Sub/Deeper"));
  // The files go in before the folder, yet the tests expect "Sub" at the top: the list puts
  // folders ahead of files whatever the order of adding.
  fixture.AddFiles({fixture.Path("in/a.txt"), fixture.Path("in/b.txt")});
  fixture.AddDirectory(fixture.Path("in/Sub"));
}

// Qt gives selected items in no promised order, so they are sorted before a comparison. QString
// sorts capitals first, which yields "Sub", "a.txt", "b.txt" and so matches the order of the
// expected lists in the table.
QStringList SelectedCaptions(const QTreeWidget& list) {
  QStringList captions;
  for (const QTreeWidgetItem* item : list.selectedItems()) captions << item->text(0);
  std::sort(captions.begin(), captions.end());
  return captions;
}

class DataViewKeysTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives a key press and the whole state it must leave. Keys and modifiers travel as
  // int, because a streamed value must have exactly the type its column was declared with; hence
  // the casts in the rows.
  void keysActOnTheListAndTheTree_data() {
    QTest::addColumn<bool>("inTree");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("startIn");  // empty: Root
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<QStringList>("captionsAfter");
    QTest::addColumn<QStringList>("selectedAfter");
    QTest::addColumn<int>("handedToDesktop");

    // These are the captions of both folders in list order. That is also their sorted order, so
    // the Ctrl+A rows use the same list for the selection.
    const QStringList root{"Sub", "a.txt", "b.txt"};
    const QStringList sub{"Deeper", "inner.txt"};
    const int none = Qt::NoModifier;
    QTest::newRow("Delete in the list") << false << int(Qt::Key_Delete) << none << "" << QStringList{"a.txt", "Sub"}
                                        << "Root" << QStringList{"b.txt"} << QStringList{} << 0;
    QTest::newRow("Delete in the tree takes its folder")
        << true << int(Qt::Key_Delete) << none << "Sub" << QStringList{} << "Root" << QStringList{"a.txt", "b.txt"}
        << QStringList{} << 0;
    // Root cannot be deleted: everything stays as it was, and no box says so.
    QTest::newRow("Delete on Root in the tree") << true << int(Qt::Key_Delete) << none << "" << QStringList{} << "Root"
                                                << root << QStringList{} << 0;
    QTest::newRow("Enter on a folder") << false << int(Qt::Key_Return) << none << "" << QStringList{"Sub"} << "Sub"
                                       << sub << QStringList{} << 0;
    QTest::newRow("keypad Enter on a folder") << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << ""
                                              << QStringList{"Sub"} << "Sub" << sub << QStringList{} << 0;
    QTest::newRow("Enter on a file opens it") << false << int(Qt::Key_Return) << none << "" << QStringList{"a.txt"}
                                              << "Root" << root << QStringList{"a.txt"} << 1;
    QTest::newRow("Backspace in the list") << false << int(Qt::Key_Backspace) << none << "Sub" << QStringList{}
                                           << "Root" << root << QStringList{} << 0;
    QTest::newRow("Backspace at Root") << false << int(Qt::Key_Backspace) << none << "" << QStringList{} << "Root"
                                       << root << QStringList{} << 0;
    // The selected file belongs to the folder being left, so nothing is selected once Root is
    // shown.
    QTest::newRow("Alt+Up in the list") << false << int(Qt::Key_Up) << int(Qt::AltModifier) << "Sub"
                                        << QStringList{"inner.txt"} << "Root" << root << QStringList{} << 0;
    QTest::newRow("Alt+Up in the tree") << true << int(Qt::Key_Up) << int(Qt::AltModifier) << "Sub" << QStringList{}
                                        << "Root" << root << QStringList{} << 0;
    QTest::newRow("Ctrl+A in the list") << false << int(Qt::Key_A) << int(Qt::ControlModifier) << ""
                                        << QStringList{"a.txt"} << "Root" << root << root << 0;
    // The key goes to the tree but acts on the list: all rows of "Sub" end up selected and the
    // shown folder stays.
    QTest::newRow("Ctrl+A in the tree selects the list") << true << int(Qt::Key_A) << int(Qt::ControlModifier) << "Sub"
                                                         << QStringList{} << "Sub" << sub << sub << 0;
  }
  void keysActOnTheListAndTheTree() {
    QFETCH(bool, inTree);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, startIn);
    QFETCH(QStringList, selection);
    QFETCH(QString, shownAfter);
    QFETCH(QStringList, captionsAfter);
    QFETCH(QStringList, selectedAfter);
    QFETCH(int, handedToDesktop);

    Fixture fixture;
    TfrmMain& window = *fixture.window;
    AddSmallProject(fixture);
    QTreeWidgetItem* root = window.TreeView1->topLevelItem(0);
    // The tree holds folders only, so Root's first child is "Sub" although Root also has two
    // files.
    if (!startIn.isEmpty()) window.TreeView1->setCurrentItem(root->child(0));
    // This checks the starting point, so that a folder that failed to open is not mistaken for a
    // key that did nothing.
    QCOMPARE(window.FCurrentNode->text(0), startIn.isEmpty() ? QString("Root") : startIn);
    // The selection comes after the change of folder, since Select finds only rows the list shows
    // at that moment.
    Select(*window.ListView1, selection);

    QWidget* target = inTree ? static_cast<QWidget*>(window.TreeView1) : window.ListView1;
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(window.FCurrentNode->text(0), shownAfter);
    // The tree's current item and the window's current node must stay the same item after every
    // key, also when the key went to the list.
    QCOMPARE(window.TreeView1->currentItem(), window.FCurrentNode);
    QCOMPARE(Captions(*window.ListView1), captionsAfter);
    QCOMPARE(SelectedCaptions(*window.ListView1), selectedAfter);
    QCOMPARE(fixture.dialogs.opened.size(), handedToDesktop);
    QVERIFY(fixture.interaction.boxes.empty());
  }

  void treeScrollsSidewaysForDeepFolders() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QString deepest = fixture.Path("in/Top");
    // Each round nests one folder deeper, so with "Top" the tree gets 13 levels, each indented
    // further than the one above.
    for (int level = 1; level <= 12; ++level) deepest += QString("/Folder at level %1").arg(level);
    QVERIFY(QDir().mkpath(deepest));
    fixture.AddDirectory(fixture.Path("in/Top"));
    window.TreeView1->expandAll();
    // A narrow tree pane makes the indented captions wider than the space they have.
    window.Splitter1->setSizes({140, 880});
    QScrollBar& sideways = *window.TreeView1->horizontalScrollBar();
    // Scroll bars follow the layout, which may need the event loop, so the check is repeated until
    // it holds or times out.
    QTRY_VERIFY(sideways.isVisible());
    QVERIFY(sideways.maximum() > 0);
    // Folded up again, the captions fit and the bar goes.
    window.TreeView1->collapseAll();
    QTRY_VERIFY(!sideways.isVisible());
  }
};

}  // namespace

// qExec runs the private slots as tests, with each _data slot supplying the rows of its namesake,
// and returns the number of failures.
int RunDataViewKeysTests(int argc, char** argv) {
  DataViewKeysTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "data_view_keys_test.moc"
