// Names that are not plain ASCII, and names whose bytes are not UTF-8, come into the project
// whole: through Add files and Add folder (the path as Qt's choosers give it, U+FFFD for a bad
// byte), a drop from a file manager (a text/uri-list) and a drag from the explorer pane, under
// the C locale and C.UTF-8. The list shows each name (a stand-in for a bad byte), the node keeps
// the bytes, and a save writes the bytes as the Rock Ridge name and the text as the Joliet one.
// Besides: what the path helper makes of URI lists and of names it cannot tell apart, and the
// volume texts typed in the Properties dialog.
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/model/cindervale.h"
#include "ui/app_globals.h"
#include "ui/data_view_fixture.h"
#include "ui/drag_drop.h"
#include "ui/explorer_pane.h"
#include "ui/local_path_bytes.h"
#include "ui/main_window.h"
#include "ui/node_item.h"
#include "ui/outside_drop.h"
#include "ui/prop_dialog.h"
#include "ui/ui_tests.h"

using voluminar::VolumeProperties;
using voluminar::ui::DropTargets;
using voluminar::ui::FromEngine;
using voluminar::ui::LocalPathBytes;
using voluminar::ui::LocalPathsOfUriList;
using voluminar::ui::NodeOf;
using voluminar::ui::Project;
using voluminar::ui::TfrmMain;
using voluminar::ui::TfrmProp;
using namespace voluminar::ui::test;

namespace {

struct NameCase {
  const char* label;
  std::string bytes;  // on disk
  QString shown;      // in the list and the Joliet tree
  bool utf8 = true;
};

const std::vector<NameCase>& Names() {
  static const std::vector<NameCase> names{
      {"ASCII", "plain.txt", "plain.txt"},
      {"Latin-1 accents", "caf\xC3\xA9 na\xC3\xAFve.txt", QString::fromUtf8("café naïve.txt")},
      {"CJK", "\xE6\xBC\xA2\xE5\xAD\x97.txt", QString::fromUtf8("漢字.txt")},
      {"one emoji", "\xF0\x9F\x98\x80 smile.txt", QString::fromUtf8("😀 smile.txt")},
      {"several emoji", "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89\xF0\x9F\x91\x8D.txt", QString::fromUtf8("😀🎉👍.txt")},
      {"combining sequence", "e\xCC\x81" "cole.txt", QString::fromUtf8("e\xCC\x81" "cole.txt")},
      {"invalid byte", "caf\xE9.txt", "caf%E9.txt", false},
  };
  return names;
}

// QTemporaryDir removes by decoded names and leaves names that are not UTF-8 behind.
struct RemovedAfter {
  std::string path;
  ~RemovedAfter() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

bool MakeFile(const std::string& path) { return std::ofstream(path, std::ios::binary).put('x').good(); }
bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

// What a file manager puts into a drag: every byte but the unreserved ones percent-encoded.
QByteArray FileUri(const std::string& path) {
  return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/");
}

bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// The paths xorriso lists in the image, as bytes: Rock Ridge names, or the Joliet ones.
std::set<std::string> ImagePaths(const QString& image, bool rockRidge) {
  QProcess xorriso;
  QStringList arguments;
  if (!rockRidge) arguments << "-read_fs" << "norock";
  xorriso.start("xorriso", arguments << "-indev" << image << "-find" << "/" << "-exec" << "lsdl");
  std::set<std::string> paths;
  if (!xorriso.waitForFinished(60000)) return paths;
  for (const QByteArray& line : xorriso.readAllStandardOutput().split('\n')) {
    const qsizetype quote = line.indexOf('\'');
    if (quote >= 0) paths.insert(line.mid(quote + 1, line.lastIndexOf('\'') - quote - 1).toStdString());
  }
  return paths;
}

// The process's C library locale for one test, put back afterwards.
class LocaleForTest {
 public:
  explicit LocaleForTest(const char* name) : before_(std::setlocale(LC_ALL, nullptr)) {
    switched_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~LocaleForTest() { std::setlocale(LC_ALL, before_.c_str()); }
  bool Switched() const { return switched_; }

 private:
  std::string before_;
  bool switched_ = false;
};

enum class Route { AddFiles, AddFolder, FileManagerDrop, ExplorerDrag };

// The explorer pane's file model never shows a name that is not UTF-8: it looks the decoded
// name up on disk, finds nothing and drops the entry.
bool Reaches(Route route, const NameCase& name) { return route != Route::ExplorerDrag || name.utf8; }

// The explorer pane's drag of every entry of folder: the pane selects them and makes the mime
// data as it does for a real drag; the list's drop handlers take it with the pane as source.
void DragFromExplorer(Fixture& fixture, const QString& folder, qsizetype entries) {
  TfrmMain& window = *fixture.window;
  window.Explorer->SetCurrentFolder(folder);
  QAbstractItemView& view = *window.Explorer->ShellListView1();
  auto* model = qobject_cast<QFileSystemModel*>(view.model());
  QVERIFY(model);
  QTRY_COMPARE(model->rowCount(view.rootIndex()), int(entries));
  view.selectAll();
  const std::unique_ptr<QMimeData> mime(model->mimeData(view.selectionModel()->selectedRows()));
  QCOMPARE(mime->urls().size(), int(entries));
  DropTargets& drops = *window.findChild<DropTargets*>();
  const voluminar::ui::DragState drag{&view, BelowTheItems(*window.ListView1), mime.get()};
  QVERIFY(drops.ListView1DragOver(drag));
  drops.ListView1DragDrop(drag);
}

class NamesTest : public QObject {
  Q_OBJECT

 private slots:
  void everyNameComesThroughWhole_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<QByteArray>("locale");
    const std::pair<const char*, Route> routes[] = {{"Add files", Route::AddFiles},
                                                    {"Add folder", Route::AddFolder},
                                                    {"file manager drop", Route::FileManagerDrop},
                                                    {"explorer drag", Route::ExplorerDrag}};
    for (const auto& [label, route] : routes)
      for (const char* locale : {"C", "C.UTF-8"})
        QTest::addRow("%s, %s", label, locale) << int(route) << QByteArray(locale);
  }
  void everyNameComesThroughWhole() {
    QFETCH(int, route);
    QFETCH(QByteArray, locale);
    const LocaleForTest switched(locale.constData());
    if (!switched.Switched()) QSKIP("this locale is not installed here");
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    VolumeProperties properties = Project->ReadVolumeProperties();
    properties.rockRidge = true;  // the Rock Ridge names are made as the files are added
    Project->ApplyVolumeProperties(properties);

    const std::string disk = QFile::encodeName(fixture.Path("disk")).toStdString();
    const RemovedAfter removed{disk};
    QVERIFY(MakeFolder(disk));
    const Route way = Route(route);
    QStringList chosen;  // as Qt's choosers give them
    QByteArray uriList;
    for (const NameCase& name : Names()) {
      const std::string path = disk + '/' + name.bytes;
      QVERIFY2(way == Route::AddFolder ? MakeFolder(path) && MakeFile(path + "/inside.txt") : MakeFile(path), name.label);
      if (!Reaches(way, name)) continue;
      chosen << QFile::decodeName(QByteArray::fromStdString(path));
      uriList += FileUri(path) + "\r\n";
    }
    QMimeData fileManager;
    fileManager.setData("text/uri-list", uriList);
    switch (way) {
      case Route::AddFiles:
        fixture.AddFiles(chosen);
        break;
      case Route::AddFolder:
        for (const QString& folder : chosen) fixture.AddDirectory(folder);
        break;
      case Route::FileManagerDrop:
        QVERIFY(DropFromOutside(*window.ListView1, BelowTheItems(*window.ListView1), fileManager));
        break;
      case Route::ExplorerDrag:
        DragFromExplorer(fixture, fixture.Path("disk"), chosen.size());
        break;
    }
    QCOMPARE(fixture.Errors(), QStringList());
    for (const NameCase& name : Names()) {
      if (!Reaches(way, name)) continue;
      const QTreeWidgetItem* item = ItemNamed(*window.ListView1, name.shown);
      QVERIFY2(item, qPrintable(QString("%1 not in %2").arg(name.label, Captions(*window.ListView1).join(", "))));
      QVERIFY2(NodeOf(item)->SourcePath == disk + '/' + name.bytes, name.label);
    }

    if (!HaveTool("xorriso")) QSKIP("xorriso is not installed: the saved image's names are not read back");
    const QString image = fixture.Path("names.iso");
    fixture.dialogs.saveFile = image;
    window.acSaveAs->trigger();
    QCOMPARE(fixture.Errors(), QStringList());
    const std::set<std::string> rockRidge = ImagePaths(image, true);
    const std::set<std::string> joliet = ImagePaths(image, false);
    for (const NameCase& name : Names()) {
      if (!Reaches(way, name)) continue;
      QVERIFY2(rockRidge.count('/' + name.bytes), name.label);
      QVERIFY2(joliet.count('/' + name.shown.toStdString()), name.label);
    }
  }

  void namesReadFromAUriListAreItsBytes_data() {
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<QByteArrayList>("paths");
    QTest::newRow("a byte that is not UTF-8") << QByteArray("file:///tmp/caf%E9.txt\r\n") << QByteArrayList{"/tmp/caf\xE9.txt"};
    QTest::newRow("localhost, a blank, a folder's slash")
        << QByteArray("file://localhost/tmp/a%20b/\r\nfile:/tmp/c\n") << QByteArrayList{"/tmp/a b", "/tmp/c"};
    QTest::newRow("an encoded '#', a fragment, a '%' without digits")
        << QByteArray("file:///tmp/x%23y#part\r\nfile:///tmp/100%\r\nfile:///tmp/%zz\r\n")
        << QByteArrayList{"/tmp/x#y", "/tmp/100%", "/tmp/%zz"};
    QTest::newRow("passed over: comments, other hosts and schemes, a NUL")
        << QByteArray("# from a file manager\r\nfile://elsewhere/tmp/a\r\nhttps://example.org/b\r\nfile:///tmp/c%00d\r\n")
        << QByteArrayList{};
  }
  void namesReadFromAUriListAreItsBytes() {
    QFETCH(QByteArray, uriList);
    QFETCH(QByteArrayList, paths);
    QByteArrayList read;
    for (const std::string& path : LocalPathsOfUriList(uriList)) read << QByteArray::fromStdString(path);
    QCOMPARE(read, paths);
  }

  // A chooser's path is found again component by component; two names that read the same are
  // refused, naming the folder, and nothing is added.
  void aChoosersPathIsFoundAgainOrRefused() {
    Fixture fixture;
    const std::string folder = QFile::encodeName(fixture.folder.path()).toStdString() + "/d\xE9";  // not UTF-8 either
    const RemovedAfter removed{folder};
    QVERIFY(MakeFolder(folder));
    QVERIFY(MakeFile(folder + "/f\xE8.txt"));
    const auto shown = [](const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); };
    QCOMPARE(LocalPathBytes(shown(folder + "/f\xE8.txt")).bytes, folder + "/f\xE8.txt");
    QCOMPARE(LocalPathBytes(shown(folder + "/new.iso")).bytes, folder + "/new.iso");  // a target still to be made

    QVERIFY(MakeFile(folder + "/twin\xE1"));
    QVERIFY(MakeFile(folder + "/twin\xE2"));
    fixture.AddFiles({shown(folder + "/twin\xE1"), shown(folder + "/f\xE8.txt")});
    const QStringList errors = fixture.Errors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().contains("the folder " + shown(folder) + " holds 2 names"), qPrintable(errors.front()));
    QCOMPARE(Captions(*fixture.window->ListView1), QStringList({"f%E8.txt"}));
  }

  void volumeTextsTypedInPropertiesStayWhole_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // what the edit holds afterwards
    QTest::addColumn<QByteArray>("iso");  // the primary descriptor's 32 bytes, zeros left out
    QTest::addColumn<QString>("joliet");  // the Joliet descriptor's 16 units
    const QString smile = QString::fromUtf8("😀");
    QTest::newRow("emoji kept") << smile + " party" << smile + " party" << (smile + " party").toUtf8() << smile + " party";
    QTest::newRow("cut at the input limit, not inside a pair")
        << QString(31, 'A') + smile << QString(31, 'A') << QByteArray(31, 'A') << QString(16, 'A');
    QTest::newRow("cut to each field by whole characters")
        << smile.repeated(9) << smile.repeated(9) << smile.repeated(8).toUtf8() << smile.repeated(8);
  }
  void volumeTextsTypedInPropertiesStayWhole() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, iso);
    QFETCH(QString, joliet);
    Fixture fixture;
    fixture.dialogs.exec = [&](QDialog& dialog) {
      auto& prop = dynamic_cast<TfrmProp&>(dialog);
      prop.Edit1->clear();
      prop.Edit1->insert(typed);  // as a paste or an input method gives it
      QCOMPARE(prop.Edit1->text(), shown);
      prop.btnOK->click();
    };
    fixture.window->acprop->trigger();
    QCOMPARE(Project->ReadVolumeProperties().texts[voluminar::kVolumeId], iso.toStdString());
    QString jolietLabel;
    for (std::size_t i = 0; i < 32; i += 2) {
      const auto unit = char16_t((Project->FSvd[40 + i] << 8) | Project->FSvd[41 + i]);
      if (unit != 0) jolietLabel += QChar(unit);
    }
    QCOMPARE(jolietLabel, joliet);
  }

  // A text the dialog only shows is written back as it was, bytes that are not UTF-8 too.
  void aVolumeTextLeftAloneKeepsItsBytes() {
    Fixture fixture;
    VolumeProperties properties = Project->ReadVolumeProperties();
    properties.texts[voluminar::kPublisherId] = "caf\xE9";
    Project->ApplyVolumeProperties(properties);
    fixture.dialogs.exec = [](QDialog& dialog) { dynamic_cast<TfrmProp&>(dialog).btnOK->click(); };
    fixture.window->acprop->trigger();
    QCOMPARE(Project->ReadVolumeProperties().texts[voluminar::kPublisherId], std::string("caf\xE9"));
  }
};

}  // namespace

int RunNamesTests(int argc, char** argv) {
  NamesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "names_test.moc"
