// Help ▸ Content and F1: which manual the window hands to the desktop, from a build tree, an
// unpacked copy and an installed layout, and the box when there is none.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ui/app_globals.h"
#include "ui/dialog_runner.h"
#include "ui/help_manual.h"
#include "ui/main_window.h"
#include "ui/recording_interaction.h"
#include "ui/ui_tests.h"

using voluminar::ui::MainWindowOptions;
using voluminar::ui::TfrmMain;
using voluminar::ui::test::RecordingInteraction;

namespace {

// Checks that the F1 command finds the right manual by running a real main window over a small
// folder tree made for each data row. The row lists which files exist and where the program sits;
// the test builds that tree, points the global AppFolder at it and triggers the command.
// UrlDialogs stands between the window and the desktop: it records the address asked for and
// reports success, so no browser starts. The other outcome, a message box, is caught by
// RecordingInteraction. A second test puts the same kinds of layout straight to
// IsInstalledProgram, without a window.
struct UrlDialogs final : voluminar::ui::DialogRunner {
  QList<QUrl> opened;
  QString OpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QStringList OpenFileNames(QWidget*, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, QString*) override { return {}; }
  QString ExistingDirectory(QWidget*, const QString&) override { return {}; }
  int Exec(QDialog& dialog) override {
    dialog.reject();
    return dialog.result();
  }
  bool OpenUrl(const QUrl& url) override {
    opened << url;
    return true;
  }
};

// Makes the missing parent folders too, so a row can name a deep path. A failed QVERIFY here
// records the failure but leaves only this helper, not the test that called it.
void Touch(const QString& path) {
  QVERIFY(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("<html></html>");
}

// Searches the whole object tree by key rather than by member, so the test holds for whichever
// action really answers F1. Gives null when none does, and the caller must check that before using
// it.
QAction* HelpAction(TfrmMain& window) {
  for (QAction* action : window.findChildren<QAction*>())
    if (action->shortcut() == QKeySequence(Qt::Key_F1)) return action;
  return nullptr;
}

class HelpTest : public QObject {
  Q_OBJECT

 private slots:
  // Files (relative to a fresh folder) that exist, the program's folder among them, and the
  // manual page expected to open; empty: none, and the box says so.
  void opensTheManual_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("installed under a prefix")
        << QStringList{"usr/share/voluminar/help/index.html"} << "usr/bin/" << "usr/share/voluminar/help/index.html";
    // Both manuals exist here, so the row settles the order: the linked one beside the program
    // wins over the installed one.
    QTest::newRow("build tree: the manual linked beside the program")
        << QStringList{"build/src/ui/manual/index.html", "usr/share/voluminar/help/index.html"} << "build/src/ui/"
        << "build/src/ui/manual/index.html";
    QTest::newRow("a single page beside the program comes first")
        << QStringList{"opt/Voluminar.html", "opt/manual/index.html"} << "opt/" << "opt/Voluminar.html";
    // Touch makes bin/Voluminar.html as a folder, because the row's file lies inside it. A lookup
    // that asked only whether the path exists would stop there instead of going on to ../share.
    QTest::newRow("a folder named like the page is no manual")
        << QStringList{"bin/Voluminar.html/index.html", "share/voluminar/help/index.html"} << "bin/"
        << "share/voluminar/help/index.html";
    // A page does exist, but under share/doc, which is not a place the lookup may accept.
    QTest::newRow("none") << QStringList{"usr/share/doc/voluminar/index.html"} << "usr/bin/" << QString();
  }

  void opensTheManual() {
    QFETCH(QStringList, files);
    QFETCH(QString, programFolder);
    QFETCH(QString, expected);
    QTemporaryDir root;
    for (const QString& file : files) Touch(root.filePath(file));
    // In some rows no file lies in the program's folder, such as usr/bin/, so Touch has not made
    // it.
    QDir().mkpath(root.filePath(programFolder));

    // The window gets plain pointers to these objects. They are declared before it and so are
    // destroyed after it.
    RecordingInteraction interaction;
    UrlDialogs dialogs;
    MainWindowOptions options;
    options.interaction = &interaction;
    options.settingsFile = root.filePath("Voluminar.ini");
    options.dialogs = &dialogs;
    auto window = std::make_unique<TfrmMain>(options);
    // Set before the trigger, since the manual is looked up from this folder when the command
    // runs.
    voluminar::ui::AppFolder = root.filePath(programFolder);

    QAction* help = HelpAction(*window);
    QVERIFY2(help, "no action answers F1");
    QCOMPARE(help->text(), QString("Content"));
    bool inHelpMenu = false;
    for (QMenu* menu : window->findChildren<QMenu*>())
      inHelpMenu |= menu->title() == "Help" && menu->actions().contains(help);
    QVERIFY2(inHelpMenu, "the F1 action is not in the Help menu");
    help->trigger();

    if (expected.isEmpty()) {
      // Nothing may reach the desktop in this case, and the one box must name the folder that was
      // searched, with its closing slash.
      QVERIFY(dialogs.opened.isEmpty());
      QCOMPARE(interaction.boxes.size(), std::size_t{1});
      QCOMPARE(QString::fromStdString(interaction.boxes[0].text),
               "The help file Voluminar.html was not found in " + root.filePath(programFolder) + ".");
    } else {
      // Comparing whole lists also proves that the manual was opened exactly once.
      QCOMPARE(dialogs.opened, QList<QUrl>{QUrl::fromLocalFile(root.filePath(expected))});
      QVERIFY(interaction.boxes.empty());
    }
  }

  // An installed program keeps its settings in the configuration folder even where it could
  // write beside itself; a build tree or an unpacked copy keeps them beside the program.
  void tellsAnInstalledProgram_data() {
    QTest::addColumn<QString>("manual");
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("installed");
    QTest::newRow("installed under a prefix") << "usr/share/voluminar/help/index.html" << "usr/bin/" << true;
    QTest::newRow("build tree") << "build/src/ui/manual/index.html" << "build/src/ui/" << false;
    QTest::newRow("unpacked copy") << "opt/Voluminar.html" << "opt/" << false;
  }

  void tellsAnInstalledProgram() {
    QFETCH(QString, manual);
    QFETCH(QString, programFolder);
    QFETCH(bool, installed);
    QTemporaryDir root;
    Touch(root.filePath(manual));
    QDir().mkpath(root.filePath(programFolder));
    // With usr/bin/ the manual is found at ../share/voluminar/help, which marks an installed
    // program; a manual beside the program, as in opt/, does not.
    QCOMPARE(voluminar::ui::IsInstalledProgram(root.filePath(programFolder)), installed);
  }
};

}  // namespace

int RunHelpTests(int argc, char** argv) {
  HelpTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "help_test.moc"
