// The small windows: track choice, the wait window, the About box; and the desktop's type names.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "ui/about_box.h"
#include "ui/progress_gauge.h"
#include "ui/qt_interaction.h"
#include "ui/shell_info.h"
#include "ui/track_dialog.h"
#include "ui/ui_tests.h"
#include "ui/wait_window.h"

using namespace voluminar;
using namespace voluminar::ui;

namespace {

// visualItemRect answers in viewport coordinates and an item view takes its mouse events at the
// viewport, so the click is sent there and not to the tree itself. The item has to be laid out
// with its parent expanded, or its rectangle is empty.
void Click(QTreeWidget& tree, QTreeWidgetItem* item) {
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

}  // namespace

class DialogTest : public QObject {
  Q_OBJECT

 private slots:
  void trackDialogLetsOnlyDataTracksBeChosen() {
    // The second value is what ChosenTrack() reports, not the row's position: the entry at
    // position 4 here is expected back as track 2. Headings carry -1, and the flag says whether a
    // row may be chosen.
    const std::vector<TrackChoice> choices = {
        {"Session 01", -1, false},
        {"Track 01    00:02:00    MODE1", 0, true},
        {"Track 02    04:10:33    AUDIO", 1, false},
        {"Session 02", -1, false},
        {"Track 03    30:00:00    MODE2", 2, true},
    };
    TfrmTrack dialog(choices);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget& tree = *dialog.TreeView1;
    QCOMPARE(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* first = tree.topLevelItem(0);
    QTreeWidgetItem* second = tree.topLevelItem(1);
    QCOMPARE(first->childCount(), 2);
    QCOMPARE(second->childCount(), 1);
    QVERIFY(first->isExpanded() && second->isExpanded());
    QVERIFY(!dialog.Button1->isEnabled());

    // These clicks come before a valid choice, so the -1 shows that a heading or an audio track
    // does not become the choice. The click on a heading after a valid choice is tried separately
    // below.
    for (QTreeWidgetItem* refused : {first, first->child(1), second}) {
      Click(tree, refused);
      QVERIFY(!dialog.Button1->isEnabled());
      QCOMPARE(dialog.ChosenTrack(), -1);
    }
    Click(tree, second->child(0));
    QVERIFY(dialog.Button1->isEnabled());
    QCOMPARE(dialog.ChosenTrack(), 2);
    Click(tree, first);  // a heading does not take the choice away
    QCOMPARE(dialog.ChosenTrack(), 2);
  }

  void waitWindowStandsFromPreparingUntilTheEmptyText() {
    QWidget window;
    QProgressBar bar;
    bar.setRange(0, 100);
    ProgressGauge gauge(bar);
    QtInteraction interaction(window, gauge);

    // A text other than the preparing one must not open the wait window.
    interaction.ProgressText("Reading");
    QVERIFY(!interaction.WaitWindow());
    interaction.ProgressText("Preparing data for CDFS file system ... 0%");
    TfrmWait* wait = interaction.WaitWindow();
    QVERIFY(wait && wait->isVisible());
    QCOMPARE(wait->size(), QSize(332, 111));
    QVERIFY(wait->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(wait->windowFlags().testFlag(Qt::FramelessWindowHint));
    interaction.ProgressText("Preparing data for CDFS file system ... 50%");
    // The same pointer proves that a later percentage changes the text of the open window and does
    // not open a second one.
    QCOMPARE(interaction.WaitWindow(), wait);
    QCOMPARE(wait->Text(), QString("Preparing data for CDFS file system ... 50%"));
    interaction.ProgressText("");
    QVERIFY(!interaction.WaitWindow());

    interaction.Progress(42);
    QCOMPARE(bar.value(), 42);
    // QProgressBar ignores a value outside its range, so handing 130 straight on would leave the
    // bar at 42. Reaching 100 means the value was cut to the maximum first.
    interaction.Progress(130);
    QCOMPARE(bar.value(), 100);
  }

  void aboutBoxClosesOnEnterAndEscape_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
  }
  void aboutBoxClosesOnEnterAndEscape() {
    QFETCH(int, key);
    TfrmAbout about;
    // exec() blocks, so the key press is queued beforehand and runs inside the dialog's own event
    // loop. Escape on a plain QDialog ends in Rejected; here both keys must end in Accepted.
    QTimer::singleShot(0, &about, [&] { QTest::keyClick(about.Button1, Qt::Key(key)); });
    QTimer::singleShot(3000, &about, &QDialog::reject);  // a box that stays open fails, not hangs
    QCOMPARE(about.exec(), int(QDialog::Accepted));
  }

  // The question for many items in a row offers the "all" answers; closing it says No.
  void yesNoAllQuestionOffersTheAnswersForAll_data() {
    QTest::addColumn<int>("button");  // QMessageBox::NoButton: Escape
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << int(Answer::Yes);
    QTest::newRow("Yes to All") << int(QMessageBox::YesToAll) << int(Answer::YesToAll);
    QTest::newRow("No") << int(QMessageBox::No) << int(Answer::No);
    QTest::newRow("No to All") << int(QMessageBox::NoToAll) << int(Answer::NoToAll);
    QTest::newRow("Escape") << int(QMessageBox::NoButton) << int(Answer::No);
  }
  void yesNoAllQuestionOffersTheAnswersForAll() {
    QFETCH(int, button);
    QFETCH(int, answer);
    QWidget window;
    QProgressBar bar;
    ProgressGauge gauge(bar);
    QtInteraction interaction(window, gauge);
    QString shown;
    QList<QMessageBox::StandardButton> offered;
    // AskYesNoAll blocks in the box's event loop, where this runs. It answers the box and notes
    // its text and buttons, which are checked after the call returns; without a message box the
    // text stays empty and the comparison fails.
    QTimer::singleShot(0, &window, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shown = box->text();
      for (QAbstractButton* b : box->buttons()) offered << box->standardButton(b);
      if (button == QMessageBox::NoButton) QTest::keyClick(box, Qt::Key_Escape);
      else box->button(QMessageBox::StandardButton(button))->click();
    });
    // A box that stays open fails, not hangs.
    QTimer::singleShot(3000, &window, [] {
      if (QWidget* open = QApplication::activeModalWidget()) open->close();
    });
    const Answer got = interaction.AskYesNoAll("Replace 'a.txt'?");
    QCOMPARE(shown, QString("Replace 'a.txt'?"));
    // The buttons come in the platform's layout order. Sorted by enum value they stand as Yes,
    // YesToAll, No, NoToAll, which the expected list follows.
    std::sort(offered.begin(), offered.end());
    QCOMPARE(offered, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::YesToAll, QMessageBox::No,
                                                          QMessageBox::NoToAll}));
    QCOMPARE(int(got), answer);
  }

  void typeNamesComeFromTheNameAlone() {
    ShellInfo shell;
    QVERIFY(!shell.GetShellFileInfo("/nowhere", true).typeName.isEmpty());
    const ShellFileInfo text = shell.GetShellFileInfo("/nowhere/readme.txt", false);
    QVERIFY(!text.typeName.isEmpty());
    QVERIFY(text.typeName.size() <= 80);
    QVERIFY(text.typeName != shell.GetShellFileInfo("/nowhere/photo.png", false).typeName);
    // An extension without a known type is turned into a name of its own: "qqqz" in capitals, then
    // " File".
    QCOMPARE(shell.GetShellFileInfo("/nowhere/data.qqqz", false).typeName, QString("QQQZ File"));
  }
};

// qExec creates no application object, so a QApplication must exist before this is called. The
// result is nonzero when a test failed.
int RunDialogTests(int argc, char** argv) {
  DialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "dialogs_test.moc"
