// Record times through the window: the data list shows the instant each record names in the
// person's local time, whatever zone the image was made in, and Extract keeps it as the
// modification time of what it writes, into a folder that did not exist yet.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "support/time_zone.h"
#include "ui/data_view_fixture.h"
#include "ui/main_window.h"
#include "ui/seldir_dialog.h"
#include "ui/ui_tests.h"

using voluminar::ui::TfrmMain;
using voluminar::ui::TfrmSelDir;
using voluminar::test::TimeZone;

namespace {

using namespace voluminar::ui::test;

constexpr std::time_t kInstant = 1714968960;  // 2024-05-06 04:16:00 UTC


// Access and modification time both become when, with zero nanoseconds. False means the call
// failed, for instance because the path does not exist.
bool SetTime(const QString& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Whole seconds only. A path that cannot be read gives -1, which never equals kInstant, so a file
// that was not extracted fails the comparison too.
std::time_t ModificationTime(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

// src/sub/t.txt and src/top.txt, every one of them (folders too) last changed at kInstant,
// made into an image by genisoimage in Shanghai: records of 12:16:00 marked +08:00.
QString ShanghaiImage(const Fixture& fixture) {
  WriteFile(fixture.Path("src/sub/t.txt"), 1, 't');
  WriteFile(fixture.Path("src/top.txt"), 2, 'o');
  // Stamping waits until both files exist, because creating t.txt in src/sub moves that folder's
  // own modification time on.
  for (const char* path : {"src/sub/t.txt", "src/top.txt", "src/sub"})
    if (!SetTime(fixture.Path(path), kInstant)) return {};
  const QString image = fixture.Path("shanghai.iso");
  QProcess tool;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Only the child process gets this zone: 04:16 UTC plus 8 hours is the 12:16 it records, while
  // the test's own zone stays as it was.
  environment.insert("TZ", "Asia/Shanghai");
  tool.setProcessEnvironment(environment);
  tool.start("genisoimage", {"-quiet", "-J", "-o", image, fixture.Path("src")});
  // A tool that fails to start, takes over 60 seconds or exits with an error gives an empty path,
  // which the callers check before opening anything.
  if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return {};
  return image;
}

class RecordTimesTest : public QObject {
  Q_OBJECT

 private slots:
  void dataListShowsTheRecordedInstantInLocalTime() {
    if (QStandardPaths::findExecutable("genisoimage").isEmpty()) QSKIP("genisoimage is not installed");
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    const QString image = ShanghaiImage(fixture);
    QVERIFY(!image.isEmpty());
    // One instant, five offsets: St John's in May is 2:30 behind UTC, so 04:16 becomes 01:46,
    // which whole-hour arithmetic would miss; Kiritimati is 14 hours ahead, so 18:16.
    const struct {
      const char* zone;
      const char* shown;
    } cases[] = {
        {"UTC", "2024-05-06 04:16:00"},
        {"Asia/Shanghai", "2024-05-06 12:16:00"},
        {"America/New_York", "2024-05-06 00:16:00"},
        {"America/St_Johns", "2024-05-06 01:46:00"},
        {"Pacific/Kiritimati", "2024-05-06 18:16:00"},
    };
    for (const auto& c : cases) {
      // The zone is set before the image is opened again, and the items are looked up after that,
      // so each pass reads the list as filled under its own zone.
      const TimeZone zone(c.zone);
      fixture.dialogs.openFile = image;
      window.acOpen->trigger();
      QTreeWidgetItem* top = ItemNamed(*window.ListView1, "top.txt");
      QVERIFY2(top, c.zone);
      QCOMPARE(top->text(2), QString(c.shown));
      QCOMPARE(ItemNamed(*window.ListView1, "sub")->text(2), QString(c.shown));
    }
    QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
  }

  void extractIntoAMissingNestedFolderKeepsTheDates() {
    if (QStandardPaths::findExecutable("genisoimage").isEmpty()) QSKIP("genisoimage is not installed");
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    const QString image = ShanghaiImage(fixture);
    QVERIFY(!image.isEmpty());
    fixture.dialogs.openFile = image;
    window.acOpen->trigger();

    const QString out = fixture.Path("ex2/a/b");
    Select(*window.ListView1, {"sub", "top.txt"});
    // The hook must be in place before acExtract is triggered, as it stands in for the person at
    // the folder dialog. The cast is to a reference, so a dialog of another type throws instead of
    // passing unnoticed.
    fixture.dialogs.exec = [&](QDialog& dialog) {
      auto& selDir = dynamic_cast<TfrmSelDir&>(dialog);
      selDir.Edit1->setText(out);
      selDir.Button2->click();
    };
    window.acExtract->trigger();
    QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
    QCOMPARE(ReadAll(out + "/sub/t.txt"), QByteArray("t"));
    QCOMPARE(ReadAll(out + "/top.txt"), QByteArray("oo"));
    // The folder is the demanding case: writing t.txt into sub changes its time, so kInstant
    // survives only if the folder's date is set after its contents are written.
    for (const char* path : {"/sub/t.txt", "/top.txt", "/sub"}) {
      const QString extracted = out + path;
      QCOMPARE(ModificationTime(extracted), kInstant);
    }
  }
};

}  // namespace

int RunRecordTimesTests(int argc, char** argv) {
  RecordTimesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "record_times_test.moc"
