// The drive windows on emulated drives: Backup, the boot image from a CD, and the boot image
// from a removable disk (a regular file standing in for a floppy); how they list drives, run
// the operation, report its end, and stop it when closed.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "core/boot/capture_messages.h"
#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "ui/backup_window.h"
#include "ui/boot_image_from_cd_window.h"
#include "ui/boot_image_from_floppy_window.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/recording_interaction.h"
#include "ui/ui_tests.h"

using namespace voluminar;
using namespace voluminar::ui;
using voluminar::ui::test::RecordingInteraction;

namespace {

// The text under which an emulated drive appears in the drive boxes; the comparisons need it
// exactly.
constexpr char kEmulatedDrive[] = "VOLUMINR EMULATED DVD-RW 1.00";

// Answers the save chooser as the test says, with the file type the test picks.
struct ScriptedDialogs final : DialogRunner {
  // An empty name stands for a chooser that was cancelled.
  QString saveFile;
  QString saveType;  // empty: the type shown first
  QStringList execTitles;
  std::function<void(QDialog&)> onExec = [](QDialog&) {};

  QString OpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QStringList OpenFileNames(QWidget*, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, QString* selectedFilter) override {
    // The chooser reports the picked type through this pointer. Leaving it untouched keeps the
    // type the window offered first.
    if (!saveType.isEmpty()) *selectedFilter = saveType;
    return saveFile;
  }
  QString ExistingDirectory(QWidget*, const QString&) override { return {}; }
  // No modal loop is run, so a test cannot hang here. onExec sees the window fully built and still
  // alive; after it the window is rejected, and the caller gets that result.
  int Exec(QDialog& dialog) override {
    execTitles << dialog.windowTitle();
    onExec(dialog);
    dialog.reject();
    return dialog.result();
  }
  bool OpenUrl(const QUrl&) override { return true; }
};

// A file that cannot be opened reads as empty, which differs from an image that has content.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The i / 512 term shifts the pattern by one from sector to sector: sector 0 starts with 0, sector
// 1 with 1. A copy with neighbouring sectors swapped or repeated therefore differs, though the
// starts repeat after 256 sectors.
QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 512) & 0xFF);
  return bytes;
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A folder of the test's own with the discs it makes.
struct Fixture {
  // Tests declare the fixture before the window, so the window is destroyed first. The options it
  // receives point at boxes and dialogs in here.
  QTemporaryDir folder;
  RecordingInteraction boxes;
  ScriptedDialogs dialogs;

  QString At(const QString& name) const { return folder.filePath(name); }

  // genisoimage over a small tree, with `extra` arguments (a boot image) in front of it.
  bool MakeIso(const QString& iso, const QStringList& extra = {}) {
    // The tree folder is shared by the calls, and what a test has put there beforehand goes onto
    // the disc too. That is how a boot image gets in.
    QDir().mkpath(At("tree/docs"));
    if (!WriteAll(At("tree/docs/readme.txt"), Pattern(300000))) return false;
    // Two MiB take 1024 blocks of 2048 bytes, enough for one file to hold both of the bad blocks
    // used further down.
    if (!WriteAll(At("tree/big.bin"), Pattern(2 * 1024 * 1024))) return false;
    QProcess tool;
    // A boot image given in extra is named relative to the tree, not by its full path. -R adds
    // Rock Ridge, which keeps the names in their own case.
    tool.start("genisoimage", QStringList{"-quiet", "-R", "-o", iso} + extra + QStringList{At("tree")});
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
  }

  // An emulated CD-ROM drive holding iso, with blocks that cannot be read.
  std::string Medium(const QString& name, const QString& iso, const std::vector<BlockRange>& unreadable = {}) {
    const std::string path = At(name).toStdString();
    // The type needs its namespace here, because inside this struct the plain name Medium means
    // the method. The bad blocks are set on the object in memory, so it must be written to the
    // file afterwards for the drive to have them.
    voluminar::Medium medium = MakePressedMedium(path, iso.toStdString(), MediumType::CdRom);
    medium.faults.unreadable = unreadable;
    WriteMediumFile(path, medium);
    return path;
  }

  DriveWindowOptions Options(const std::vector<std::string>& media) {
    DriveWindowOptions options;
    options.drives.emulatedMedia = media;
    options.dialogs = &dialogs;
    options.boxes = &boxes;
    // Both roots point into the temporary folder, so the drives of the machine running the tests
    // do not turn up in a list.
    options.sysRoot = At("sys").toStdString();
    options.devRoot = At("dev").toStdString();
    return options;
  }

  QStringList Texts() const {
    QStringList texts;
    // The kind goes in front of the text, as in "W:Please enter a file name.", so that one
    // comparison checks both.
    for (const auto& box : boxes.boxes) texts << QString(box.kind) + ":" + QString::fromStdString(box.text);
    return texts;
  }
};

bool Show(QDialog& window) {
  window.show();
  return QTest::qWaitForWindowExposed(&window);
}

bool FixedSize(const QWidget& window) { return window.minimumSize() == window.maximumSize(); }

QTreeWidgetItem* Root(const TfrmDisk& window) { return window.TreeView1->topLevelItem(0); }

}  // namespace

// Media and options come from Fixture, a window is built on them, and its buttons are clicked as a
// user would. A click on Start or Create returns after the operation has ended, so results are
// checked on the next line; a test that acts during a run has to queue a timer before the click.
class DriveWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void backupCopiesTheDiscIntoAnIdenticalIso() {
    Fixture f;
    QVERIFY(f.MakeIso(f.At("source.iso")));
    TfrmBackup window(f.Options({f.Medium("disc.medium", f.At("source.iso"))}));
    QVERIFY(Show(window));
    QCOMPARE(window.windowTitle(), QString("Backup"));
    QVERIFY(FixedSize(window));
    QCOMPARE(window.ComboBox1->count(), 1);
    QCOMPARE(window.ComboBox1->currentText(), QString(kEmulatedDrive));
    QVERIFY(window.CheckBox1->isChecked());
    QCOMPARE(window.Label3->text(), QString("0 error encountered."));

    window.btnStart->click();  // no file name yet
    QCOMPARE(f.Texts(), QStringList{"W:Please enter a file name."});
    // An empty status shows that the run was not begun.
    QVERIFY(window.lblStatus->text().isEmpty());

    // Messages collect in the fixture, so they are cleared for the next check to see new ones
    // alone.
    f.boxes.boxes.clear();
    window.Edit1->setText(f.At("copy.iso"));
    window.btnStart->click();
    QCOMPARE(f.Texts(), QStringList());
    QVERIFY(ReadAll(f.At("copy.iso")) == ReadAll(f.At("source.iso")));
    QCOMPARE(window.lblStatus->text(), QString("Backup completed."));
    QCOMPARE(window.Label3->text(), QString("0 error encountered."));
    QVERIFY(window.btnStart->isEnabled());
    QCOMPARE(window.ProgressBar1->value(), 0);
  }

  // Drives that cannot be reached: the facade says why once, the list stays empty and Start
  // does nothing.
  void backupWithoutUsableDrivesListsNone() {
    Fixture f;
    DriveWindowOptions options = f.Options({f.At("missing.medium").toStdString()});
    TfrmBackup window(options);
    // The error comes while the window is being built, before it is shown. The count is still 1
    // after the click on Start, which adds no message of its own.
    QCOMPARE(f.boxes.boxes.size(), 1u);
    QCOMPARE(f.boxes.boxes.front().kind, 'E');
    QCOMPARE(window.ComboBox1->count(), 0);
    window.Edit1->setText(f.At("copy.iso"));
    window.btnStart->click();
    QCOMPARE(f.boxes.boxes.size(), 1u);
    QVERIFY(!QFileInfo::exists(f.At("copy.iso")));
    QVERIFY(window.lblStatus->text().isEmpty());
  }

  // Browse puts the chosen name in the box, with the extension of the chosen type when it has
  // none of the image's own.
  void backupBrowseGivesTheNameAnImageExtension_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("isoType");
    QTest::addColumn<QString>("name");
    QTest::newRow(".iso") << "/x/disc.iso" << true << "/x/disc.iso";
    // The ending counts without regard to case and wins over the chosen type: this name keeps .ISO
    // although the cue/bin type is picked.
    QTest::newRow(".ISO") << "/x/disc.ISO" << false << "/x/disc.ISO";
    QTest::newRow(".cue with the ISO type") << "/x/disc.cue" << true << "/x/disc.cue";
    QTest::newRow(".bin") << "/x/disc.bin" << false << "/x/disc.bin";
    QTest::newRow("no extension, ISO type") << "/x/disc" << true << "/x/disc.iso";
    QTest::newRow("no extension, cue/bin type") << "/x/disc" << false << "/x/disc.cue";
    // An ending that is not one of the image's own is kept and the new one is added behind it, not
    // put in its place.
    QTest::newRow("another extension") << "/x/disc.img" << true << "/x/disc.img.iso";
    // The name after the last slash decides, so a dot in the folder's name does not count as an
    // ending.
    QTest::newRow("an extension only in the folder") << "/x.iso/disc" << false << "/x.iso/disc.cue";
  }
  void backupBrowseGivesTheNameAnImageExtension() {
    QFETCH(QString, chosen);
    QFETCH(bool, isoType);
    QFETCH(QString, name);
    // The rule is checked directly first and then through the window, which has to work out the
    // type from the filter text the chooser returns.
    QCOMPARE(BackupTargetName(chosen, isoType), name);

    Fixture f;
    TfrmBackup window(f.Options({}));
    f.dialogs.saveFile = chosen;
    f.dialogs.saveType = isoType ? kBackupIsoFilter : "Cue/bin files(*.cue *.bin)";
    window.btnBrowseClick();
    QCOMPARE(window.Edit1->text(), name);
    f.dialogs.saveFile.clear();  // cancelled: the name stays
    window.btnBrowseClick();
    QCOMPARE(window.Edit1->text(), name);
  }

  // Ignored errors are counted on the label, which ends with the filled blocks; a warning names
  // the files they lie in. The label stays through a run that counts none, until a run's first
  // error. Without Ignore errors the first bad block stops the backup.
  void backupCountsIgnoredErrors() {
    Fixture f;
    QVERIFY(f.MakeIso(f.At("source.iso")));
    // A range gives its first and last block, both included, so {60, 60} is one block. The second
    // drive holds the same disc without faults.
    TfrmBackup window(f.Options({f.Medium("bad.medium", f.At("source.iso"), {{60, 60}, {300, 300}}),
                                 f.Medium("good.medium", f.At("source.iso"))}));
    QVERIFY(Show(window));
    QCOMPARE(window.ComboBox1->count(), 2);
    window.Edit1->setText(f.At("bad.iso"));
    window.btnStart->click();
    QCOMPARE(f.Texts(), QStringList{"W:Unreadable blocks were filled: LBA 60 (/big.bin); LBA 300 (/big.bin)."});
    // The count takes the plural from 2 on; 0 and 1 are both written with "error".
    QCOMPARE(window.Label3->text(), QString("2 errors encountered. Filled: LBA 60, 300."));
    QCOMPARE(window.lblStatus->text(), QString("Backup completed."));
    // A filled block keeps its place, so the image is as long as the disc and later data does not
    // move.
    QCOMPARE(QFileInfo(f.At("bad.iso")).size(), QFileInfo(f.At("source.iso")).size());

    window.ComboBox1->setCurrentIndex(1);
    window.Edit1->setText(f.At("good.iso"));
    window.btnStart->click();
    QVERIFY(ReadAll(f.At("good.iso")) == ReadAll(f.At("source.iso")));
    QCOMPARE(window.Label3->text(), QString("2 errors encountered. Filled: LBA 60, 300."));

    window.ComboBox1->setCurrentIndex(0);
    window.CheckBox1->setChecked(false);
    window.Edit1->setText(f.At("stopped.iso"));
    f.boxes.boxes.clear();
    window.btnStart->click();
    // The run ends at block 60 and does not reach the one at 300, so the label counts one error
    // where the first run counted two.
    QCOMPARE(f.Texts(), QStringList{"E:Read media error. LBA = 60"});
    QVERIFY(!QFileInfo::exists(f.At("stopped.iso")));
    QCOMPARE(window.Label3->text(), QString("1 error encountered."));
    QCOMPARE(window.lblStatus->text(), QString("No image was written."));
  }

  // Closing the window while the backup runs stops the backup, which leaves no file; the
  // window closes once the backup has unwound. Start stays off meanwhile.
  void closingDuringABackupStopsIt() {
    Fixture f;
    QVERIFY(f.MakeIso(f.At("source.iso")));
    TfrmBackup window(f.Options({f.Medium("disc.medium", f.At("source.iso"))}));
    QVERIFY(Show(window));
    window.Edit1->setText(f.At("copy.iso"));
    bool startOffDuringRun = false;
    bool openDuringRun = false;
    // The click on Start does not return until the run is over. The timer fires when the run lets
    // events through, which is the one chance for this test to act in the middle of it.
    QTimer::singleShot(0, &window, [&] {
      startOffDuringRun = !window.btnStart->isEnabled() && window.Running();
      // The handler is called directly because click() does nothing on a disabled button. The
      // handler itself has to turn a second run away.
      window.btnStartClick();  // a second run does not start
      window.btnClose->click();
      // Close during a run asks it to stop and leaves the window open, since the running operation
      // still uses it.
      openDuringRun = window.isVisible();
    });
    window.btnStart->click();
    QVERIFY(startOffDuringRun);
    QVERIFY(openDuringRun);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QVERIFY(!QFileInfo::exists(f.At("copy.iso")));
    // Stopping by closing is the user's wish, so it brings no message.
    QCOMPARE(f.Texts(), QStringList());
  }

  void bootImageFromCdCopiesTheEmulatedFloppy() {
    Fixture f;
    // The size of a 1.44 MB floppy: 80 tracks, 2 sides, 18 sectors of 512 bytes. Floppy emulation
    // needs an image of a standard size.
    const QByteArray floppy = Pattern(1474560);
    QDir().mkpath(f.At("tree"));
    // The image must be in the tree before the disc is made from it.
    QVERIFY(WriteAll(f.At("tree/floppy.img"), floppy));
    QVERIFY(f.MakeIso(f.At("boot.iso"), {"-b", "floppy.img", "-c", "boot.cat"}));
    QVERIFY(f.MakeIso(f.At("plain.iso")));  // the same tree, not bootable
    TfrmBootImgFromCD window(
        f.Options({f.Medium("boot.medium", f.At("boot.iso")), f.Medium("plain.medium", f.At("plain.iso"))}));
    QVERIFY(Show(window));
    QCOMPARE(window.windowTitle(), QString("Create boot image from CDROM"));
    QVERIFY(FixedSize(window));
    QCOMPARE(window.ComboBox1->count(), 2);
    QCOMPARE(window.ComboBox1->currentIndex(), 0);

    f.dialogs.saveFile = f.At("boot.btf");
    window.btnBrowseClick();
    QCOMPARE(window.Edit1->text(), f.At("boot.btf"));
    window.btnStart->click();
    QCOMPARE(f.Texts(), QStringList());
    // Exactly the floppy's bytes are expected, without padding or other parts of the disc.
    QVERIFY(ReadAll(f.At("boot.btf")) == floppy);
    QCOMPARE(window.lblStatus->text(), QString("Boot image created."));
    QVERIFY(window.btnStart->isEnabled());

    window.ComboBox1->setCurrentIndex(1);
    window.Edit1->setText(f.At("plain.btf"));
    window.btnStart->click();
    // A disc that is not bootable is reported as an error, and the target file is not left behind.
    QCOMPARE(f.Texts(), QStringList{QString("E:") + kNotBootableMessage});
    QVERIFY(!QFileInfo::exists(f.At("plain.btf")));
    QCOMPARE(window.lblStatus->text(), QString("No boot image was written."));
  }

  void bootImageFromFloppyCopiesTheChosenDisk() {
    Fixture f;
    QDir().mkpath(f.At("dev"));
    QDir().mkpath(f.At("sys/block"));
    const QByteArray floppy = Pattern(1474560);
    // The device name is what counts here: an ordinary file called fd0 under the given device root
    // is listed as a drive.
    QVERIFY(WriteAll(f.At("dev/fd0"), floppy));
    TfrmDisk window(f.Options({}));
    QVERIFY(Show(window));
    QCOMPARE(window.windowTitle(), QString("Create boot image"));
    QVERIFY(FixedSize(window));
    QTreeWidgetItem* root = Root(window);
    QCOMPARE(root->text(0), QString("All Removable Drives"));
    QVERIFY(root->isExpanded());
    QCOMPARE(root->childCount(), 1);
    // 1474560 bytes divided by 1048576 are 1.40625, shown with two decimals as 1.41.
    QCOMPARE(root->child(0)->text(0), f.At("dev/fd0") + "    1.41 MB");
    QVERIFY(!window.lblNoDrive->isVisible());
    QVERIFY(!window.btnCreate->isEnabled());

    QTest::mouseClick(window.TreeView1->viewport(), Qt::LeftButton, {},
                      window.TreeView1->visualItemRect(root).center());
    QVERIFY(!window.btnCreate->isEnabled());  // the root is no drive
    QTest::mouseClick(window.TreeView1->viewport(), Qt::LeftButton, {},
                      window.TreeView1->visualItemRect(root->child(0)).center());
    QVERIFY(window.btnCreate->isEnabled());

    f.dialogs.saveFile = f.At("floppy.btf");
    // This window has no name box: Create itself asks the chooser for the target.
    window.btnCreate->click();
    QCOMPARE(f.Texts(), QStringList());
    QVERIFY(ReadAll(f.At("floppy.btf")) == floppy);
    QCOMPARE(window.lblStatus->text(), QString("Boot image created."));
    QVERIFY(window.btnCreate->isEnabled());
  }

  void bootImageFromFloppyWithoutRemovableDrivesSaysSo() {
    Fixture f;
    // Neither the dev nor the sys folder has been made here, so missing folders must count as no
    // drives and not as a failure.
    TfrmDisk window(f.Options({}));
    QVERIFY(Show(window));
    QCOMPARE(Root(window)->childCount(), 0);
    QVERIFY(window.lblNoDrive->isVisible());
    QCOMPARE(window.lblNoDrive->text(), QString("No removable drive found."));
    QVERIFY(!window.btnCreate->isEnabled());
  }

  // The menu commands open the windows modally, with the drives of the settings file.
  void menuCommandsOpenTheDriveWindows() {
    Fixture f;
    QVERIFY(f.MakeIso(f.At("source.iso")));
    const std::string medium = f.Medium("disc.medium", f.At("source.iso"));
    // The main window takes no media from the test directly; the emulated drive reaches its
    // dialogs through this entry in the settings file.
    QVERIFY(WriteAll(f.At("Voluminar.ini"), QByteArray("[Drives]\nEmulated=") + medium.c_str() + "\n"));
    MainWindowOptions options;
    options.interaction = &f.boxes;
    options.settingsFile = f.At("Voluminar.ini");
    options.dialogs = &f.dialogs;
    TfrmMain main(options);
    QStringList drives;
    // Runs while the dialog still exists, so its drive box can be read. The floppy window matches
    // neither cast, which is why three titles go with two drives.
    f.dialogs.onExec = [&](QDialog& dialog) {
      if (auto* backup = qobject_cast<TfrmBackup*>(&dialog)) drives << backup->ComboBox1->currentText();
      if (auto* fromCd = qobject_cast<TfrmBootImgFromCD*>(&dialog)) drives << fromCd->ComboBox1->currentText();
    };
    for (QAction* command : {main.acBackupCD, main.acCreateBootImg, main.acBootImgFromCD}) command->trigger();
    QCOMPARE(f.dialogs.execTitles, QStringList({"Backup", "Create boot image", "Create boot image from CDROM"}));
    QCOMPARE(drives, QStringList({kEmulatedDrive, kEmulatedDrive}));
    QCOMPARE(f.Texts(), QStringList());
  }
};

// Like the other runners, needs the application object to be there already, and gives a nonzero
// result on failure.
int RunDriveWindowTests(int argc, char** argv) {
  DriveWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "drive_windows_test.moc"
