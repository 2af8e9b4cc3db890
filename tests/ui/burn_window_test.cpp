// The Write CD window on emulated recorders: its speed list and speed step, Browse, quick
// erase, burn, the disc type, the refresh when a medium changes, and a stop asked for by
// closing the window.
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "core/burn/burn_messages.h"
#include "core/drive/byte_order.h"
#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "ui/burn_window.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/recording_interaction.h"
#include "ui/ui_tests.h"

using namespace voluminar;
using namespace voluminar::ui;
using voluminar::ui::test::RecordingInteraction;

// Lets a MediumType be stored in a QVariant, which the test data tables need for their columns of
// that type. It has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(voluminar::MediumType)

namespace {

constexpr char kEmulatedRecorder[] = "VOLUMINR EMULATED DVD-RW 1.00";
// Written the way Fixture::Boxes gives a box back: the letter of its kind, a colon and the text.
constexpr char kEraseQuestion[] = "Q:Voluminar will erase all data in the Disc, are you sure?";
const QString kShots = "/tmp/shots-f4";

// Answers the erase question as the test says.
struct AnsweringBoxes final : RecordingInteraction {
  // No unless a test says otherwise, so a test that forgets to set it can't erase a disc.
  Answer answer = Answer::No;
  Answer AskYesNo(const std::string& text) override {
    RecordingInteraction::AskYesNo(text);
    return answer;
  }
};

struct ScriptedDialogs final : DialogRunner {
  QString openFile;
  QStringList openFilters;
  QStringList execTitles;
  // Runs in place of the dialog's event loop, while the dialog still exists, so a test can look
  // into a window that its caller destroys afterwards. The dialog is rejected once it returns.
  std::function<void(QDialog&)> onExec;

  QString OpenFileName(QWidget*, const QString&, const QString& filter) override {
    openFilters << filter;
    return openFile;
  }
  QStringList OpenFileNames(QWidget*, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, QString*) override { return {}; }
  QString ExistingDirectory(QWidget*, const QString&) override { return {}; }
  int Exec(QDialog& dialog) override {
    execTitles << dialog.windowTitle();
    if (onExec) onExec(dialog);
    dialog.reject();
    return dialog.result();
  }
  bool OpenUrl(const QUrl&) override { return true; }
};

// The emulated drive, with the write speed its capabilities page reports after SET CD SPEED
// replaced by the test's, and the write speed each SET CD SPEED asked for noted.
class SpeedReportingTransport final : public ScsiTransport {
 public:
  // The vector is held by reference and written to on each speed command, so it has to outlive the
  // transport. An empty reported value leaves the drive's own figures alone.
  SpeedReportingTransport(std::unique_ptr<ScsiTransport> inner, std::optional<uint16_t> reported,
                          std::vector<uint16_t>& asked)
      : inner_(std::move(inner)), reported_(reported), asked_(asked) {}
  bool PassThrough() const override { return inner_->PassThrough(); }
  ScsiOutcome Execute(const TDeviceEntry& entry, const ScsiCommand& command) override {
    // 0xBB is SET CD SPEED, with the write speed in kB/s in bytes 4 and 5. It is noted before the
    // command goes to the drive, so a speed that the drive refuses is on record too.
    if (command.cdb[0] == 0xBB) asked_.push_back(ReadBigEndian16(&command.cdb[4]));
    ScsiOutcome outcome = inner_->Execute(entry, command);
    // 0x5A is MODE SENSE(10). The low six bits of byte 2 name the page, 0x2A being the
    // capabilities page, while the upper two choose which values of it are wanted and are masked
    // off. At least the 8 bytes of the header must have arrived, since the next line reads from
    // it.
    if (command.cdb[0] == 0x5A && (command.cdb[2] & 0x3F) == 0x2A && reported_ && outcome.transferred >= 8) {
      // The page follows the header and the block descriptors, whose length is in header bytes 6
      // and 7. Without descriptors it starts at byte 8, and the write speed at page offset 20 lies
      // in bytes 28 and 29. It is replaced only if the reply reaches that far, at least 30 bytes
      // here.
      const std::size_t page = 8u + ReadBigEndian16(command.buffer + 6);
      if (page + 22 <= outcome.transferred) WriteBigEndian16(command.buffer + page + 20, *reported_);
    }
    return outcome;
  }
  bool ListDrives(TDeviceList& list, bool writersOnly) override { return inner_->ListDrives(list, writersOnly); }
  DeviceHandle OpenDevice(const TDeviceEntry& entry) override { return inner_->OpenDevice(entry); }

 private:
  std::unique_ptr<ScsiTransport> inner_;
  std::optional<uint16_t> reported_;
  std::vector<uint16_t>& asked_;
};

// The term i * 7 alone repeats every 256 bytes, which would make all 2048-byte blocks alike.
// Adding the block number shifts each block by one, so block 0 starts with 0 and block 1 with 1,
// and a block written to the wrong place shows up in the comparison. The pattern starts over after
// 256 blocks.
QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 2048) & 0xFF);
  return bytes;
}

// True only if the file could be opened and took all the bytes; the file is closed on return.
bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Fixture {
  // The windows hold pointers to these boxes and choosers and the transport writes into
  // askedSpeeds, so a test has to create its fixture before its window.
  QTemporaryDir folder;
  AnsweringBoxes boxes;
  ScriptedDialogs dialogs;
  std::vector<uint16_t> askedSpeeds;

  QString At(const QString& name) const { return folder.filePath(name); }

  std::string Blank(const QString& name, MediumType type) {
    const std::string path = At(name).toStdString();
    WriteMediumFile(path, MakeBlankMedium(type));
    return path;
  }

  // A closed disc of the given type holding image.
  std::string Written(const QString& name, const QString& image, MediumType type) {
    const std::string path = At(name).toStdString();
    // The disc is made as a pressed CD-ROM, which gives it the image's track and a closed state.
    // Changing the type afterwards turns it into a written disc of the wanted kind before it is
    // stored.
    Medium medium = MakePressedMedium(path, image.toStdString(), MediumType::CdRom);
    medium.type = type;
    WriteMediumFile(path, medium);
    return path;
  }

  // Each path in media stands for one emulated drive. An empty list gives a window without drives.
  DriveWindowOptions Options(const std::vector<std::string>& media) {
    DriveWindowOptions options;
    options.drives.emulatedMedia = media;
    options.dialogs = &dialogs;
    options.boxes = &boxes;
    return options;
  }

  TransportOpener Reporting(std::optional<uint16_t> kilobytes) {
    // Opens the transport the window would otherwise use and wraps it. A failed opening is passed
    // on as null, so the window meets the same failure as without the wrapper. The function keeps
    // a pointer to this fixture for askedSpeeds.
    return [this, kilobytes](bool useSpti, const TransportSettings& settings,
                             Interaction& interaction) -> std::unique_ptr<ScsiTransport> {
      std::unique_ptr<ScsiTransport> inner = OpenTransport(useSpti, settings, interaction);
      if (!inner) return nullptr;
      return std::make_unique<SpeedReportingTransport>(std::move(inner), kilobytes, askedSpeeds);
    };
  }

  // Every box shown so far, oldest first, with its kind in front, so one comparison checks the
  // number, kind, order and text of the boxes.
  QStringList Boxes() const {
    QStringList texts;
    for (const auto& box : boxes.boxes) texts << QString(box.kind) + ":" + QString::fromStdString(box.text);
    return texts;
  }
};

// "I:" or "E:" by the entry's icon kind, then its event text.
QStringList Log(const TfrmBurn& window) {
  QStringList lines;
  for (int i = 0; i < window.ListView1->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = window.ListView1->topLevelItem(i);
    lines << QString(item->data(0, Qt::UserRole).toInt() == 1 ? "E:" : "I:") + item->text(0);
  }
  return lines;
}

QStringList Items(const QComboBox& combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  return items;
}

// Builds the expected contents of a speed list: Max first, then the given speeds in the given
// order, each with an x behind it.
QStringList Speeds(std::initializer_list<int> speeds) {
  QStringList items{"Max"};
  for (int speed : speeds) items << QString("%1x").arg(speed);
  return items;
}

const QStringList kCdRecorderSpeeds = Speeds({48, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 2});

// text is the locale's long form of a time of day from first to last (whole seconds).
bool InLongTimeFormat(const QString& text, QTime first, QTime last) {
  // Past midnight secsTo turns negative, and adding a day before taking the remainder mends that:
  // from 23:59:58 to 00:00:01 it gives -86,397, which becomes 3. The loop below then allows one
  // second more than this span.
  const int seconds = (first.secsTo(last) + 86400) % 86400;  // across midnight too
  for (int second = 0; second <= seconds + 1; ++second)
    if (text == QLocale().toString(first.addSecs(second), QLocale::LongFormat)) return true;
  return false;
}

// Waits until the window is really on the screen. The tests that don't depend on visibility leave
// it out and drive the window unshown.
bool Show(QDialog& window) {
  window.show();
  return QTest::qWaitForWindowExposed(&window);
}

// The pictures are for looking at; no check depends on them, and one that can't be saved fails no
// test.
void Shoot(QWidget& window, const QString& name) {
  QDir().mkpath(kShots);
  window.grab().save(kShots + "/" + name + ".png");
}

// The controls that have to be off while a burn runs: erase, burn, load, eject and the choice of
// drive.
QWidgetList DriveControls(const TfrmBurn& window) {
  return {window.Button1, window.Button2, window.Button4, window.Button5, window.ComboBox1};
}

// True if each control is in the given state. With false it means that all of them are disabled,
// not just that some are.
bool AllEnabled(const QWidgetList& controls, bool enabled) {
  return std::all_of(controls.begin(), controls.end(), [&](QWidget* c) { return c->isEnabled() == enabled; });
}

}  // namespace

class BurnWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void opensOnTheWritersOfTheSettings() {
    Fixture f;
    // Taken before the window is created, so that the time in its first log line must lie between
    // this and the moment of the check.
    const QTime opened = QTime::currentTime();
    TfrmBurn window(f.Options({f.Blank("cdr.medium", MediumType::CdR)}));
    QVERIFY(Show(window));
    QCOMPARE(BurnWindow, &window);
    QCOMPARE(window.windowTitle(), QString("Write CD"));
    QVERIFY(window.width() >= 473 && window.height() >= 355);
    // Equal limits mean the user can't resize the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.ComboBox1->count(), 1);
    QCOMPARE(window.ComboBox1->currentText(), QString(kEmulatedRecorder));
    // The recorder's fastest CD write is 8,467 kB/s: 47.97x, so 48x tops the list.
    QCOMPARE(Items(*window.ComboBox2), kCdRecorderSpeeds);
    QCOMPARE(window.ComboBox2->currentText(), QString("Max"));
    QCOMPARE(window.StatusPanel->text(), QString(" Disc type: CD-R"));
    QCOMPARE(Log(window), QStringList{"I:SCSI manager initialized successfully"});
    QCOMPARE(window.ListView1->headerItem()->text(0), QString("Event"));
    QCOMPARE(window.ListView1->headerItem()->text(1), QString("Time"));
    QCOMPARE(window.ListView1->columnWidth(0), 295);
    QCOMPARE(window.ListView1->columnWidth(1), 90);
    const QString time = window.ListView1->topLevelItem(0)->text(1);
    QVERIFY2(InLongTimeFormat(time, opened, QTime::currentTime()), qPrintable(time));
    QVERIFY(!window.Button6->isVisible());
    QVERIFY(!window.CheckBox1->isChecked());
    QCOMPARE(f.Boxes(), QStringList());
    Shoot(window, "idle");
  }

  // A reader is no writer; a missing medium file ends the facade.
  void withoutADriveTheDriveCommandsDoNothing_data() {
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("only a reader") << true << QStringList{"I:SCSI manager initialized successfully"};
    QTest::newRow("no facade") << false << QStringList{"E:SCSI manager initialize failed"};
  }
  void withoutADriveTheDriveCommandsDoNothing() {
    QFETCH(bool, readable);
    QFETCH(QStringList, log);
    Fixture f;
    // In the row without a facade this file is never written, so the window is given a path where
    // nothing exists. Otherwise it holds a drive that can read but not write and therefore doesn't
    // get into the list of writers.
    std::string medium = f.At("reader.medium").toStdString();
    if (readable) {
      Medium reader = MakeBlankMedium(MediumType::None);
      reader.drive = DriveModel::Reader;
      WriteMediumFile(medium, reader);
    }
    QVERIFY(WriteAll(f.At("disc.iso"), Pattern(100 * 2048)));
    TfrmBurn window(f.Options({medium}));
    QCOMPARE(Log(window), log);
    QCOMPARE(f.Boxes().size(), readable ? 0 : 1);  // Initialize says why
    // Clears away the message of the failed start, so that any box found later must come from the
    // commands below.
    f.boxes.boxes.clear();
    QCOMPARE(window.ComboBox1->count(), 0);
    QCOMPARE(window.ComboBox2->count(), 0);
    QCOMPARE(window.StatusPanel->text(), QString(" Disc type: no disc"));
    // An existing image is named so that the burn can't be turned down for want of one; the
    // missing drive is the only thing left to stop it.
    window.Edit1->setText(f.At("disc.iso"));
    window.Button2->click();
    window.Button1->click();
    window.Button4->click();
    window.Button5->click();
    window.DeviceChanged();
    QCOMPARE(Log(window), log);
    QCOMPARE(f.Boxes(), QStringList());
    QCOMPARE(window.StatusPanel->text(), QString(" Disc type: no disc"));
  }

  void speedListsRunFromTheFastestDownTo2x_data() {
    QTest::addColumn<int>("maxKbps");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("8,467 kB/s") << 8467 << kCdRecorderSpeeds;
    // The list never shrinks to Max alone: 2x stays on offer even for a drive that reports no
    // speed at all.
    QTest::newRow("0 kB/s") << 0 << Speeds({2});
    QTest::newRow("300 kB/s: 1.7x") << 300 << Speeds({2});
    // Single speed counts as 176.5 kB/s here, so 7,060 is 40x to the digit and the entry at the
    // limit is included. 22,160 would be about 125x, and the list stops at 80x.
    QTest::newRow("7,060 kB/s: exactly 40x") << 7060 << Speeds({40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 2});
    QTest::newRow("22,160 kB/s: above the table")
        << 22160 << Speeds({80, 76, 72, 68, 64, 60, 56, 52, 48, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 2});
  }
  void speedListsRunFromTheFastestDownTo2x() {
    QFETCH(int, maxKbps);
    QFETCH(QStringList, items);
    QCOMPARE(SpeedListItems(maxKbps), items);
  }

  void theChosenItemNamesTheSpeedAskedFor_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("speed");
    // Zero stands for the drive's fastest speed. It is also the answer to a text without a usable
    // number and to a speed out of range, so a mistyped entry falls back to Max, while a plausible
    // number is taken even if the list lacks it.
    QTest::newRow("Max") << "Max" << 0;
    QTest::newRow("48x, the top") << "48x" << 48;
    QTest::newRow("24x") << "24x" << 24;
    QTest::newRow("2x, the last") << "2x" << 2;
    QTest::newRow("typed 10") << "10" << 10;
    QTest::newRow("typed 10x") << " 10x " << 10;
    QTest::newRow("typed words") << "fast" << 0;
    QTest::newRow("typed nothing") << "" << 0;
    QTest::newRow("typed beyond any drive") << "999x" << 0;
  }
  void theChosenItemNamesTheSpeedAskedFor() {
    QFETCH(QString, text);
    QFETCH(int, speed);
    QCOMPARE(ChosenWriteSpeed(kCdRecorderSpeeds, text), speed);
  }

  // The speed step asks the drive for the chosen speed and logs the table speed at or below
  // the one the drive then reports (-1: SET CD SPEED refused).
  void theSpeedStepLogsTheSpeedTheDriveTook_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("reportedKbps");
    QTest::addColumn<uint16_t>("asked");
    QTest::addColumn<QString>("line");
    // The drive is asked for 24 × 176.5 = 4236 kB/s, and the log follows the reply instead: 1411 /
    // 176.5 is 7.99, which counts as 8x.
    QTest::newRow("24x, drive at 1,411 kB/s") << "24x" << 1411 << uint16_t{4236} << "I:Write speed was setted at 8x";
    // Max is sent as 0xFFFF. 13,000 kB/s come to about 73.7x, between the entries 72 and 76, and
    // the lower one is logged.
    QTest::newRow("Max, drive at 13,000 kB/s")
        << "Max" << 13000 << uint16_t{0xFFFF} << "I:Write speed was setted at 72x";
    QTest::newRow("Max, drive at 80x") << "Max" << 14120 << uint16_t{0xFFFF} << "I:Write speed was setted at 80x";
    QTest::newRow("Max, drive above 80x") << "Max" << 22160 << uint16_t{0xFFFF} << "I:Write speed was setted at 80x";
    // 300 kB/s is 1.7x and counts as 2x, whereas 250 kB/s in the next row is 1.4x, which falls
    // short of the lowest entry and is logged as 0x.
    QTest::newRow("2x, drive at 1.7x") << "2x" << 300 << uint16_t{353} << "I:Write speed was setted at 2x";
    QTest::newRow("2x, drive below 1.5x") << "2x" << 250 << uint16_t{353} << "I:Write speed was setted at 0x";
    QTest::newRow("refused") << "8x" << -1 << uint16_t{1412} << "I:Set write speed failed";
  }
  void theSpeedStepLogsTheSpeedTheDriveTook() {
    QFETCH(QString, chosen);
    QFETCH(int, reportedKbps);
    QFETCH(uint16_t, asked);
    QFETCH(QString, line);
    Fixture f;
    const std::string path = f.Blank("cdr.medium", MediumType::CdR);
    // The refusal is a fault stored in the medium file itself, so it has to be written before the
    // window opens. The reported speed stays empty in that case, and the capabilities page is
    // passed on unchanged.
    if (reportedKbps < 0) {
      Medium medium = ReadMediumFile(path);
      medium.faults.refusedOpcodes = {0xBB};
      WriteMediumFile(path, medium);
    }
    std::optional<uint16_t> reported;
    if (reportedKbps >= 0) reported = static_cast<uint16_t>(reportedKbps);
    TfrmBurn window(f.Options({path}), nullptr, f.Reporting(reported));
    window.ComboBox2->setCurrentText(chosen);
    // The button is hidden in the window, yet click() works on a hidden button as long as it is
    // enabled, so the speed step can be run without a burn.
    window.Button6->click();
    // Exactly one entry shows as well that opening the window sends no speed command of its own.
    QCOMPARE(f.askedSpeeds, std::vector<uint16_t>{asked});
    QCOMPARE(Log(window).last(), line);
    QCOMPARE(Log(window).size(), 2);
  }

  void browseTakesTheCueBesideABin_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("taken");
    QTest::newRow(".bin with its .cue") << QStringList{"a.bin", "a.cue"} << "a.bin" << "a.cue";
    QTest::newRow(".BIN with a .cue") << QStringList{"b.BIN", "b.cue"} << "b.BIN" << "b.cue";
    QTest::newRow(".bin alone") << QStringList{"c.bin"} << "c.bin" << "c.bin";
    // The extension of the .bin is matched in either case, as the row with .BIN shows, but the
    // sheet is looked for with a small .cue, so d.CUE is not found. This row needs a file system
    // that tells the two apart.
    QTest::newRow(".bin beside a .CUE") << QStringList{"d.bin", "d.CUE"} << "d.bin" << "d.bin";
    // The slash at the end makes the test create a folder. A folder of that name must not be
    // mistaken for a sheet.
    QTest::newRow(".bin beside a folder named .cue") << QStringList{"e.bin", "e.cue/"} << "e.bin" << "e.bin";
    QTest::newRow(".iso beside a .cue") << QStringList{"f.iso", "f.cue"} << "f.iso" << "f.iso";
    QTest::newRow("dotted name") << QStringList{"g.v2.bin", "g.v2.cue"} << "g.v2.bin" << "g.v2.cue";
    QTest::newRow(".cue") << QStringList{"h.cue", "h.bin"} << "h.cue" << "h.cue";
  }
  void browseTakesTheCueBesideABin() {
    QFETCH(QStringList, files);
    QFETCH(QString, chosen);
    QFETCH(QString, taken);
    Fixture f;
    for (const QString& file : files) {
      if (file.endsWith('/'))
        QVERIFY(QDir().mkpath(f.At(file)));
      else
        QVERIFY(WriteAll(f.At(file), "x"));
    }
    // The choice is checked first as a plain function and then through the Browse button, which
    // has to put the same result into the box.
    QCOMPARE(BurnImageChoice(f.At(chosen)), f.At(taken));

    // No drive at all is given, so Browse must work without one.
    TfrmBurn window(f.Options({}));
    f.dialogs.openFile = f.At(chosen);
    window.Button14->click();
    QCOMPARE(window.Edit1->text(), f.At(taken));
    QCOMPARE(f.dialogs.openFilters, QStringList{kBurnImageFilter});
    f.dialogs.openFile.clear();  // cancelled: the name stays
    window.Button14->click();
    QCOMPARE(window.Edit1->text(), f.At(taken));
  }

  void quickEraseAnsweredNotYesLeavesEverything() {
    Fixture f;
    QVERIFY(WriteAll(f.At("data.iso"), Pattern(400 * 2048)));
    const std::string path = f.Written("rw.medium", f.At("data.iso"), MediumType::CdRw);
    // The medium's whole description as text, so that comparing it later catches a change to the
    // tracks, the state, the tray or the lock at once.
    const std::string before = FormatMedium(ReadMediumFile(path));
    TfrmBurn window(f.Options({path}));
    // A line that clearly belongs to the time before the command. It has to survive, which shows
    // that the log is started afresh only after the question is answered with Yes.
    window.AddLog(LogKind::Error, "an earlier line");
    const QStringList log = Log(window);
    window.Button1->click();
    QCOMPARE(f.Boxes(), QStringList{kEraseQuestion});
    QCOMPARE(Log(window), log);
    QCOMPARE(FormatMedium(ReadMediumFile(path)), before);
  }

  void quickEraseBlanksRewritableDiscsOnly_data() {
    QTest::addColumn<MediumType>("type");
    QTest::addColumn<bool>("erased");
    QTest::newRow("CD-RW") << MediumType::CdRw << true;
    QTest::newRow("CD-R") << MediumType::CdR << false;
  }
  void quickEraseBlanksRewritableDiscsOnly() {
    QFETCH(MediumType, type);
    QFETCH(bool, erased);
    Fixture f;
    QVERIFY(WriteAll(f.At("data.iso"), Pattern(400 * 2048)));
    const std::string path = f.Written("disc.medium", f.At("data.iso"), type);
    TfrmBurn window(f.Options({path}));
    f.boxes.answer = Answer::Yes;
    window.Button1->click();
    const Medium after = ReadMediumFile(path);
    if (erased) {
      QCOMPARE(f.Boxes(), QStringList{kEraseQuestion});
      // The line about the SCSI manager is gone, because a confirmed erase begins with an empty
      // log.
      QCOMPARE(Log(window), QStringList({"I:Starting quick erase ...", "I:Quick erase finished successfully"}));
      QVERIFY(after.status == DiscStatus::Empty);
      QVERIFY(after.tracks.empty());
    } else {
      // A written CD-R shows as a CD-ROM; it is refused with the reason before anything is
      // sent, and the tray stays where it was.
      QCOMPARE(f.Boxes(), QStringList({kEraseQuestion, "E:" + QString::fromStdString(burn::NotRewritableMessage(path, "CD-ROM"))}));
      QCOMPARE(Log(window), QStringList({"E:Quick erase finished with error"}));
      QCOMPARE(after.tracks.size(), std::size_t{1});
    }
    QCOMPARE(after.trayOpen, erased);
    // Whether the erase went through or was refused, the tray must not stay locked and the
    // controls must be usable again.
    QVERIFY(!after.locked);
    QVERIFY(AllEnabled(DriveControls(window), true));
  }

  // The log starts afresh; the drive commands are off while the burn runs; the disc holds
  // the image's blocks in its one track, the last padded.
  void burnWritesAnIsoOntoABlankCdR() {
    Fixture f;
    // A size that is no multiple of 2048 on purpose: 1,000,000 bytes fill 488 blocks and part of
    // another, so the track has 489 and ends in 489 × 2048 - 1,000,000 = 1,472 zero bytes.
    const QByteArray iso = Pattern(1000000);
    QVERIFY(WriteAll(f.At("disc.iso"), iso));
    const std::string path = f.Blank("cdr.medium", MediumType::CdR);
    TfrmBurn window(f.Options({path}));
    QVERIFY(Show(window));
    window.Edit1->setText(f.At("disc.iso"));
    // Asks for the check after writing, which shows in the log as the line about the passed
    // verify.
    window.CheckBox1->setChecked(true);
    // Empty until the timer has fired, so a burn that never handled events gives a result
    // different from one that left the controls on.
    std::optional<bool> offDuringRun;
    // The timer can't fire before events are handled, which happens inside the click below while
    // the burn is running. The click itself returns when the burn is over, so this is the way to
    // look at the controls in between.
    QTimer::singleShot(0, &window, [&] { offDuringRun = AllEnabled(DriveControls(window), false); });
    window.Button2->click();
    QCOMPARE(offDuringRun, std::optional<bool>(true));
    QVERIFY(AllEnabled(DriveControls(window), true));
    QCOMPARE(f.Boxes(), QStringList());

    const QStringList log = Log(window);
    QVERIFY2(log.size() >= 5, qPrintable(log.join('|')));
    QCOMPARE(log.mid(0, 2), QStringList({"I:Write speed was setted at 48x", "I:Starting burning progress ..."}));
    QVERIFY(log.contains("I:Lead-in and Lead-out"));
    // The verify reads the disc back, so it has to come after the lead-out is written.
    QVERIFY(log.indexOf("I:Verify passed") > log.indexOf("I:Lead-in and Lead-out"));
    QCOMPARE(log.last(), QString("I:Burning progress finished"));
    QCOMPARE(window.ProgressBar1->value(), 0);

    const Medium after = ReadMediumFile(path);
    QCOMPARE(after.tracks.size(), std::size_t{1});
    const MediumTrack& track = after.tracks.front();
    QCOMPARE(track.length, 489u);
    QVERIFY(after.status == DiscStatus::Complete);
    QVERIFY(!after.locked);
    QFile recording(QString::fromStdString(ResolveDataFile(path, track.dataFile)));
    QVERIFY(recording.open(QIODevice::ReadOnly));
    // A 2352-byte data sector starts with 12 bytes of sync and 4 of header, so the image's bytes
    // begin at 16. With other sector sizes they are taken to start at once.
    const qsizetype userOffset = track.sectorSize == 2352 ? 16 : 0;
    QByteArray written;
    for (uint32_t block = 0; block < track.length; ++block) {
      QVERIFY(recording.seek(static_cast<qint64>(track.offset + uint64_t{block} * track.sectorSize) + userOffset));
      written += recording.read(2048);
    }
    QCOMPARE(written.left(iso.size()), iso);
    QCOMPARE(written.mid(iso.size()), QByteArray(written.size() - iso.size(), '\0'));
    // The burn's own eject changed the medium: the refresh deferred during the run shows it.
    QTRY_COMPARE(window.StatusPanel->text(), QString(" Disc type: no disc"));
    Shoot(window, "after-burn");
  }

  // An audio sheet ticks Disc-At-Once (gaps as the sheet has them: none here), a data image
  // leaves it off and unticked.
  void discAtOnceFollowsTheImage() {
    Fixture f;
    QVERIFY(WriteAll(f.At("disc.iso"), Pattern(100 * 2048)));
    QVERIFY(WriteAll(f.At("songs.bin"), Pattern(300 * 2352)));
    QVERIFY(WriteAll(f.At("songs.cue"), "FILE \"songs.bin\" BINARY\r\nTRACK 01 AUDIO\r\nTITLE \"One\"\r\n"
                                        "INDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nINDEX 01 00:02:00\r\n"));
    QVERIFY(WriteAll(f.At("data.bin"), Pattern(30 * 2352)));
    QVERIFY(WriteAll(f.At("data.cue"), "FILE \"data.bin\" BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n"));
    // The rule is checked by itself first: sound asks for the option, a sheet with data or a plain
    // ISO does not.
    QVERIFY(DiscAtOnceByDefault(f.At("songs.cue")));
    QVERIFY(!DiscAtOnceByDefault(f.At("data.cue")));
    QVERIFY(!DiscAtOnceByDefault(f.At("disc.iso")));

    const std::string path = f.Blank("cdr.medium", MediumType::CdR);
    TfrmBurn window(f.Options({path}));
    window.Edit1->setText(f.At("disc.iso"));
    // Each new name in the box sets the option anew. The ISO switches it off altogether, the data
    // sheet leaves it available but unticked, and the audio sheet ticks it.
    QVERIFY(!window.CheckBox2->isEnabled() && !window.CheckBox2->isChecked());
    window.Edit1->setText(f.At("data.cue"));
    QVERIFY(window.CheckBox2->isEnabled() && !window.CheckBox2->isChecked());
    window.Edit1->setText(f.At("songs.cue"));
    QVERIFY(window.CheckBox2->isEnabled() && window.CheckBox2->isChecked());
    window.Button2->click();
    QCOMPARE(f.Boxes(), QStringList());
    QCOMPARE(Log(window).last(), QString("I:Burning progress finished"));
    QVERIFY(window.CheckBox2->isEnabled());
    const Medium after = ReadMediumFile(path);
    QCOMPARE(after.tracks.size(), std::size_t{2});
    // The second track's INDEX 01 is at 00:02:00, that is 2 × 75 = 150 sectors in. The sheet gives
    // no INDEX 00, so the disc must not get a gap that the sheet doesn't have. The title in the
    // sheet is what the CD-Text checked below comes from.
    QCOMPARE(after.tracks[1].start, 150u);
    QCOMPARE(after.tracks[1].pregap, 0u);
    QVERIFY(!after.cdText.empty());
  }

  void burnWithoutAnImageFileDoesNothing_data() {
    QTest::addColumn<QString>("image");
    QTest::newRow("empty box") << "";
    QTest::newRow("missing file") << "nothing.iso";
    QTest::newRow("a folder") << ".";
  }
  void burnWithoutAnImageFileDoesNothing() {
    QFETCH(QString, image);
    Fixture f;
    const std::string path = f.Blank("cdr.medium", MediumType::CdR);
    const std::string before = FormatMedium(ReadMediumFile(path));
    TfrmBurn window(f.Options({path}));
    // An empty name is passed on as it is, because At would make the folder's path of it and the
    // row would test a folder a second time.
    window.Edit1->setText(image.isEmpty() ? image : f.At(image));
    window.Button2->click();
    // The log still holds its first line, so the command gave up before the point where a burn
    // empties it.
    QCOMPARE(Log(window), QStringList{"I:SCSI manager initialized successfully"});
    QCOMPARE(f.Boxes(), QStringList());
    QCOMPARE(FormatMedium(ReadMediumFile(path)), before);
  }

  void aFailedBurnIsLoggedAsAnError() {
    Fixture f;
    QVERIFY(WriteAll(f.At("disc.iso"), Pattern(400 * 2048)));
    // The disc already holds a closed track, so the burn has to be refused by the check for an
    // empty disc. The speed step comes before that check, which is why its line still opens the
    // log.
    const std::string path = f.Written("written.medium", f.At("disc.iso"), MediumType::CdR);
    TfrmBurn window(f.Options({path}));
    QVERIFY(Show(window));
    window.Edit1->setText(f.At("disc.iso"));
    window.Button2->click();
    QCOMPARE(f.Boxes(), QStringList{"E:Is not a empty disc."});
    QCOMPARE(Log(window).first(), QString("I:Write speed was setted at 48x"));
    QCOMPARE(Log(window).last(), QString("E:Burning progress failed"));
    QVERIFY(!ReadMediumFile(path).locked);
    Shoot(window, "after-error");
  }

  // Closing the window while a burn runs stops the burn, which lets the tray go; the window
  // closes once the burn has unwound.
  void closingDuringABurnCancelsIt() {
    Fixture f;
    // 20 MB are 10,240 blocks, which keeps the burn going long enough for the timer below to break
    // into it.
    QVERIFY(WriteAll(f.At("disc.iso"), Pattern(20 * 1024 * 1024)));
    const std::string path = f.Blank("cdr.medium", MediumType::CdR);
    TfrmBurn window(f.Options({path}));
    QVERIFY(Show(window));
    window.Edit1->setText(f.At("disc.iso"));
    bool openAfterClose = false;
    QTimer::singleShot(0, &window, [&] {
      // The handler is called directly since the button is disabled during a burn; this reaches
      // the handler's own guard, and the log must show a single start.
      window.Button2Click();  // a second burn does not start
      window.Button3->click();
      // The close request is only noted at this point. The window has to stay until the burn's
      // call, which still runs beneath this one and uses it, has returned.
      openAfterClose = window.isVisible();
    });
    window.Button2->click();
    QVERIFY(openAfterClose);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
    const QStringList log = Log(window);
    QVERIFY2(log.contains("E:Burning cancelled"), qPrintable(log.join('|')));
    QCOMPARE(log.last(), QString("E:Burning progress failed"));
    QCOMPARE(log.count("I:Starting burning progress ..."), 1);
    QVERIFY(!ReadMediumFile(path).locked);
  }

  void theStatusShowsTheDiscType_data() {
    QTest::addColumn<MediumType>("type");
    QTest::addColumn<bool>("trayOpen");
    QTest::addColumn<QString>("status");
    QTest::newRow("blank CD-R") << MediumType::CdR << false << " Disc type: CD-R";
    QTest::newRow("blank DVD+R") << MediumType::DvdPlusR << false << " Disc type: DVD+R";
    QTest::newRow("empty drive") << MediumType::None << false << " Disc type: no disc";
    // An open tray hides the disc: the file still describes a blank CD-R, but the drive reports
    // none.
    QTest::newRow("tray open") << MediumType::CdR << true << " Disc type: no disc";
  }
  void theStatusShowsTheDiscType() {
    QFETCH(MediumType, type);
    QFETCH(bool, trayOpen);
    QFETCH(QString, status);
    Fixture f;
    const std::string path = f.At("drive.medium").toStdString();
    Medium medium = MakeBlankMedium(type);
    medium.trayOpen = trayOpen;
    WriteMediumFile(path, medium);
    TfrmBurn window(f.Options({path}));
    QCOMPARE(window.StatusPanel->text(), status);
  }

  // A disc put into an emulated drive (its medium file rewritten) while the window is open
  // shows, with the speeds of the new disc; Eject and Load act on the tray and show too.
  void aChangedMediumShowsWhileTheWindowIsOpen() {
    Fixture f;
    const std::string path = f.Blank("drive.medium", MediumType::None);
    TfrmBurn window(f.Options({path}));
    QVERIFY(Show(window));
    QCOMPARE(window.StatusPanel->text(), QString(" Disc type: no disc"));

    // Rewriting the file is how a disc gets into the emulated drive. The window notices by itself,
    // so the check waits for the text.
    WriteMediumFile(path, MakeBlankMedium(MediumType::DvdPlusR));
    QTRY_COMPARE(window.StatusPanel->text(), QString(" Disc type: DVD+R"));
    // The first entry after Max is the fastest speed of the medium, and it changes along with the
    // disc.
    QCOMPARE(window.ComboBox2->itemText(1), QString("80x"));

    // Chosen so that the refresh after the eject has something to reset; with Max still selected,
    // the check below would prove nothing.
    window.ComboBox2->setCurrentText("8x");
    window.Button5->click();
    QVERIFY(ReadMediumFile(path).trayOpen);
    QTRY_COMPARE(window.StatusPanel->text(), QString(" Disc type: no disc"));
    QTRY_COMPARE(window.ComboBox2->currentText(), QString("Max"));  // the refresh starts over
    window.Button4->click();
    QVERIFY(!ReadMediumFile(path).trayOpen);
    QTRY_COMPARE(window.StatusPanel->text(), QString(" Disc type: DVD+R"));

    WriteMediumFile(path, MakeBlankMedium(MediumType::CdR));
    QTRY_COMPARE(window.StatusPanel->text(), QString(" Disc type: CD-R"));
    QCOMPARE(Items(*window.ComboBox2), kCdRecorderSpeeds);
    // Changing discs, ejecting and loading write nothing to the log and put up no box.
    QCOMPARE(Log(window), QStringList{"I:SCSI manager initialized successfully"});
    QCOMPARE(f.Boxes(), QStringList());
  }

  // The menu command opens the window modally on the writers of the settings file, and the
  // window is gone after.
  void theMainWindowOpensWriteCdOnTheSettingsDrives() {
    Fixture f;
    const std::string medium = f.Blank("cdr.medium", MediumType::CdR);
    // The settings file has to exist before the main window is created on it, and it names the
    // medium as an emulated drive.
    QVERIFY(WriteAll(f.At("Voluminar.ini"), QByteArray("[Drives]\nEmulated=") + medium.c_str() + "\n"));
    MainWindowOptions options;
    options.interaction = &f.boxes;
    options.dialogs = &f.dialogs;
    options.settingsFile = f.At("Voluminar.ini");
    TfrmMain main(options);
    QStringList shown;
    // The window lives only as long as the command, so its texts are copied here for the
    // comparison afterwards. A QVERIFY that fails leaves this function alone; the list then stays
    // empty and the later comparison fails as well.
    f.dialogs.onExec = [&](QDialog& dialog) {
      auto* burn = qobject_cast<TfrmBurn*>(&dialog);
      QVERIFY(burn != nullptr && BurnWindow == burn);
      shown << burn->ComboBox1->currentText() << burn->StatusPanel->text();
    };
    main.acBurn->trigger();
    QCOMPARE(f.dialogs.execTitles, QStringList{"Write CD"});
    QCOMPARE(shown, QStringList({kEmulatedRecorder, " Disc type: CD-R"}));
    // The global pointer is back to null once the command has returned, so no other code can reach
    // the destroyed window through it.
    QCOMPARE(BurnWindow, nullptr);
    QCOMPARE(f.Boxes(), QStringList());
  }
};

// Runs the tests of the class one after another, the ones with a _data function once for each of
// its rows, and returns zero if none failed.
int RunBurnWindowTests(int argc, char** argv) {
  BurnWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "burn_window_test.moc"
