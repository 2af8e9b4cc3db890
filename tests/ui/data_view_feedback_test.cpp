// What the data view tells and keeps: the Properties dialog's levels, the word on shortened
// names after a save, the fill gauge after a save that did not end, a file no program opens,
// the list's sort, the choosers' titles and types, and the status bar's path.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include "core/model/cindervale.h"
#include "ui/app_globals.h"
#include "ui/data_view_fixture.h"
#include "ui/elided_label.h"
#include "ui/main_window.h"
#include "ui/prop_dialog.h"
#include "ui/status_bar_ex.h"
#include "ui/ui_tests.h"

using voluminar::VolumeProperties;
using voluminar::ui::ElidedLabel;
using voluminar::ui::Project;
using voluminar::ui::TfrmMain;
using voluminar::ui::TfrmProp;
using namespace voluminar::ui::test;

namespace {

// Reads the project's properties first and changes just four fields, so whatever else the struct
// holds, such as the label, goes back as it was read. Both levels count from zero: isoLevel 1 is
// the dialog's "Level 2" and jolietLevel 1 is "Extended".
void SetFileSystems(bool joliet, bool udf, int isoLevel, int jolietLevel) {
  VolumeProperties properties = Project->ReadVolumeProperties();
  properties.joliet = joliet;
  properties.udf = udf;
  properties.isoLevel = static_cast<uint8_t>(isoLevel);
  properties.jolietLevel = static_cast<uint8_t>(jolietLevel);
  Project->ApplyVolumeProperties(properties);
}

// Keeps the order in which the boxes came up, so a test can compare the whole list; an empty
// result means that no warning was shown.
QStringList Warnings(const RecordingInteraction& interaction) {
  QStringList texts;
  for (const auto& box : interaction.boxes)
    if (box.kind == 'W') texts << QString::fromStdString(box.text);
  return texts;
}

// Qt Test runs the private slots as test functions and calls a slot once for each row of its
// "_data" partner. The slots that need a window build their own Fixture and reach the project
// through the global Project, so settings must be applied after the Fixture exists.
class DataViewFeedbackTest : public QObject {
  Q_OBJECT

 private slots:
  void propertiesKeepTheProjectsLevelsAndDefaultRestores_data() {
    QTest::addColumn<bool>("joliet");
    QTest::addColumn<bool>("udf");
    QTest::addColumn<int>("isoLevel");
    QTest::addColumn<int>("jolietLevel");
    QTest::newRow("Level 1, Standard") << true << false << 0 << 0;
    QTest::newRow("Level 2, Extended, UDF") << true << true << 1 << 1;
    QTest::newRow("Level 1, Extended") << true << false << 0 << 1;
    QTest::newRow("Level 2 without Joliet") << false << false << 1 << 0;
  }
  // The dialog is driven from inside: the exec hook receives it when the action is triggered,
  // checks the controls and presses OK. A check that fails in the lambda returns from the lambda
  // alone, so OK is then not pressed and the later checks still run.
  void propertiesKeepTheProjectsLevelsAndDefaultRestores() {
    QFETCH(bool, joliet);
    QFETCH(bool, udf);
    QFETCH(int, isoLevel);
    QFETCH(int, jolietLevel);
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    SetFileSystems(joliet, udf, isoLevel, jolietLevel);
    // Taken after the settings are applied, so the comparison after OK shows that the dialog wrote
    // back the same set, without spelling out its bits here.
    const int fileSystems = Project->FFileSystems;

    const QString longLabel = "A_LABEL_OF_THIRTY_TWO_CHARACTERS";
    fixture.dialogs.exec = [&](QDialog& dialog) {
      auto& prop = dynamic_cast<TfrmProp&>(dialog);
      QCOMPARE(prop.CheckBox2->isChecked(), joliet);
      QCOMPARE(prop.CheckBox3->isChecked(), udf);
      QVERIFY(prop.RadioGroup1[isoLevel]->isChecked());
      QVERIFY(prop.RadioGroup2[jolietLevel]->isChecked());
      prop.Edit1->setText(longLabel);
      prop.btnOK->click();
    };
    window.acprop->trigger();
    QCOMPARE(int(Project->FIsoNameLevel), isoLevel);
    QCOMPARE(int(Project->FJolietNameLevel), jolietLevel);
    QCOMPARE(int(Project->FFileSystems), fileSystems);
    // The box shows where the label starts.
    QCOMPARE(window.edVL->text(), longLabel);
    // QLineEdit::setText leaves the cursor at the end and scrolls a long text to it, so position 0
    // has to be set on purpose.
    QCOMPARE(window.edVL->cursorPosition(), 0);

    // The second visit starts from the row's own settings, which the first one kept. Button1 must
    // bring every row to the same result, including the one that began without Joliet.
    fixture.dialogs.exec = [](QDialog& dialog) {
      auto& prop = dynamic_cast<TfrmProp&>(dialog);
      prop.Button1->click();
      prop.btnOK->click();
    };
    window.acprop->trigger();
    QCOMPARE(int(Project->FIsoNameLevel), 0);
    QCOMPARE(int(Project->FJolietNameLevel), 0);
    QCOMPARE(int(Project->FFileSystems), 3);
  }

  // The save reopens the image it wrote: UDF and the longer names are still the project's.
  void udfAndExtendedNamesOutliveASave() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    // The name has 84 characters, 80 and the extension: too long for Joliet Standard's 64 but
    // within Extended's 110, so the saved image holds a name that needs the longer form.
    WriteFile(fixture.Path("in/" + QString(80, 'j') + ".txt"), 10);
    fixture.AddFiles({fixture.Path("in/" + QString(80, 'j') + ".txt")});
    SetFileSystems(true, true, 1, 1);
    fixture.dialogs.saveFile = fixture.Path("out.iso");
    window.acSaveAs->trigger();
    QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
    // Shows that the project now belongs to the saved image, so the dialog opened next reports the
    // state after the save and not merely the settings made above.
    QCOMPARE(QString::fromStdString(Project->FImageFile), fixture.Path("out.iso"));
    fixture.dialogs.exec = [](QDialog& dialog) {
      auto& prop = dynamic_cast<TfrmProp&>(dialog);
      QVERIFY(prop.CheckBox2->isChecked());
      QVERIFY(prop.CheckBox3->isChecked());
      QVERIFY(prop.RadioGroup2[1]->isChecked());
      prop.btnCancel->click();
    };
    window.acprop->trigger();
  }

  // The lengths are chosen around the limits. 116 exceeds both 64 and 110, so each Joliet level
  // has to shorten it; 40 exceeds ISO 9660's 31 but fits Joliet's 64, so it counts as shortened
  // only when Joliet is off.
  void statusBarTellsWhatTheSaveShortened_data() {
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<bool>("joliet");
    QTest::addColumn<int>("isoLevel");
    QTest::addColumn<int>("jolietLevel");
    QTest::addColumn<QString>("notice");
    QTest::newRow("Joliet Standard") << 116 << true << 0 << 0
                                     << "1 name was shortened to fit Joliet's 64 characters (Properties: Joliet "
                                        "Extended keeps 110).";
    QTest::newRow("Joliet Extended") << 116 << true << 0 << 1 << "1 name was shortened to fit Joliet's 110 characters.";
    QTest::newRow("ISO 9660 Level 2 alone") << 40 << false << 1 << 0
                                            << "1 name was shortened to fit ISO 9660's 31 characters (Properties: "
                                               "Joliet keeps 64).";
    // The ISO 9660 names are cut to 8.3, but with Joliet those are not the names shown.
    QTest::newRow("names that fit Joliet") << 40 << true << 0 << 0 << "";
  }
  void statusBarTellsWhatTheSaveShortened() {
    QFETCH(int, nameLength);
    QFETCH(bool, joliet);
    QFETCH(int, isoLevel);
    QFETCH(int, jolietLevel);
    QFETCH(QString, notice);
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    // nameLength includes the extension: 116 gives 112 letters and ".txt".
    const QString name = QString(nameLength - 4, 'n') + ".txt";
    WriteFile(fixture.Path("in/" + name), 10);
    // A second file that fits every limit, so the notice must count the shortened names and not
    // the files.
    WriteFile(fixture.Path("in/short.txt"), 10);
    fixture.AddFiles({fixture.Path("in/" + name), fixture.Path("in/short.txt")});
    SetFileSystems(joliet, false, isoLevel, jolietLevel);
    fixture.dialogs.saveFile = fixture.Path("out.iso");
    window.acSaveAs->trigger();
    QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
    QCOMPARE(window.lbNotice->text(), notice);
    // The totals stay in view beside it.
    QVERIFY(window.StatusBar1->Panel(1)->isVisible());
    QVERIFY(window.progressbar1->isVisible());

    // A new project must clear the notice, since it speaks of the save before.
    window.acNewIso->trigger();
    QCOMPARE(window.lbNotice->text(), QString());
  }

  // The two ways a save can stop short: the interaction reports a cancel, or the target lies in a
  // folder that the test never creates.
  void gaugeShowsTheFillAfterASaveThatDidNotEnd_data() {
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("target");
    QTest::newRow("cancelled") << true << "out.iso";
    QTest::newRow("failed") << false << "no such folder/out.iso";
  }
  void gaugeShowsTheFillAfterASaveThatDidNotEnd() {
    QFETCH(bool, cancelled);
    QFETCH(QString, target);
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    // Save progress is written to the same bar that shows the fill, as a percentage. Without this
    // hook the bar might never move during the save, and the final comparison would prove little.
    fixture.interaction.progress = [&window](int percent) { window.progressbar1->setValue(percent); };
    {
      // The folder must exist before open, as QFile does not create it; constructing the QFile
      // touches nothing yet. The inner scope closes the file before it is added.
      QFile big(fixture.Path("in/big.bin"));  // sparse: a fifth of the disc on no disk space
      QVERIFY(QDir().mkpath(fixture.Path("in")));
      QVERIFY(big.open(QIODevice::WriteOnly));
      QVERIFY(big.resize(qint64{130} * 1048576));
    }
    fixture.AddFiles({fixture.Path("in/big.bin")});
    const int fill = window.progressbar1->value();
    // With a fill of 0 the last check could not tell a restored gauge from one that was just
    // reset.
    QVERIFY(fill > 0);
    const QString totals = window.StatusBar1->PanelText(1);

    fixture.interaction.cancelled = cancelled;
    fixture.dialogs.saveFile = fixture.Path(target);
    window.acSaveAs->trigger();
    // A save that did not end must not tie the project to the target file.
    QVERIFY(Project->FImageFile.empty());
    QCOMPARE(window.StatusBar1->PanelText(1), totals);
    QCOMPARE(window.progressbar1->value(), fill);
  }

  void openWithoutAProgramSaysSo_data() {
    QTest::addColumn<bool>("desktopHasAProgram");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("a program") << true << QStringList{};
    QTest::newRow("no program") << false << QStringList{"No program is set to open note.txt."};
  }
  void openWithoutAProgramSaysSo() {
    QFETCH(bool, desktopHasAProgram);
    QFETCH(QStringList, warnings);
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    WriteFile(fixture.Path("in/note.txt"), 4);
    fixture.AddFiles({fixture.Path("in/note.txt")});
    Select(*window.ListView1, {"note.txt"});
    fixture.dialogs.desktopHasAProgram = desktopHasAProgram;
    window.acOpenFile->trigger();
    // The attempt to open is made once in both rows; only its outcome decides whether the warning
    // follows.
    QCOMPARE(fixture.dialogs.opened.size(), 1);
    QCOMPARE(Warnings(fixture.interaction), warnings);
  }

  void sortIsKeptWhenTheListIsRefilled() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QHeaderView& header = *window.ListView1->header();
    QVERIFY(!header.isSortIndicatorShown());  // the list is in the project's order
    WriteFile(fixture.Path("in/small.txt"), 10);
    WriteFile(fixture.Path("in/Big.dat"), 3000);
    WriteFile(fixture.Path("in/mid.txt"), 500);
    WriteFile(fixture.Path("in/Sub/x.txt"), 1);
    WriteFile(fixture.Path("in/Sub/yy.txt"), 2);
    fixture.AddFiles({fixture.Path("in/small.txt"), fixture.Path("in/Big.dat")});
    // The signal stands in for a click on the size column. The first sorts ascending and the
    // second turns it to descending, so 3000 bytes come before 10.
    emit header.sectionClicked(1);
    emit header.sectionClicked(1);
    QCOMPARE(Captions(*window.ListView1), QStringList({"Big.dat", "small.txt"}));

    fixture.AddFiles({fixture.Path("in/mid.txt")});
    QCOMPARE(Captions(*window.ListView1), QStringList({"Big.dat", "mid.txt", "small.txt"}));
    fixture.AddDirectory(fixture.Path("in/Sub"));
    QCOMPARE(Captions(*window.ListView1), QStringList({"Big.dat", "mid.txt", "small.txt", "Sub"}));
    // Entering Sub fills the list with other entries. The 2-byte yy.txt must precede the 1-byte
    // x.txt, which neither name order nor the order on disk by name would give.
    window.TreeView1->setCurrentItem(window.TreeView1->topLevelItem(0)->child(0));
    QCOMPARE(Captions(*window.ListView1), QStringList({"yy.txt", "x.txt"}));
    QVERIFY(header.isSortIndicatorShown());
    QCOMPARE(header.sortIndicatorSection(), 1);
    QCOMPARE(header.sortIndicatorOrder(), Qt::DescendingOrder);
  }

  void choosersAreTitledByTheirCommandAndNameEachPatternOnce() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    window.acOpen->trigger();
    window.acAddfile->trigger();
    window.acLoadBootImg->trigger();
    window.acSaveAs->trigger();
    // Four commands run but three captions are expected, while the filters number four: the save
    // chooser adds a filter and no caption.
    QCOMPARE(fixture.dialogs.captions, QStringList({"Open", "Add files", "Load boot image"}));
    QCOMPARE(fixture.dialogs.filters.size(), 4);
    // "Name(*.a *.b)": one group of patterns, the form Qt takes them from.
    const QRegularExpression oneGroup(R"(^[^()]+\((\*(\.\w+)?)( \*\.\w+)*\)$)");
    for (const QString& filter : fixture.dialogs.filters)
      for (const QString& type : filter.split(";;", Qt::SkipEmptyParts))
        QVERIFY2(oneGroup.match(type).hasMatch(), qPrintable(type));
    // Index 2 follows the order of the triggers above: the boot image chooser was the third.
    const QString boot = fixture.dialogs.filters[2];
    for (const char* pattern : {"*.btf", "*.img", "*.ima", "*.flp", "*.bin", "All files(*)"})
      QVERIFY2(boot.contains(pattern), pattern);
  }

  // The path is far wider than 180 pixels, so the label must put an ellipsis (U+2026) in the
  // middle and keep both ends readable. Only the drawn text is shortened: text() returns the full
  // string with its leading space, and the tooltip gives the path without that space.
  void longPathGivesWayInTheMiddle() {
    ElidedLabel label(Qt::ElideMiddle);
    label.resize(180, 20);
    const QString path = "/home/someone/" + QString(30, 'd') + "/" + QString(30, 'e') + "/the image.iso";
    label.setText(" " + path);
    const QString shown = label.ShownText();
    QVERIFY2(shown.startsWith(" /home/"), qPrintable(shown));
    QVERIFY2(shown.endsWith("image.iso"), qPrintable(shown));
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QCOMPARE(label.toolTip(), path);
    QCOMPARE(label.text(), " " + path);
  }
};

}  // namespace

// Returns qExec's result, which is 0 when every test passed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
int RunDataViewFeedbackTests(int argc, char** argv) {
  DataViewFeedbackTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "data_view_feedback_test.moc"
