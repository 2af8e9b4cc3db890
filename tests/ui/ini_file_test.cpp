// The settings file's reader and writer.
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <sstream>

#include "ui/ini_file.h"
#include "ui/ui_tests.h"

using voluminar::ui::ParseIniInteger;
using voluminar::ui::TIniFile;

namespace {

// Checks the settings file's number rules, its tolerant reading and its careful rewriting. ReadAll
// and WriteAll move raw bytes in binary mode, so line ends reach the reader, and come back from
// the writer, exactly as they are. The number rules are tried on ParseIniInteger alone; the other
// tests go through a file in a temporary folder, where changes made with the Write methods are
// checked after UpdateFile.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before a
// TIniFile opens the path.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

class IniFileTest : public QObject {
  Q_OBJECT

 private slots:
  void readsIntegersByTheFileRules_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");  // -7 is the default the reader falls back to
    QTest::newRow("decimal") << "400" << 400;
    QTest::newRow("blanks around") << "  400 " << 400;
    QTest::newRow("negative") << "-12" << -12;
    QTest::newRow("hex") << "0x190" << 400;
    QTest::newRow("hex upper X") << "0X1f" << 31;
    // Hex is taken as a 32-bit pattern, so all bits set gives -1 rather than an overflow. One
    // digit more, as in the next row, is refused.
    QTest::newRow("hex all bits") << "0xFFFFFFFF" << -1;
    QTest::newRow("hex too wide") << "0x100000000" << -7;
    QTest::newRow("not a number") << "wide" << -7;
    QTest::newRow("number then text") << "12px" << -7;
    QTest::newRow("empty") << "" << -7;
    QTest::newRow("bare 0x") << "0x" << -7;
    // This is 2 to the power 32; cut to 32 bits it would wrongly read as 0.
    QTest::newRow("beyond 32 bits") << "4294967296" << -7;
    // Written as a subtraction because 2147483648 does not fit an int, so the literal could not
    // simply be negated.
    QTest::newRow("smallest") << "-2147483648" << -2147483647 - 1;
    QTest::newRow("decimal point") << "1.5" << -7;
  }
  void readsIntegersByTheFileRules() {
    QFETCH(QString, value);
    QFETCH(int, expected);
    // No row has -7 as its input, so -7 here can only mean that the parser gave no value.
    QCOMPARE(ParseIniInteger(value.toStdString()).value_or(-7), expected);
  }

  void readsSectionsAndKeysInAnyCaseAndBooleansAsNonZero() {
    QTemporaryDir folder;
    const std::string path = folder.filePath("Voluminar.ini").toStdString();
    // Names differ in case from those asked for below, one line has blanks around '=', and the
    // lines end in CRLF; none of this may disturb a value.
    WriteAll(path, "; kept\r\n[file explorer]\r\nVISIBLE=0x2\r\nheight = 300\r\n[TreeView]\r\nWidth=abc\r\n");
    const TIniFile ini(path);
    // The value is 2, so a test for exactly 1 would fail here.
    QCOMPARE(ini.ReadBool("File Explorer", "Visible", false), true);
    QCOMPARE(ini.ReadInteger("File Explorer", "Height", 400), 300);
    QCOMPARE(ini.ReadInteger("TreeView", "Width", 250), 250);
    QCOMPARE(ini.ReadInteger("Audio List", "Panel1", 200), 200);
  }

  void writingKeepsWhatItDoesNotKnow() {
    QTemporaryDir folder;
    const std::string path = folder.filePath("Voluminar.ini").toStdString();
    WriteAll(path, "; comment\n[TreeView]\nwidth=100\nColour=red\n\n[Other]\nx=1\n");
    TIniFile ini(path);
    // The existing line is replaced in place and takes the new spelling, width becoming Width. The
    // new Height goes after Colour, before the blank line that closes the section, and the unknown
    // section goes to the end of the file.
    ini.WriteInteger("TreeView", "Width", 260);
    ini.WriteInteger("TreeView", "Height", 5);
    ini.WriteBool("File Explorer", "Visible", false);
    ini.UpdateFile();
    QCOMPARE(QString::fromStdString(ReadAll(path)),
             QString("; comment\n[TreeView]\nWidth=260\nColour=red\nHeight=5\n\n[Other]\nx=1\n\n"
                     "[File Explorer]\nVisible=0\n"));
  }

  void missingFileReadsEmptyAndIsCreatedWithItsFolder() {
    QTemporaryDir folder;
    const std::string path = folder.filePath("config/Voluminar/Voluminar.ini").toStdString();
    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("TreeView", "Width", 250), 250);
    // The value equals the default just read, yet it must still be written. Neither folder above
    // the file exists, so UpdateFile has to make both.
    ini.WriteInteger("TreeView", "Width", 250);
    ini.UpdateFile();
    QCOMPARE(QString::fromStdString(ReadAll(path)), QString("[TreeView]\nWidth=250\n"));
  }
};

int RunIniFileTests(int argc, char** argv) {
  IniFileTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ini_file_test.moc"
