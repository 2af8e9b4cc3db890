// The data view driven through the window's commands: adding, naming, deleting, sorting,
// saving and opening images, extracting, and the Properties dialog.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>
#include <functional>
#include <memory>

#include "core/model/cindervale.h"
#include "ui/app_globals.h"
#include "ui/data_view_fixture.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/node_item.h"
#include "ui/prop_dialog.h"
#include "ui/recording_interaction.h"
#include "ui/seldir_dialog.h"
#include "ui/status_bar_ex.h"
#include "ui/ui_tests.h"

using voluminar::Answer;
using voluminar::TDirRec;
using voluminar::ui::DialogRunner;
using voluminar::ui::MainWindowOptions;
using voluminar::ui::NodeOf;
using voluminar::ui::Project;
using voluminar::ui::TfrmMain;
using voluminar::ui::TfrmProp;
using voluminar::ui::TfrmSelDir;
using voluminar::ui::test::RecordingInteraction;

namespace {

using namespace voluminar::ui::test;

// findExecutable searches the PATH and gives an empty string when there is no such program.
bool HaveXorriso() { return !QStandardPaths::findExecutable("xorriso").isEmpty(); }

// The tests trigger the window's actions and then compare three things that must agree: the list,
// the folder tree and the global Project. All but the extract dialog's test start from a Fixture
// of their own, so files, scripted answers and recorded boxes do not carry over from one to the
// next.
class DataViewTest : public QObject {
  Q_OBJECT

 private slots:
  void newProjectShowsAnEmptyRoot() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    window.acNewIso->trigger();
    // The leading blank belongs to the text, here and in the status panels.
    QCOMPARE(window.Edit1->text(), QString(" Untitled"));
    QCOMPARE(window.StatusBar1->PanelText(1), QString(" Total: 0M"));
    QCOMPARE(window.StatusBar1->PanelText(3), QString(" Max: 650.4M"));
    QCOMPARE(window.progressbar1->value(), 0);
    QCOMPARE(window.Panel3->text(), QString("Data CD/DVD"));
    QCOMPARE(window.edPub->text(), QString("Your Company"));
    QCOMPARE(window.TreeView1->topLevelItemCount(), 1);
    QCOMPARE(window.TreeView1->topLevelItem(0)->text(0), QString("Root"));
    QCOMPARE(window.FCurrentNode, window.TreeView1->topLevelItem(0));
    QCOMPARE(window.ListView1->topLevelItemCount(), 0);
  }

  void addsFilesAndFoldersWithTheirTotals() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("in/a.txt"), 10);
    WriteFile(fixture.Path("in/b.bin"), 3000);
    // This is 716800 bytes, enough to make the total show in a panel that has one decimal place.
    WriteFile(fixture.Path("in/Sub/c.txt"), 700 * 1024);
    QDir().mkpath(fixture.Path("in/Sub/Deeper"));

    fixture.AddFiles({fixture.Path("in/a.txt"), fixture.Path("in/b.bin")});
    fixture.AddDirectory(fixture.Path("in/Sub"));
    // "Sub" was added last and still comes first, as folders stand ahead of files.
    QCOMPARE(Captions(*window.ListView1), QStringList({"Sub", "a.txt", "b.bin"}));
    QCOMPARE(ItemNamed(*window.ListView1, "b.bin")->text(1), QString("3000"));
    QCOMPARE(ItemNamed(*window.ListView1, "Sub")->text(3), window.FFolderTypeName);
    const QTreeWidgetItem& root = *window.TreeView1->topLevelItem(0);
    // The tree lists folders only: "c.txt" inside "Sub" gets no item there, while "Deeper" does,
    // though it is empty.
    QCOMPARE(TreeCaptions(root), QStringList({"Sub"}));
    QCOMPARE(TreeCaptions(*root.child(0)), QStringList({"Deeper"}));
    // The files inside the added folder count too: 10 + 3000 + 716800 = 719810 bytes. That rounds
    // to 0.7M whether a megabyte is taken as 1000000 or 1048576 bytes.
    QCOMPARE(Project->FTotalSize, 10 + 3000 + 700 * 1024);
    QCOMPARE(window.StatusBar1->PanelText(1), QString(" Total: 0.7M"));
    QVERIFY(window.Modified());
    QVERIFY(fixture.Errors().isEmpty());

    // A time from the disk is shown as a date and a time of day.
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d( \\d\\d:\\d\\d:\\d\\d)?$")
                 .match(ItemNamed(*window.ListView1, "a.txt")->text(2))
                 .hasMatch(),
             qPrintable(ItemNamed(*window.ListView1, "a.txt")->text(2)));

    // Into the folder and back up.
    Select(*window.ListView1, {"Sub"});
    // The signal is emitted directly in place of a mouse double click, so the test does not depend
    // on where the row is drawn.
    emit window.ListView1->itemDoubleClicked(ItemNamed(*window.ListView1, "Sub"), 0);
    QCOMPARE(Captions(*window.ListView1), QStringList({"Deeper", "c.txt"}));
    QCOMPARE(window.FCurrentNode, root.child(0));
    window.ToolButton16->click();
    QCOMPARE(window.FCurrentNode, &root);
    window.ToolButton16->click();  // at Root nothing happens
    QCOMPARE(Captions(*window.ListView1), QStringList({"Sub", "a.txt", "b.bin"}));
  }

  void addingANameTheListHasIsRefusedAndTheOthersGoOn() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("one/a.txt"), 1);
    // The name differs from "a.txt" in letter case only, which is enough for a clash.
    WriteFile(fixture.Path("two/A.TXT"), 2);
    WriteFile(fixture.Path("two/more.txt"), 3);
    // This is a folder with a file's name: files and folders of one directory share their names,
    // so it clashes as well.
    QDir().mkpath(fixture.Path("three/a.txt"));
    fixture.AddFiles({fixture.Path("one/a.txt")});
    fixture.AddFiles({fixture.Path("two/A.TXT"), fixture.Path("two/more.txt")});
    fixture.AddDirectory(fixture.Path("three/a.txt"));
    // Each refusal gives one box, with the name spelled as the newcomer has it. "more.txt" came
    // after the refused file in the same batch and is still added.
    QCOMPARE(fixture.Errors(), QStringList({"File Name 'A.TXT' already exists.", "File Name 'a.txt' already exists."}));
    QCOMPARE(Captions(*window.ListView1), QStringList({"a.txt", "more.txt"}));
    // Only the accepted files count: 1 + 3 = 4, without the 2 bytes of the refused "A.TXT".
    QCOMPARE(Project->FTotalSize, 4);
    // The root of the file system is no folder to add, and it is refused without a word.
    fixture.AddDirectory("/");
    QCOMPARE(fixture.Errors().size(), 2);
    QCOMPARE(Captions(*window.ListView1), QStringList({"a.txt", "more.txt"}));
  }

  void newFolderTakesTheFirstFreeNumberAndOpensItsEditor() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QDir().mkpath(fixture.Path("NewFolder1"));
    // The lower case spelling shows that the search for a free number ignores case: 1 and 2 are
    // both taken, so the new folder gets 3.
    QDir().mkpath(fixture.Path("newfolder2"));
    fixture.AddDirectory(fixture.Path("NewFolder1"));
    fixture.AddDirectory(fixture.Path("newfolder2"));
    window.acNewFolder->trigger();
    QCOMPARE(Captions(*window.ListView1).front(), QString("NewFolder3"));
    QVERIFY(Editor(*window.ListView1));
    QCOMPARE(window.ListView1->currentItem()->text(0), QString("NewFolder3"));
    // The new folder is put before the existing ones, in the tree as in the list, and is not
    // sorted in by name.
    QCOMPARE(TreeCaptions(*window.TreeView1->topLevelItem(0)), QStringList({"NewFolder3", "NewFolder1", "newfolder2"}));

    // The new name goes to the node and to the tree.
    TypeIntoEditor(*window.ListView1, "Photos");
    QCOMPARE(Captions(*window.ListView1).front(), QString("Photos"));
    QCOMPARE(TreeCaptions(*window.TreeView1->topLevelItem(0)).front(), QString("Photos"));
    // The new folder is Root's first child, so this reads the node behind the renamed row. Its ISO
    // name is derived anew in capitals.
    QCOMPARE(Project->Root()->FirstChild->IsoName, std::string("PHOTOS"));
  }

  void renameGivesBothNamesAndAClashKeepsTheOldOne() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("readme.txt"), 5);
    WriteFile(fixture.Path("other.txt"), 6);
    fixture.AddFiles({fixture.Path("readme.txt"), fixture.Path("other.txt")});

    Select(*window.ListView1, {"readme.txt"});
    // The row is made current as well as selected; the later rename in this test relies on it
    // still being current.
    window.ListView1->setCurrentItem(ItemNamed(*window.ListView1, "readme.txt"));
    window.acRename->trigger();
    TypeIntoEditor(*window.ListView1, "Notes.txt");
    // This pointer is read again after the refused rename, to see that the node itself kept its
    // old name and not only the row.
    const TDirRec* renamed = NodeOf(ItemNamed(*window.ListView1, "Notes.txt"));
    QVERIFY(renamed);
    // Only the nine characters of "NOTES.TXT" are compared; whatever the ISO name has after them
    // is left open.
    QCOMPARE(renamed->IsoName.substr(0, 9), std::string("NOTES.TXT"));
    // Joliet names hold two bytes a character, high byte first, so 9 characters make 18 bytes. The
    // length must be given, because the text starts with a zero byte and would otherwise end
    // there.
    QCOMPARE(renamed->JolietName, std::string("\0N\0o\0t\0e\0s\0.\0t\0x\0t", 18));

    // The other item's name in other letter case: refused, told, and the editor opens again.
    Select(*window.ListView1, {"Notes.txt"});
    window.acRename->trigger();
    TypeIntoEditor(*window.ListView1, "OTHER.txt");
    // The editor commits through a queued call, so the refusal may arrive only after further turns
    // of the event loop.
    QTRY_COMPARE(fixture.Errors(), QStringList({"File Name 'OTHER.txt' already exists."}));
    QCOMPARE(Captions(*window.ListView1), QStringList({"Notes.txt", "other.txt"}));
    QCOMPARE(renamed->JolietName, std::string("\0N\0o\0t\0e\0s\0.\0t\0x\0t", 18));
    // The editor must be open before the next name is typed: that step does not trigger Rename
    // again but uses this reopened editor.
    QTRY_VERIFY(Editor(*window.ListView1));
    QCOMPARE(window.ListView1->currentItem()->text(0), QString("Notes.txt"));

    // A separator would make the name a path.
    TypeIntoEditor(*window.ListView1, "a/b");
    // Only the number of boxes is checked, not the wording: this refusal is the second one of the
    // test.
    QTRY_COMPARE(fixture.Errors().size(), 2);
    QCOMPARE(Captions(*window.ListView1), QStringList({"Notes.txt", "other.txt"}));
  }

  void deleteTakesTheSelectionOutOfListTreeAndTotals() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("keep.txt"), 100);
    WriteFile(fixture.Path("gone.txt"), 200);
    WriteFile(fixture.Path("Dir/inside.txt"), 400);
    fixture.AddFiles({fixture.Path("keep.txt"), fixture.Path("gone.txt")});
    fixture.AddDirectory(fixture.Path("Dir"));
    // The file inside "Dir" is counted: 100 + 200 + 400 = 700.
    QCOMPARE(Project->FTotalSize, 700);
    // A folder and a file go in one command. Afterwards 700 - 200 - 400 leaves 100, so the folder
    // takes the size of its contents along.
    Select(*window.ListView1, {"Dir", "gone.txt"});
    window.acDelete->trigger();
    QCOMPARE(Captions(*window.ListView1), QStringList({"keep.txt"}));
    QCOMPARE(window.TreeView1->topLevelItem(0)->childCount(), 0);
    QCOMPARE(Project->FTotalSize, 100);
    // Deleting asks nothing, so no box may have been recorded.
    QVERIFY(fixture.interaction.boxes.empty());
  }

  void headerSortsByColumnAndFlipsOnTheSameColumn() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("small.txt"), 10);
    WriteFile(fixture.Path("Big.dat"), 3000);
    WriteFile(fixture.Path("mid.txt"), 500);
    QDir().mkpath(fixture.Path("Folder"));
    fixture.AddFiles({fixture.Path("small.txt"), fixture.Path("Big.dat"), fixture.Path("mid.txt")});
    fixture.AddDirectory(fixture.Path("Folder"));
    QHeaderView& header = *window.ListView1->header();
    // The rows build on each other, as the window keeps column and direction between clicks; they
    // cannot be reordered on their own. Ascending, "Folder" precedes "Big.dat" although B comes
    // before F, so being a folder outranks the name. Descending turns the whole order round and
    // puts the folder last.
    const struct {
      int column;
      QStringList expected;
    } clicks[] = {
        {1, {"Folder", "small.txt", "mid.txt", "Big.dat"}},  // another column keeps ascending
        {1, {"Big.dat", "mid.txt", "small.txt", "Folder"}},  // the same column flips
        {0, {"small.txt", "mid.txt", "Big.dat", "Folder"}},  // names, still descending
        {0, {"Folder", "Big.dat", "mid.txt", "small.txt"}},
    };
    for (const auto& click : clicks) {
      // Emitting the header's signal stands for a click on that column.
      emit header.sectionClicked(click.column);
      QCOMPARE(Captions(*window.ListView1), click.expected);
    }
  }

  void contextMenuFollowsTheSelection() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("f.txt"), 1);
    QDir().mkpath(fixture.Path("D"));
    fixture.AddFiles({fixture.Path("f.txt")});
    fixture.AddDirectory(fixture.Path("D"));
    // The handler that prepares the menu is called without opening the menu, which would wait for
    // the user. The flags are, in order, Rename, Delete, View, Open, Extract and New Folder.
    const auto states = [&] {
      window.PopupMenu1Popup();
      return QList<bool>{window.miRename->isEnabled(), window.miDelete->isEnabled(), window.miView->isEnabled(),
                         window.miOpen->isEnabled(), window.miExtract->isEnabled(), window.miNewFolder->isEnabled()};
    };
    // With several items selected, those commands that need a single item are off, while Delete
    // and Extract take them all.
    Select(*window.ListView1, {"f.txt", "D"});
    QCOMPARE(states(), QList<bool>({false, true, false, false, true, true}));
    Select(*window.ListView1, {"f.txt"});
    QCOMPARE(states(), QList<bool>({true, true, true, true, true, true}));
    // A single folder can be renamed, but View and Open are for files.
    Select(*window.ListView1, {"D"});
    QCOMPARE(states(), QList<bool>({true, true, false, false, true, true}));
    // An empty list of captions only clears the selection; New Folder is then the one command left
    // on.
    Select(*window.ListView1, {});
    QCOMPARE(states(), QList<bool>({false, false, false, false, false, true}));
  }

  // For a cue sheet the chosen file and the one with the data differ: "out.cue" is picked and the
  // bytes go to "out.bin" beside it.
  void saveAsWritesTheImageAndTheProjectIsTheFileOpenedAgain_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("dataFile");
    QTest::newRow("iso") << "out.iso" << "out.iso";
    QTest::newRow("cue") << "out.cue" << "out.bin";
  }
  void saveAsWritesTheImageAndTheProjectIsTheFileOpenedAgain() {
    QFETCH(QString, target);
    QFETCH(QString, dataFile);
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("in/readme.txt"), 5000, 'r');
    WriteFile(fixture.Path("in/Docs/long name.text"), 10, 'd');
    fixture.AddFiles({fixture.Path("in/readme.txt")});
    fixture.AddDirectory(fixture.Path("in/Docs"));
    fixture.dialogs.saveFile = fixture.Path(target);
    window.acSaveAs->trigger();
    QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
    // The size is checked on the data file, which for "out.cue" is "out.bin".
    QVERIFY(QFileInfo(fixture.Path(dataFile)).size() > 0);
    QCOMPARE(window.Edit1->text(), " " + fixture.Path(target));
    // After Save As the project belongs to the new file, so a later Save knows its target.
    QCOMPARE(QString::fromStdString(Project->FImageFile), fixture.Path(target));
    QVERIFY(!window.Modified());
    QCOMPARE(Captions(*window.ListView1), QStringList({"Docs", "readme.txt"}));
    QVERIFY(NodeOf(ItemNamed(*window.ListView1, "readme.txt"))->SourcePath.empty());  // from the image now
    QCOMPARE(TreeCaptions(*window.TreeView1->topLevelItem(0)), QStringList({"Docs"}));

    // Save writes to the same file without asking.
    fixture.dialogs.saveFile.clear();
    // Two days back is far more than the coarseness of any file time, so a rewrite cannot be
    // missed. The check below compares with the middle, one day later.
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-2);
    {
      // The inner block closes the file again before Save writes to it.
      QFile written(fixture.Path(target));
      QVERIFY(written.open(QIODevice::ReadWrite));
      QVERIFY(written.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    window.acSave->trigger();
    QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
    QVERIFY(QFileInfo(fixture.Path(target)).lastModified() > longAgo.addDays(1));
    // This second save takes its contents from the very image it replaces, and the list must still
    // be complete afterwards.
    QCOMPARE(Captions(*window.ListView1), QStringList({"Docs", "readme.txt"}));
  }

  // Save As onto one of the project's own source files: the file is read whole before the
  // new image replaces it (it used to be truncated first, and the save failed with it gone).
  void saveAsOntoOneOfItsSourceFilesKeepsThatFilesBytes() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("in/inner.iso"), 5000, 'i');
    WriteFile(fixture.Path("in/other.txt"), 300, 'o');
    fixture.AddFiles({fixture.Path("in/inner.iso"), fixture.Path("in/other.txt")});
    // The target is also the source of the project's first file, so its old bytes are needed while
    // the new image is being made.
    fixture.dialogs.saveFile = fixture.Path("in/inner.iso");
    window.acSaveAs->trigger();
    QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
    QCOMPARE(QString::fromStdString(Project->FImageFile), fixture.Path("in/inner.iso"));
    QCOMPARE(Captions(*window.ListView1), QStringList({"inner.iso", "other.txt"}));
    const TDirRec* inner = NodeOf(ItemNamed(*window.ListView1, "inner.iso"));
    QVERIFY(inner && inner->SourcePath.empty());  // read from the image now
    const QByteArray image = ReadAll(fixture.Path("in/inner.iso"));
    // The extent is the number of the file's first 2048-byte sector: an extent of 30, say, means
    // byte 61440. Widening it before the multiplication keeps the product from overflowing a
    // narrower type. The 5000 bytes reach into a third sector, as two hold 4096.
    QCOMPARE(image.mid(qsizetype{inner->IsoEntry.Extent()} * 2048, 5000), QByteArray(5000, 'i'));
    // The folder holds the same two names as before; hidden files are listed too, so a leftover
    // working file would show up.
    QCOMPARE(QDir(fixture.Path("in")).entryList(QDir::Files | QDir::Hidden), QStringList({"inner.iso", "other.txt"}));
  }

  void openShowsAnImageOfAnotherToolAndExtractAsksBeforeReplacing() {
    if (!HaveXorriso()) QSKIP("xorriso is not installed");
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("src/keep.txt"), 3, 'n');
    // 204801 is 100 × 2048 + 1, so the last sector holds a single byte and the extracted file has
    // to be cut there, not at the sector's end.
    WriteFile(fixture.Path("src/new.txt"), 204801, 'w');
    WriteFile(fixture.Path("src/Dir/inner.txt"), 7, 'i');
    const QString image = fixture.Path("made.iso");
    QProcess xorriso;
    // xorriso takes mkisofs options in this mode; -J adds the Joliet names and -V sets the volume
    // name that the window must show.
    xorriso.start("xorriso", {"-as", "mkisofs", "-J", "-V", "MADE_BY_XORRISO", "-publisher", "Someone",
                              "-o", image, fixture.Path("src")});
    // The wait also fails when the program did not start or takes longer than 60 seconds; only
    // then is its exit code worth reading.
    QVERIFY(xorriso.waitForFinished(60000));
    QCOMPARE(xorriso.exitCode(), 0);

    fixture.dialogs.openFile = image;
    window.acOpen->trigger();
    QCOMPARE(window.Edit1->text(), " " + image);
    QCOMPARE(window.edVL->text().trimmed(), QString("MADE_BY_XORRISO"));  // xorriso pads with blanks
    QCOMPARE(window.edPub->text().trimmed(), QString("SOMEONE"));
    QCOMPARE(window.Panel3->text(), QString("Data CD/DVD"));
    QCOMPARE(Captions(*window.ListView1), QStringList({"Dir", "keep.txt", "new.txt"}));

    // keep.txt is there already and the answer is No; the others are written.
    const QString out = fixture.Path("out");
    // The file in the way has other bytes ("oo") than the one in the image ("nnn"), so its
    // contents tell whether it was replaced.
    WriteFile(out + "/keep.txt", 2, 'o');
    Select(*window.ListView1, {"Dir", "keep.txt", "new.txt"});
    fixture.interaction.yesNo = Answer::No;
    // This runs inside the Extract command, when the window hands its dialog to the runner. The
    // click on Button2 closes the dialog, and the runner passes its result back to the window. The
    // script stays in place for the next extraction.
    fixture.dialogs.exec = [&](QDialog& dialog) {
      // A cast to a reference throws if some other dialog is shown, so a wrong dialog cannot go
      // unnoticed.
      auto& selDir = dynamic_cast<TfrmSelDir&>(dialog);
      QVERIFY(selDir.RadioButton2->isChecked());  // "Prompt"
      selDir.Edit1->setText(out);
      selDir.Button2->click();
    };
    window.acExtract->trigger();
    QCOMPARE(ReadAll(out + "/keep.txt"), QByteArray("oo"));
    QCOMPARE(ReadAll(out + "/new.txt"), QByteArray(204801, 'w'));
    QCOMPARE(ReadAll(out + "/Dir/inner.txt"), QByteArray("iiiiiii"));
    // Three items were extracted, but only "keep.txt" was in the way, so there is one question.
    QCOMPARE(fixture.interaction.boxes.size(), 1u);
    QCOMPARE(QString::fromStdString(fixture.interaction.boxes[0].text),
             out + "/keep.txt already exists, overwrite it?\r\rClick 'Yes' to overwrite, 'No' to skip.");

    // "No to All" holds for every item of the selection, folders included: one question.
    WriteFile(out + "/new.txt", 1, 'o');
    Select(*window.ListView1, {"Dir", "keep.txt", "new.txt"});
    // By now "keep.txt", "new.txt" and "Dir/inner.txt" all exist in the target. Asked one by one
    // they would bring the boxes from 1 to 4; the answer for all stops at 2.
    fixture.interaction.yesNoAll = Answer::NoToAll;
    window.acExtract->trigger();
    QCOMPARE(fixture.interaction.boxes.size(), 2u);
    QCOMPARE(ReadAll(out + "/new.txt"), QByteArray("o"));
    QCOMPARE(ReadAll(out + "/keep.txt"), QByteArray("oo"));

    // "Overwrite" replaces without asking.
    fixture.dialogs.exec = [&](QDialog& dialog) {
      auto& selDir = dynamic_cast<TfrmSelDir&>(dialog);
      selDir.Edit1->setText(out);
      selDir.RadioButton1->setChecked(true);
      selDir.Button2->click();
    };
    Select(*window.ListView1, {"keep.txt"});
    window.acExtract->trigger();
    QCOMPARE(ReadAll(out + "/keep.txt"), QByteArray("nnn"));
    QCOMPARE(fixture.interaction.boxes.size(), 2u);

    // Open hands the copied file to the desktop.
    window.acOpenFile->trigger();
    QCOMPARE(fixture.dialogs.opened.size(), 1);
    // The copy is read after the command has returned, so it must outlast the command: the
    // desktop's program opens it in its own time.
    QCOMPARE(ReadAll(fixture.dialogs.opened[0].toLocalFile()), QByteArray("nnn"));
  }

  void extractDialogStaysOpenWithoutAFolderAndMakesAMissingOne() {
    RecordingInteraction interaction;
    QTemporaryDir folder;
    // The dialog is built directly, with a chooser that returns a fixed path. The lambda refers to
    // the temporary folder, which is declared earlier and so outlives the dialog.
    TfrmSelDir dialog(interaction, [&](QWidget*, const QString&) { return folder.filePath("picked"); });
    dialog.show();
    // Blanks alone count as no folder, so the click that follows must leave the dialog open.
    dialog.Edit1->setText("   ");
    dialog.Button2->click();
    QVERIFY(dialog.isVisible());
    dialog.Button1->click();
    QCOMPARE(dialog.Edit1->text(), folder.filePath("picked"));
    // This goes from the path in the box to its parent. "picked" was never made on disk, so the
    // step works without the folder being there.
    dialog.SpeedButton1Click();
    QCOMPARE(dialog.Edit1->text(), folder.path());
    // The folder does not exist yet; accepting the dialog creates it.
    dialog.Edit1->setText(folder.filePath("made"));
    dialog.Button2->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(QFileInfo(folder.filePath("made")).isDir());
  }

  void propertiesOkWritesBothDescriptors() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    fixture.dialogs.exec = [](QDialog& dialog) {
      auto& prop = dynamic_cast<TfrmProp&>(dialog);
      QCOMPARE(prop.windowTitle(), QString("Properties"));
      QVERIFY(prop.CheckBox2->isChecked());
      QVERIFY(!prop.CheckBox3->isChecked());
      // The limits equal the widths of the descriptor fields that are read below, 32 bytes for the
      // volume name and 128 for the publisher.
      QCOMPARE(prop.Edit1->maxLength(), 32);
      QCOMPARE(prop.Edit3->maxLength(), 128);
      prop.Edit1->setText("MyDisc");
      prop.Edit2->setText("LINUX");
      prop.Edit3->clear();
      prop.CheckBox2->setChecked(false);
      prop.CheckBox3->setChecked(true);
      prop.RadioGroup2[1]->setChecked(true);
      prop.btnOK->click();
    };
    window.acprop->trigger();
    const auto& pvd = Project->FPvd;
    const auto& svd = Project->FSvd;
    // The field is always 32 bytes: 6 for the name and 26 zero bytes to fill it, not blanks.
    QCOMPARE(Field(pvd, 40, 32), std::string("MyDisc") + std::string(26, '\0'));
    // Two bytes a character make 12 bytes for the same six letters, plus 20 zero bytes. The field
    // is no wider here, so it has room for 16 characters only.
    QCOMPARE(Field(svd, 40, 32), std::string("\0M\0y\0D\0i\0s\0c", 12) + std::string(20, '\0'));
    QCOMPARE(Field(pvd, 8, 32), std::string("LINUX") + std::string(27, '\0'));
    // The engine writes the system identifier as UCS-2 in the Joliet descriptor, as readers expect.
    QCOMPARE(Field(svd, 8, 32), std::string("\0L\0I\0N\0U\0X", 10) + std::string(22, '\0'));
    // A cleared box empties the field in both descriptors, so nothing of the former publisher
    // stays behind.
    QCOMPARE(Field(pvd, 318, 128), std::string(128, '\0'));
    QCOMPARE(Field(svd, 318, 128), std::string(128, '\0'));
    QCOMPARE(int(Project->FFileSystems), 5);
    QCOMPARE(int(Project->FIsoNameLevel), 0);
    QCOMPARE(int(Project->FJolietNameLevel), 1);
    QCOMPARE(window.edVL->text(), QString("MyDisc"));
    QCOMPARE(window.edPub->text(), QString());

    // Cancel leaves the project alone; "Default" gives the designed File System tab.
    fixture.dialogs.exec = [](QDialog& dialog) {
      auto& prop = dynamic_cast<TfrmProp&>(dialog);
      QVERIFY(!prop.CheckBox2->isChecked());
      QVERIFY(prop.RadioGroup2[1]->isChecked());  // the project's Extended names
      // The click changes the dialog's controls only; the project would take them over on OK.
      prop.Button1->click();
      QVERIFY(prop.CheckBox2->isChecked());
      QVERIFY(!prop.CheckBox3->isChecked());
      QVERIFY(prop.RadioGroup2[0]->isChecked());
      prop.Edit1->setText("Other");
      prop.btnCancel->click();
    };
    window.acprop->trigger();
    // The reset boxes and the typed "Other" were dropped with the dialog: the values are those of
    // the first OK.
    QCOMPARE(int(Project->FFileSystems), 5);
    QCOMPARE(window.edVL->text(), QString("MyDisc"));
  }

  void unsavedChangesAreOfferedForSavingFirst() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("f.txt"), 1);
    fixture.AddFiles({fixture.Path("f.txt")});
    QVERIFY(window.Modified());

    fixture.interaction.yesNoCancel = Answer::Cancel;
    window.acNewIso->trigger();
    QCOMPARE(Captions(*window.ListView1), QStringList({"f.txt"}));
    // Closing the window asks the same question, and Cancel makes close() return false with the
    // window still open.
    QVERIFY(!window.close());

    fixture.interaction.yesNoCancel = Answer::Yes;
    // The project has no file yet, so answering Yes leads on to the file chooser, which gives this
    // path.
    fixture.dialogs.saveFile = fixture.Path("kept.iso");
    window.acNewIso->trigger();
    QVERIFY(QFileInfo::exists(fixture.Path("kept.iso")));
    QCOMPARE(window.ListView1->topLevelItemCount(), 0);
    QCOMPARE(window.Edit1->text(), QString(" Untitled"));

    // The new project is unchanged and would not bring up the question, so a file is added to
    // modify it again.
    fixture.AddFiles({fixture.Path("f.txt")});
    fixture.interaction.yesNoCancel = Answer::No;
    const std::size_t asked = fixture.interaction.boxes.size();
    window.acNewIso->trigger();
    QCOMPARE(window.ListView1->topLevelItemCount(), 0);
    // Exactly one question was asked, and No discards the file without saving.
    QCOMPARE(fixture.interaction.boxes.size(), asked + 1);
    QVERIFY(window.close());
  }

  void viewShowsALocalFileItself() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("note.txt"), 4, 'v');
    fixture.AddFiles({fixture.Path("note.txt")});
    Select(*window.ListView1, {"note.txt"});
    window.acView->trigger();
    QPlainTextEdit* shown = nullptr;
    // The viewer is a window of its own that the command does not return, so it is looked for by
    // title among the visible top-level windows. If there is none, the check after the loop ends
    // the test before the pointer is used.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle() == "note.txt") shown = top->findChild<QPlainTextEdit*>();
    QVERIFY(shown);
    QCOMPARE(shown->toPlainText(), QString("vvvv"));
    QVERIFY(shown->isReadOnly());
    // The viewer is closed here, so that no visible window with this title is left when the test
    // ends.
    shown->window()->close();
  }
};

}  // namespace

// The test object lives for this one run; the result is the number of failed tests, 0 when all
// passed or were skipped.
int RunDataViewTests(int argc, char** argv) {
  DataViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "data_view_test.moc"
