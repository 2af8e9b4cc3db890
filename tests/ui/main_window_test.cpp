// The main window: its layout and the settings file, the status totals, the commands' menus
// and hints, and the busy guard.
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidgetAction>
#include <memory>

#include "core/model/cindervale.h"
#include "ui/app_globals.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/recording_interaction.h"
#include "ui/status_bar_ex.h"
#include "ui/ui_tests.h"

using voluminar::ui::MainWindowOptions;
using voluminar::ui::TfrmMain;
using voluminar::ui::test::RecordingInteraction;

namespace {

// What closing a window that started without a settings file writes.
constexpr char kDefaultSettings[] =
    "[File Explorer]\nVisible=1\nHeight=400\nPanel1=200\nPanel2=150\nPanel3=150\nPanel4=150\n\n"
    "[TreeView]\nWidth=250\n\n"
    "[File List]\nPanel1=200\nPanel2=100\nPanel3=150\nPanel4=150\n\n"
    "[Audio List]\nPanel1=200\nPanel2=100\nPanel3=100\nPanel4=100\n";

// A file that cannot be opened reads as empty, so this cannot tell a missing file from an empty
// one; tests that care ask QFile::exists.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY leaves only this helper; the calling test goes on with the failure recorded.
void WriteAll(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// A window with its settings file in a folder of its own and boxes that never block.
// Notes the modal windows the main window opens and closes them at once.
struct NotedDialogs final : voluminar::ui::DialogRunner {
  // Window titles in the order the windows were opened, which lets a test prove that a command did
  // or did not get as far as its dialog.
  QStringList opened;

  QString OpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QStringList OpenFileNames(QWidget*, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, QString*) override { return {}; }
  QString ExistingDirectory(QWidget*, const QString&) override { return {}; }
  // The dialog's own event loop never starts. Rejecting it first makes the result the same as if
  // the user had cancelled.
  int Exec(QDialog& dialog) override {
    opened << dialog.windowTitle();
    dialog.reject();
    return dialog.result();
  }
  bool OpenUrl(const QUrl&) override { return true; }
};

// The window keeps pointers into this object, so the fixture must be declared before the window
// and stay where it is. Members are made in order: folder has to come before settings, whose path
// is built from it.
struct Fixture {
  QTemporaryDir folder;
  RecordingInteraction interaction;
  NotedDialogs dialogs;
  QString settings = folder.filePath("Voluminar.ini");

  // Reads settings at the time of the call, so a test that wants another path must change it
  // first. Calling it again gives a second window on the same folder and the same recorded boxes.
  std::unique_ptr<TfrmMain> Window(const QString& commandLineFile = {}) {
    MainWindowOptions options;
    options.interaction = &interaction;
    options.settingsFile = settings;
    options.commandLineFile = commandLineFile;
    options.dialogs = &dialogs;
    return std::make_unique<TfrmMain>(options);
  }
};

// The unmaximised size: the offscreen screen is smaller than the layout's defaults need.
bool Show(TfrmMain& window) {
  // The state is cleared before the resize so that the size given is the one the window takes.
  window.setWindowState(Qt::WindowNoState);
  window.resize(1024, 705);
  window.show();
  // False when the window does not appear in time; callers check it because the pane sizes they
  // read need a window that has been laid out.
  return QTest::qWaitForWindowExposed(&window);
}

// Sizes are read from the header by logical column, so they reflect what is really shown rather
// than what the settings asked for.
QList<int> ColumnWidths(const QTreeWidget& list) {
  QList<int> widths;
  for (int column = 0; column < list.columnCount(); ++column) widths << list.header()->sectionSize(column);
  return widths;
}

// A separator becomes "-", so one list comparison checks captions, order and grouping together.
QStringList Captions(const QMenu& menu) {
  QStringList captions;
  for (const QAction* action : menu.actions()) captions << (action->isSeparator() ? "-" : action->text());
  return captions;
}

// Tool bar buttons by their hints; a hosted panel shows as "panel".
QStringList Hints(const QToolBar& bar) {
  QStringList hints;
  for (QAction* action : bar.actions()) {
    // Separators are asked for first, then hosted widgets; what remains is a plain command, known
    // by its hint.
    if (action->isSeparator()) hints << "-";
    else if (qobject_cast<QWidgetAction*>(action)) hints << "panel";
    else hints << action->toolTip();
  }
  return hints;
}

}  // namespace

// Each test builds its own Fixture, so no settings file or recorded box passes from one to the
// next. Most drive the window through its public members and then look at the widgets, the
// recorded boxes or the file.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartGivesTheDefaultLayoutAndClosingWritesEveryKey() {
    Fixture fixture;
    auto window = fixture.Window();
    QVERIFY(Show(*window));
    QCOMPARE(window->ExplorerHeight(), 400);
    QCOMPARE(window->TreeWidth(), 250);
    QVERIFY(!window->Panel2->isHidden());
    QVERIFY(window->acBrowsePanel->isChecked());
    QCOMPARE(ColumnWidths(*window->ListView1), QList<int>({200, 100, 150, 150}));
    // Six columns are shown but the Audio List section stores only four widths: 200, 100, 100 and
    // 100. The 150 and 80 in the middle have no key in the file.
    QCOMPARE(ColumnWidths(*window->ListView2), QList<int>({200, 100, 150, 80, 100, 100}));
    QCOMPARE(window->Edit1->text(), QString(" Untitled"));
    // A fresh window reads 0M, while UpdateTotals writes 0.0M for an empty project; the two texts
    // are meant to be told apart here.
    QCOMPARE(window->StatusBar1->PanelText(1), QString(" Total: 0M"));
    QCOMPARE(window->StatusBar1->PanelText(3), QString(" Max: 650.4M"));
    QCOMPARE(window->Panel3->text(), QString("Data CD/DVD"));
    // Starting must not create the file; only closing does. ReadAll could not show this, as it
    // gives empty text either way.
    QVERIFY(!QFile::exists(fixture.settings));

    window->resize(1400, 900);  // as the window system does when it maximises the window
    QTRY_COMPARE(window->width(), 1400);
    // All the extra room goes to the other panes. If these two grew with the window, closing would
    // store the enlarged sizes as the user's layout.
    QCOMPARE(window->TreeWidth(), 250);
    QCOMPARE(window->ExplorerHeight(), 400);

    QVERIFY(window->close());
    QCOMPARE(ReadAll(fixture.settings), QByteArray(kDefaultSettings));
    QVERIFY(fixture.interaction.boxes.empty());
  }

  void storedLayoutIsTakenAndQuitLeavesTheFileAsItWas() {
    Fixture fixture;
    const QByteArray stored =
        "[File Explorer]\nVisible=1\nHeight=300\n[TreeView]\nWidth=0xB4\n[File List]\nPanel1=222\nPanel3=wide\n";
    WriteAll(fixture.settings, stored);
    auto window = fixture.Window();
    QVERIFY(Show(*window));
    QCOMPARE(window->ExplorerHeight(), 300);
    // 0xB4 is 11 * 16 + 4 = 180, so layout values follow the same hex rule as any other integer.
    QCOMPARE(window->TreeWidth(), 180);
    // Panel1 comes from the file. Panel2 and Panel4 are absent and Panel3 is not a number, so
    // those three fall back to 100, 150 and 150.
    QCOMPARE(ColumnWidths(*window->ListView1), QList<int>({222, 100, 150, 150}));

    // Quit ends the running event loop; a loop that goes on past 5 s fails instead of hanging.
    QTimer::singleShot(0, window.get(), [&] { window->acQuit->trigger(); });
    // Exit code 1 makes the comparison with 0 fail. The window is the timer's context, so the
    // timer is dropped once the window is destroyed.
    QTimer::singleShot(5000, window.get(), [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    // Destroyed before the file is read, so that a write made on destruction would be noticed too.
    // The stored text lacks many keys, and any rewrite would add them.
    window.reset();
    QCOMPARE(ReadAll(fixture.settings), stored);
  }

  void hiddenExplorerStartsHiddenAndComesBackAtItsHeight() {
    Fixture fixture;
    WriteAll(fixture.settings, "[File Explorer]\nVisible=0\nHeight=300\n");
    auto window = fixture.Window();
    QVERIFY(Show(*window));
    QVERIFY(window->Panel2->isHidden());
    // Handle 1 is the one between the first and second panes; a hidden explorer must not leave a
    // bar that can still be dragged.
    QVERIFY(window->Splitter2->handle(1)->isHidden());
    QVERIFY(!window->acBrowsePanel->isChecked());

    window->acBrowsePanel->trigger();
    QVERIFY(!window->Panel2->isHidden());
    // The handle comes back only when the splitter lays itself out again, so this waits instead of
    // checking at once.
    QTRY_VERIFY(!window->Splitter2->handle(1)->isHidden());
    QVERIFY(window->acBrowsePanel->isChecked());
    // The stored height has to survive a start in which the pane was never shown.
    QCOMPARE(window->ExplorerHeight(), 300);

    // Hidden again before closing, to check that the file then gets Visible=0 together with the
    // last real height, 300, and not the height of a hidden pane.
    window->acBrowsePanel->trigger();
    QVERIFY(window->close());
    QVERIFY(ReadAll(fixture.settings).startsWith("[File Explorer]\nVisible=0\nHeight=300\n"));
  }

  void explorerPaneCannotBeDraggedPastItsLimits() {
    Fixture fixture;
    auto window = fixture.Window();
    QVERIFY(Show(*window));
    // The two panes share the splitter's height less the handle, so sizes adding up to this are
    // taken without being scaled.
    const int total = window->Splitter2->height() - window->Splitter2->handleWidth();
    // One pixel under the lower limit, which must come out as 80.
    window->Splitter2->setSizes({total - 79, 79});
    QCOMPARE(window->ExplorerHeight(), 80);
    // Asks to leave only 10 pixels above the explorer; at least 120 of the window's height must
    // remain outside it.
    window->Splitter2->setSizes({10, total - 10});
    QVERIFY(window->height() - window->ExplorerHeight() >= 120);
  }

  void updateTotalsShowsSizesAndFill_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<int>("fill");
    QTest::newRow("empty CD") << 0LL << 681984000LL << " Total: 0.0M" << " Max: 650.4M" << 0;
    QTest::newRow("empty audio CD") << 0LL << 783216000LL << " Total: 0.0M" << " Max: 746.9M" << 0;
    // 340992000 / 1048576 is 325.195, shown as 325.2M, and exactly half of the capacity.
    QTest::newRow("half a CD") << 340992000LL << 681984000LL << " Total: 325.2M" << " Max: 650.4M" << 50;
    // 999 * 1048576 bytes, the last whole megabyte count still shown in M. The fill is 23.8
    // percent, so 24 shows that it is rounded and not cut.
    QTest::newRow("999 MB") << 1047527424LL << 4394967296LL << " Total: 999.0M" << " Max: 4.1G" << 24;
    // The unit changes at 1000 MB, not 1024: 1048576000 / 1073741824 is 0.977, which rounds to
    // 1.0G.
    QTest::newRow("1000 MB") << 1048576000LL << 4394967296LL << " Total: 1.0G" << " Max: 4.1G" << 24;
    // The true fill is about 154 percent; the bar stops at 100 while the text still gives the real
    // total.
    QTest::newRow("above capacity") << 1048576000LL << 681984000LL << " Total: 1.0G" << " Max: 650.4M" << 100;
    // A capacity of zero must give an empty bar and not a division by zero.
    QTest::newRow("no capacity") << 5LL << 0LL << " Total: 0.0M" << " Max: 0.0M" << 0;
  }
  void updateTotalsShowsSizesAndFill() {
    QFETCH(qint64, total);
    QFETCH(qint64, capacity);
    Fixture fixture;
    auto window = fixture.Window();
    voluminar::ui::Project->FTotalSize = total;
    voluminar::ui::Project->FCapacity = capacity;
    window->UpdateTotals();
    // QTEST fetches the expected value from the named column itself, which is why only total and
    // capacity are fetched above.
    QTEST(window->StatusBar1->PanelText(1), "totalText");
    QTEST(window->StatusBar1->PanelText(3), "maxText");
    QTEST(window->progressbar1->value(), "fill");
  }

  void projectGaugeStaysWithinItsRange() {
    Fixture fixture;
    auto window = fixture.Window();
    // The position is set on the project's gauge and read from the window's bar, so this also
    // proves that the two are connected.
    voluminar::ui::Project->FFillGauge->SetPosition(40);
    QCOMPARE(window->progressbar1->value(), 40);
    // Values outside 0 to 100 are pulled to the nearer end, 250 to 100 and -3 to 0, rather than
    // being ignored, which would leave the bar at its former value.
    voluminar::ui::Project->FFillGauge->SetPosition(250);
    QCOMPARE(window->progressbar1->value(), 100);
    voluminar::ui::Project->FFillGauge->SetPosition(-3);
    QCOMPARE(window->progressbar1->value(), 0);
  }

  void menusAndBandsHoldTheCommandsInOrder() {
    Fixture fixture;
    auto window = fixture.Window();
    QStringList bandOne;
    for (QAction* action : window->ToolBar1->actions())
      bandOne << qobject_cast<QToolButton*>(window->ToolBar1->widgetForAction(action))->text();
    QCOMPARE(bandOne, QStringList({"File", "Actions", "Option", "Help"}));
    QCOMPARE(Captions(*window->mnuFile),
             QStringList({"New", "-", "Open", "Save", "Save As...", "-", "Volume property", "-", "Quit"}));
    QCOMPARE(Captions(*window->mnuNew), QStringList({"Data CD/DVD", "Audio CD"}));
    QCOMPARE(Captions(*window->mnuActions),
             QStringList({"Backup CD/DVD to image file", "Write image file to CD/DVD", "-", "Add files",
                          "Add directory", "-", "Create boot image from floppy disk", "Create boot image from CDROM",
                          "Load boot image"}));
    QCOMPARE(Captions(*window->mnuOption), QStringList({"Show file explorer"}));
    QCOMPARE(Captions(*window->mnuHelp), QStringList({"Content", "-", "About Voluminar"}));
    QCOMPARE(Captions(*window->PopupMenu1),
             QStringList({"Rename", "Delete", "View", "Open", "Extract", "-", "New Folder"}));

    QCOMPARE(Hints(*window->ToolBar2),
             QStringList({"New", "Open", "Save", "Save as", "-", "Volume property", "About Voluminar", "-", "panel"}));
    QCOMPARE(Hints(*window->ToolBar3),
             QStringList({"panel", "Add files", "Add directory", "New folder", "Delete", "Rename", "-", "panel"}));
    QStringList panel4;
    // findChildren lists the buttons in the order they were added to the panel, so the comparison
    // checks their order as well as their hints.
    for (const QToolButton* button : window->Panel4->findChildren<QToolButton*>()) panel4 << button->toolTip();
    QCOMPARE(panel4, QStringList({"Show/hide file explorer", "Backup CD/DVD to image file", "Write image file into CD/DVD"}));
    QCOMPARE(window->ToolButton16->toolTip(), QString("Up"));

    QCOMPARE(window->acOpen->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(window->acSave->shortcut(), QKeySequence("Ctrl+S"));
    QCOMPARE(window->acQuit->shortcut(), QKeySequence("Ctrl+X"));
    QCOMPARE(window->acHelp->shortcut(), QKeySequence(Qt::Key_F1));
  }

  void whileBusyOnlyCancelGetsThrough() {
    Fixture fixture;
    auto window = fixture.Window();
    QVERIFY(Show(*window));
    // Counts clicks the button really emits, so a mouse press swallowed by the busy guard leaves
    // it at 0.
    QSignalSpy upClicks(window->ToolButton16, &QToolButton::clicked);
    {
      // The window is busy for as long as this object lives; the inner block ends it at a known
      // point.
      TfrmMain::BusyGuard busy(*window);
      QVERIFY(static_cast<bool>(busy));
      // A second guard converts to false, and its end must not release the first: the steps below
      // still expect a busy window.
      QVERIFY(!static_cast<bool>(TfrmMain::BusyGuard(*window)));
      window->acBurn->trigger();
      QVERIFY(fixture.dialogs.opened.isEmpty());
      QVERIFY(fixture.interaction.boxes.empty());
      // Closing is refused as well, otherwise the window could vanish under the work in progress.
      QVERIFY(!window->close());
      QTest::mouseClick(window->ToolButton16, Qt::LeftButton);
      QCOMPARE(upClicks.count(), 0);

      // Being busy does not offer Cancel by itself; the work has to call AllowCancel first.
      QVERIFY(window->btnCancel->isHidden());
      window->AllowCancel();
      QVERIFY(!window->btnCancel->isHidden());
      QTest::mouseClick(window->btnCancel, Qt::LeftButton);
      QVERIFY(!window->btnCancel->isEnabled());  // the request was taken
    }
    QVERIFY(window->btnCancel->isHidden());
    // The same command and the same click as before now get through, which shows that the guard
    // and not some other condition held them back.
    window->acBurn->trigger();
    QCOMPARE(fixture.dialogs.opened, QStringList{"Write CD"});
    QTest::mouseClick(window->ToolButton16, Qt::LeftButton);
    QCOMPARE(upClicks.count(), 1);
  }

  void settingsThatCannotBeWrittenSayWhy() {
    Fixture fixture;
    // A plain file stands where the settings folder should be, so neither the folder nor the file
    // can be made.
    WriteAll(fixture.folder.filePath("plain"), "a file, not a folder");
    fixture.settings = fixture.folder.filePath("plain/Voluminar.ini");
    auto window = fixture.Window();
    QVERIFY(Show(*window));
    // The failed write is reported but does not keep the window open.
    QVERIFY(window->close());
    QCOMPARE(fixture.interaction.boxes.size(), 1u);
    QCOMPARE(fixture.interaction.boxes[0].kind, 'E');
    QCOMPARE(QString::fromStdString(fixture.interaction.boxes[0].text),
             fixture.settings + ": Not a directory");
  }

  void startsWithANewProjectWhenTheCommandLineFileIsNoImage() {
    Fixture fixture;
    const QString notAnImage = fixture.folder.filePath("notes.iso");
    // 40 * 2048 = 81920 bytes, enough to reach past sector 16, where an ISO 9660 image has its
    // first volume descriptor; here only 'x' is found.
    WriteAll(notAnImage, QByteArray(40 * 2048, 'x'));
    for (const QString& argument : {fixture.folder.filePath("missing.iso"), notAnImage}) {
      // Both rounds share one fixture, so boxes from the round before must not count in this one.
      fixture.interaction.boxes.clear();
      auto window = fixture.Window(argument);
      QVERIFY(Show(*window));
      QCOMPARE(window->Edit1->text(), QString(" Untitled"));
      QCOMPARE(window->Panel3->text(), QString("Data CD/DVD"));
      QCOMPARE(window->TreeView1->topLevelItem(0)->text(0), QString("Root"));
      const bool told = !fixture.interaction.boxes.empty();
      // A missing file is passed over without a word, while a file that exists but is no image
      // brings up a box. Both end in the same empty project.
      QCOMPARE(told, argument == notAnImage);
    }
  }
};

// Returns the result of qExec, which is 0 only when no test failed.
int RunMainWindowTests(int argc, char** argv) {
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
