// The audio view driven through the window's commands: a new Audio CD, its track list, adding
// and deleting tracks, saving the image and opening it again.
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "core/model/cindervale.h"
#include "ui/app_globals.h"
#include "ui/dialog_runner.h"
#include "ui/drag_drop.h"
#include "ui/main_window.h"
#include "ui/recording_interaction.h"
#include "ui/status_bar_ex.h"
#include "ui/test_window.h"
#include "ui/track_item.h"
#include "ui/ui_tests.h"

using voluminar::Answer;
using voluminar::kKindAudio;
using voluminar::kKindData;
using voluminar::TMyTrack;
using voluminar::ui::DialogRunner;
using voluminar::ui::DragState;
using voluminar::ui::DropTargets;
using voluminar::ui::MainWindowOptions;
using voluminar::ui::Project;
using voluminar::ui::TfrmMain;
using voluminar::ui::TrackOf;
using voluminar::ui::test::RecordingInteraction;

namespace {

// Bytes of one sector of CD sound. The tests count lengths and gaps in sectors, 75 to the second,
// so a second of sound takes 75 × 2352 = 176,400 bytes, which the list shows as 0.17M.
constexpr qint64 kSectorBytes = 2352;

// Answers the window's choosers as the test says and notes what each was asked with.
struct ScriptedDialogs final : DialogRunner {
  QString openFile;
  QStringList openFiles;
  QString saveFile;
  int asked = 0;  // choosers and dialogs shown, of any kind
  QString openFilter;
  QString openSelectedFilter;
  QString saveFilter;

  QString OpenFileName(QWidget*, const QString&, const QString&) override {
    ++asked;
    return openFile;
  }
  QStringList OpenFileNames(QWidget*, const QString&, const QString& filter) override {
    ++asked;
    openFilter = filter;
    // Emptied on a plain request, so that a filter left from an earlier one can't pass for this
    // one's.
    openSelectedFilter.clear();
    return openFiles;
  }
  QStringList OpenFileNamesOfType(QWidget* parent, const QString& caption, const QString& filter,
                                  const QString& selectedFilter) override {
    // Goes through OpenFileNames, so the request is counted once and its filter noted. The
    // selected filter has to be stored after that call, which clears it.
    const QStringList chosen = OpenFileNames(parent, caption, filter);
    openSelectedFilter = selectedFilter;
    return chosen;
  }
  QString SaveFileName(QWidget*, const QString& filter, QString*) override {
    ++asked;
    saveFilter = filter;
    return saveFile;
  }
  QString ExistingDirectory(QWidget*, const QString&) override {
    ++asked;
    return {};
  }
  int Exec(QDialog& dialog) override {
    ++asked;
    // The dialog never enters an event loop: reject() sets its result, and the caller gets that at
    // once as if the user had dismissed it.
    dialog.reject();
    return dialog.result();
  }
  bool OpenUrl(const QUrl&) override {
    ++asked;
    return true;
  }
};

// Gives the scripted answer to a Yes/No/Cancel question. The base is still called so that the
// question lands in boxes, where the tests count it; its own answer is dropped.
struct ScriptedInteraction final : RecordingInteraction {
  Answer yesNoCancel = Answer::Cancel;
  Answer AskYesNoCancel(const std::string& text) override {
    RecordingInteraction::AskYesNoCancel(text);
    return yesNoCancel;
  }
};

// The tests that need real sound files call this first and skip themselves where sox is not on the
// path.
bool HaveSox() { return !QStandardPaths::findExecutable("sox").isEmpty(); }

// A WAV of a tone made by sox: 44.1 kHz 16-bit stereo unless told otherwise.
bool MakeWave(const QString& path, double seconds, int rate = 44100, int bits = 16, int channels = 2) {
  QProcess sox;
  sox.start("sox", {"-n", "-r", QString::number(rate), "-b", QString::number(bits), "-c", QString::number(channels),
                    path, "synth", QString::number(seconds), "sine", "440"});
  // False when sox can't be started, runs for more than a minute, crashes or reports an error, so
  // a caller's QVERIFY stops the test before it works with a half-made file.
  return sox.waitForFinished(60000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
}

// The texts of one row from the first column to the last: position, title, performer, gap,
// duration and size.
QStringList Row(const QTreeWidgetItem& item) {
  QStringList texts;
  for (int column = 0; column < item.columnCount(); ++column) texts << item.text(column);
  return texts;
}

// Finds the open cell editor among the children of the list's viewport, or returns null when no
// cell is being edited.
QLineEdit* Editor(const QTreeWidget& list) {
  for (QLineEdit* editor : list.viewport()->findChildren<QLineEdit*>())
    if (editor->isVisible()) return editor;  // closed editors are hidden until deleted
  return nullptr;
}

// Replaces the whole text of the open editor and commits it with Return. A QVERIFY that fails in
// here marks the test as failed but returns from this helper only, so the calling test runs on.
void TypeIntoEditor(QTreeWidget& list, const QString& text) {
  QLineEdit* editor = Editor(list);
  QVERIFY(editor);
  editor->setText(text);
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(0);  // the editor commits through a queued call
}

QList<QStringList> Rows(const QTreeWidget& list) {
  QList<QStringList> rows;
  for (int row = 0; row < list.topLevelItemCount(); ++row) rows << Row(*list.topLevelItem(row));
  return rows;
}

// A window on the offscreen screen whose boxes and choosers never block, with a folder for
// its files.
struct Fixture {
  // The order of these members matters: they are destroyed from the last to the first, so the
  // window goes while the boxes, the choosers and the folder it works with still exist.
  QTemporaryDir folder;
  ScriptedInteraction interaction;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfrmMain> window;

  Fixture() {
    window = voluminar::ui::test::ShowTestWindow(interaction, dialogs, folder.filePath("Voluminar.ini"));
  }

  QString Path(const QString& name) const { return folder.filePath(name); }
  // Needs the window to own a DropTargets child, since the pointer found is dereferenced directly.
  DropTargets& Drops() const { return *window->findChild<DropTargets*>(); }

  // The chooser's answer has to be in place before the command is triggered, because the command
  // asks for it while it runs. An empty list stands for a cancelled chooser.
  void AddFiles(const QStringList& paths) {
    dialogs.openFiles = paths;
    window->acAddfile->trigger();
  }
  // Texts of the error boxes alone, in the order they came. Questions are left out, so a test can
  // count them through boxes.size() while this list stays the same.
  QStringList Errors() const {
    QStringList texts;
    for (const auto& box : interaction.boxes)
      if (box.kind == 'E') texts << QString::fromStdString(box.text);
    return texts;
  }
};

class AudioViewTest : public QObject {
  Q_OBJECT

 private slots:
  void newAudioProjectShowsItsNodeAndStartTexts() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    window.acNewAudio->trigger();
    QCOMPARE(window.Notebook1->currentIndex(), TfrmMain::kPageAudio);
    QCOMPARE(int(Project->FKind), int(kKindAudio));
    QCOMPARE(window.TreeView1->topLevelItemCount(), 1);
    QCOMPARE(window.TreeView1->topLevelItem(0)->text(0), QString("Audio CD"));
    QCOMPARE(window.FCurrentNode, window.TreeView1->topLevelItem(0));
    QCOMPARE(window.TreeView1->currentItem(), window.FCurrentNode);
    QCOMPARE(window.ListView2->topLevelItemCount(), 0);
    QCOMPARE(window.Edit1->text(), QString(" Untitled"));
    QCOMPARE(window.StatusBar1->PanelText(1), QString(" Total: 0M"));
    QCOMPARE(window.StatusBar1->PanelText(3), QString(" Max: 746.9M"));
    QCOMPARE(window.progressbar1->value(), 0);
    QCOMPARE(window.Panel3->text(), QString("Audio CD"));
    // A fresh project counts as unmodified, which is why another one can replace it without the
    // question about saving.
    QVERIFY(!window.Modified());
    QVERIFY(fixture.interaction.boxes.empty());
  }

  void listShowsPositionTitlePerformerGapDurationAndSize() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    window.acNewAudio->trigger();
    // Each case gives a track's fields and the row they must produce. Times read
    // minutes:seconds:sectors: 15010 sectors are 3 × 4500 + 20 × 75 + 10, hence 03:20:10, and
    // 15010 × 2352 bytes are 33.67M. Minutes run past 99 instead of wrapping, a single sector
    // rounds to 0.00M, and without a title the file name keeps its extension.
    const struct {
      std::string source;
      int32_t length;
      int32_t gap;
      std::string title;
      std::string performer;
      QStringList row;
    } cases[] = {
        {"/music/My Song.wav", 15010, 0, "", "", {"1", "My Song.wav", "", "00:00:00", "03:20:10", "33.67M"}},
        // a track of an image has no file
        {"", 1, 150, "", "", {"2", "Track02", "", "00:02:00", "00:00:01", "0.00M"}},
        {"", 0, 0, "", "", {"3", "Track03", "", "00:00:00", "00:00:00", "0.00M"}},
        {"/music/long.mp3", 100 * 60 * 75, 1, "", "", {"4", "long.mp3", "", "00:00:01", "100:00:00", "1009.37M"}},
        // a title of its own goes before the file's name
        {"/music/x.mp3", 75, 150, "Caf\u00e9", "Band", {"5", "Caf\u00e9", "Band", "00:02:00", "00:01:00", "0.17M"}},
    };
    for (const auto& track : cases)
      Project->FTracks.push_back(std::make_unique<TMyTrack>(TMyTrack{.Length = track.length,
                                                                     .SourcePath = track.source,
                                                                     .Pregap = track.gap,
                                                                     .Title = track.title,
                                                                     .Performer = track.performer}));
    // The tracks were put into the project behind the window's back, so the list has to be filled
    // by hand.
    window.FillAudioList();
    QCOMPARE(window.ListView2->topLevelItemCount(), int(std::size(cases)));
    for (int row = 0; row < int(std::size(cases)); ++row) {
      QCOMPARE(Row(*window.ListView2->topLevelItem(row)), cases[row].row);
      // Each row must also lead back to the very track object at the same index, since a matching
      // text alone would not show that a command on the row reaches the right track.
      QCOMPARE(TrackOf(window.ListView2->topLevelItem(row)), Project->FTracks[std::size_t(row)].get());
    }
  }

  void addFilesTakesEachChosenFileAndDeleteRenumbers() {
    if (!HaveSox()) QSKIP("sox is not installed");
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QVERIFY(MakeWave(fixture.Path("a.wav"), 1));
    QVERIFY(MakeWave(fixture.Path("b.wav"), 2));
    QVERIFY(MakeWave(fixture.Path("c.wav"), 1));
    // A file with a supported extension but 5000 equal bytes for content, so it gets past a check
    // of the name and has to be refused when it is read.
    QFile broken(fixture.Path("not sound.flac"));
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write(QByteArray(5000, 'n')) == 5000);
    broken.close();
    window.acNewAudio->trigger();

    // The broken file stands second, with good ones on both sides, which shows that a refusal
    // neither stops the intake nor leaves a hole in the numbering.
    fixture.AddFiles({fixture.Path("a.wav"), fixture.Path("not sound.flac"), fixture.Path("b.wav"), fixture.Path("c.wav")});
    const QStringList filters = fixture.dialogs.openFilter.split(";;");
    QCOMPARE(filters.size(), 6);
    QVERIFY(filters[0].startsWith("Wave files(*.wav)"));
    QVERIFY(filters[1].startsWith("Mp3 files(*.mp3)"));
    QVERIFY(filters[2].startsWith("FLAC files(*.flac)"));
    QVERIFY(filters[3].startsWith("Ogg Vorbis and Opus files(*.ogg *.oga *.opus)"));
    // The chooser opens on the last filter, the one that takes in all the supported extensions,
    // though the single formats come before it.
    QCOMPARE(fixture.dialogs.openSelectedFilter, filters[5]);
    QCOMPARE(filters[5], QString("All supported files(*.wav *.flac *.ogg *.oga *.opus *.aiff *.aif *.aifc *.mp3)"));
    // The refused file is told by the intake, and the window goes on with the next one.
    QCOMPARE(fixture.Errors().size(), 1);
    QVERIFY2(fixture.Errors()[0].contains("not sound.flac' can't be read as sound"), qPrintable(fixture.Errors()[0]));
    // Titled after their files; a gap of 2 seconds in front of all but the first, counted in.
    QCOMPARE(Rows(*window.ListView2), QList<QStringList>({{"1", "a", "", "00:00:00", "00:01:00", "0.17M"},
                                                          {"2", "b", "", "00:02:00", "00:02:00", "0.34M"},
                                                          {"3", "c", "", "00:02:00", "00:01:00", "0.17M"}}));
    // In sectors: 75 for a, 150 + 150 for b with its gap and 150 + 75 for c, together 600. That is
    // 1,411,200 bytes, shown as 1.3M.
    QCOMPARE(Project->FTotalSize, 600 * kSectorBytes);
    QCOMPARE(window.StatusBar1->PanelText(1), QString(" Total: 1.3M"));
    QVERIFY(window.Modified());

    // A cancelled chooser adds nothing.
    fixture.AddFiles({});
    QCOMPARE(window.ListView2->topLevelItemCount(), 3);

    // Deleting the first track: no question, and the others move up.
    window.ListView2->topLevelItem(0)->setSelected(true);
    // The track that becomes the first keeps its gap of 2 seconds, so the total falls by just the
    // 75 sectors of the deleted one: 600 - 75 = 525.
    window.acDelete->trigger();
    QCOMPARE(Rows(*window.ListView2), QList<QStringList>({{"1", "b", "", "00:02:00", "00:02:00", "0.34M"},
                                                          {"2", "c", "", "00:02:00", "00:01:00", "0.17M"}}));
    QCOMPARE(Project->FTotalSize, 525 * kSectorBytes);
    QCOMPARE(window.StatusBar1->PanelText(1), QString(" Total: 1.2M"));
    // Still the one box about the refused file, so neither the cancelled chooser nor the deletion
    // put up another.
    QCOMPARE(fixture.interaction.boxes.size(), 1u);

    // The Delete key in the list is the Delete command.
    window.ListView2->topLevelItem(1)->setSelected(true);
    QTest::keyClick(window.ListView2, Qt::Key_Delete);
    QCOMPARE(Rows(*window.ListView2), QList<QStringList>({{"1", "b", "", "00:02:00", "00:02:00", "0.34M"}}));
    QCOMPARE(Project->FTotalSize, 300 * kSectorBytes);

    // The unsaved tracks are offered for saving before another project replaces them.
    fixture.interaction.yesNoCancel = Answer::Cancel;
    window.acNewIso->trigger();
    QCOMPARE(fixture.interaction.boxes.size(), 2u);
    QCOMPARE(window.Notebook1->currentIndex(), TfrmMain::kPageAudio);
    QCOMPARE(window.ListView2->topLevelItemCount(), 1);
    fixture.interaction.yesNoCancel = Answer::No;
    window.acNewIso->trigger();
    QCOMPARE(window.Notebook1->currentIndex(), TfrmMain::kPageData);
    QCOMPARE(window.ListView2->topLevelItemCount(), 0);
  }

  void commandsOfDataProjectsDoNothingWhileAudio() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    window.acNewAudio->trigger();
    // Pushing the track directly leaves the project unmodified, which the checks of Modified() and
    // the unasked switch to a data project further down rely on. It has neither title nor file,
    // hence the name Track01.
    Project->FTracks.push_back(std::make_unique<TMyTrack>(TMyTrack{.Length = 75}));
    window.FillAudioList();
    const QList<QAction*> dataOnly = {window.acAddDir, window.acNewFolder, window.acRename, window.acprop,
                                      window.acLoadBootImg};
    for (QAction* command : dataOnly) QVERIFY2(!command->isEnabled(), qPrintable(command->text()));
    QVERIFY(!window.ToolButton16->isEnabled());

    // The handlers themselves refuse too, whatever reaches them.
    const std::size_t nodes = Project->NodeCount();
    QTreeWidgetItem* node = window.FCurrentNode;
    // Called directly because a disabled action does not trigger, so going through the actions
    // would never reach the checks inside the handlers.
    window.acAddDirExecute();
    window.acNewFolderExecute();
    window.acRenameExecute();
    window.ToolButton16Click();
    window.acpropExecute();
    window.acLoadBootImgExecute();
    QCOMPARE(fixture.dialogs.asked, 0);
    QCOMPARE(Project->NodeCount(), nodes);
    QCOMPARE(window.TreeView1->topLevelItemCount(), 1);
    QCOMPARE(window.FCurrentNode, node);
    QCOMPARE(Rows(*window.ListView2), QList<QStringList>({{"1", "Track01", "", "00:00:00", "00:01:00", "0.17M"}}));
    QVERIFY(!window.Modified());
    QVERIFY(fixture.interaction.boxes.empty());

    // The context menu offers only Delete, and only for a selected track.
    const auto menu = [&] {
      // The enabled states are worked out when the menu pops up, so the handler has to run before
      // they are read. The flags stand in the order rename, delete, view, open, extract, new
      // folder.
      window.PopupMenu1Popup();
      return QList<bool>{window.miRename->isEnabled(), window.miDelete->isEnabled(), window.miView->isEnabled(),
                         window.miOpen->isEnabled(), window.miExtract->isEnabled(), window.miNewFolder->isEnabled()};
    };
    QCOMPARE(menu(), QList<bool>({false, false, false, false, false, false}));
    window.ListView2->topLevelItem(0)->setSelected(true);
    QCOMPARE(menu(), QList<bool>({false, true, false, false, false, false}));

    // Back in a data project the same commands must come on again, so the audio project does not
    // leave them switched off for good.
    window.acNewIso->trigger();
    for (QAction* command : dataOnly) QVERIFY2(command->isEnabled(), qPrintable(command->text()));
    QVERIFY(window.ToolButton16->isEnabled());
  }

  void savingWithoutTracksIsRefused() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    window.acNewAudio->trigger();
    // A usable name is waiting, so a chooser put up by mistake would lead to real files. The count
    // of zero shows that the refusal comes before the chooser, for Save and for Save As alike.
    fixture.dialogs.saveFile = fixture.Path("empty.cue");
    window.acSave->trigger();
    window.acSaveAs->trigger();
    QCOMPARE(fixture.Errors(), QStringList({"Can't save empty Audio CD image.", "Can't save empty Audio CD image."}));
    QCOMPARE(fixture.dialogs.asked, 0);
    QVERIFY(!QFileInfo::exists(fixture.Path("empty.cue")));
    QVERIFY(!QFileInfo::exists(fixture.Path("empty.bin")));
  }

  void savedImageIsOpenedAgainWithItsTracks() {
    if (!HaveSox()) QSKIP("sox is not installed");
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QVERIFY(MakeWave(fixture.Path("one.wav"), 1));
    QVERIFY(MakeWave(fixture.Path("two.wav"), 2));
    window.acNewAudio->trigger();
    fixture.AddFiles({fixture.Path("one.wav"), fixture.Path("two.wav")});

    // Untitled: Save asks for the sheet's name.
    const QString sheet = fixture.Path("out.cue");
    fixture.dialogs.saveFile = sheet;
    // Adding the files has already been counted as a chooser, so the checks below compare against
    // this number and not against zero.
    const int asked = fixture.dialogs.asked;
    window.acSave->trigger();
    QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
    QCOMPARE(fixture.dialogs.asked, asked + 1);
    QCOMPARE(fixture.dialogs.saveFilter, QString("Cue/bin File(*.cue)"));
    // 75 sectors of the first track, 150 of gap and 150 of the second make 375.
    QCOMPARE(QFileInfo(fixture.Path("out.bin")).size(), 375 * kSectorBytes);  // with the second's gap
    QCOMPARE(window.Edit1->text(), " " + sheet);
    QCOMPARE(QString::fromStdString(Project->FImageFile), sheet);
    QCOMPARE(int(Project->FKind), int(kKindAudio));
    QCOMPARE(window.Notebook1->currentIndex(), TfrmMain::kPageAudio);
    QCOMPARE(window.TreeView1->topLevelItem(0)->text(0), QString("Audio CD"));
    QCOMPARE(Rows(*window.ListView2).size(), 2);
    // mid(3) leaves out position, title and performer and compares gap, duration and size. These
    // have to come through the change from the sound files to the saved image unaltered.
    QCOMPARE(Rows(*window.ListView2)[0].mid(3), QStringList({"00:00:00", "00:01:00", "0.17M"}));
    QCOMPARE(Rows(*window.ListView2)[1].mid(3), QStringList({"00:02:00", "00:02:00", "0.34M"}));
    QVERIFY(!window.Modified());

    // Opened from its sheet, the image is saved in place without a question.
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-2);
    {
      // The time can only be set on an open file, and the block closes it again before the window
      // writes to the same file.
      QFile written(fixture.Path("out.bin"));
      QVERIFY(written.open(QIODevice::ReadWrite));
      QVERIFY(written.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    window.acSave->trigger();
    QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
    QCOMPARE(fixture.dialogs.asked, asked + 1);
    QVERIFY(QFileInfo(fixture.Path("out.bin")).lastModified() > longAgo.addDays(1));
    QCOMPARE(QFileInfo(fixture.Path("out.bin")).size(), 375 * kSectorBytes);
    QCOMPARE(window.ListView2->topLevelItemCount(), 2);

    // The image's own track is copied into a new image: delete the first, Save As.
    window.ListView2->topLevelItem(0)->setSelected(true);
    window.acDelete->trigger();
    QVERIFY(window.Modified());
    fixture.dialogs.saveFile = fixture.Path("again.cue");
    window.acSaveAs->trigger();
    QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
    // It keeps the gap its file held in front of it.
    QCOMPARE(QFileInfo(fixture.Path("again.bin")).size(), 300 * kSectorBytes);
    QCOMPARE(window.Edit1->text(), " " + fixture.Path("again.cue"));
    QCOMPARE(Rows(*window.ListView2)[0].mid(3), QStringList({"00:02:00", "00:02:00", "0.34M"}));
    QVERIFY(!window.Modified());
  }

  // Title, Performer and Gap are typed in place (F2 on the row, or a double-click on the cell);
  // the album's texts above the list; a gap that is no time is refused and told.
  void titlesPerformersAndGapsAreEditedInPlace() {
    if (!HaveSox()) QSKIP("sox is not installed");
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    QVERIFY(MakeWave(fixture.Path("a.wav"), 1));
    QVERIFY(MakeWave(fixture.Path("b.wav"), 1));
    window.acNewAudio->trigger();
    fixture.AddFiles({fixture.Path("a.wav"), fixture.Path("b.wav")});
    QTreeWidget& list = *window.ListView2;

    list.setCurrentItem(list.topLevelItem(1), 0);
    QTest::keyClick(&list, Qt::Key_F2);  // on any column: the title
    // Blanks and the tab around the text are trimmed, while the double quotes inside it stay in
    // the project. They change only in the sheet, where the last check of this test finds single
    // quotes.
    TypeIntoEditor(list, "  Second \"Song\"\t");
    QCOMPARE(list.topLevelItem(1)->text(1), QString("Second \"Song\""));
    QCOMPARE(Project->FTracks[1]->Title, std::string("Second \"Song\""));

    // A plain number is taken as seconds: 1.5 × 75 = 112.5 sectors, rounded to 113, which is 1
    // second and 38 sectors. A text with colons is minutes:seconds:sectors, so 00:03:10 is 3 × 75
    // + 10 = 235. The edits follow one another on the same track, and the last one leaves the gap
    // checked below.
    const struct {
      int column;
      QString typed;
      QString shown;
    } edits[] = {{2, "The Band", "The Band"}, {3, "0", "00:00:00"}, {3, "1.5", "00:01:38"}, {3, "00:03:10", "00:03:10"}};
    for (const auto& edit : edits) {
      window.EditTrackCell(list.topLevelItem(1), edit.column);
      TypeIntoEditor(list, edit.typed);
      QCOMPARE(list.topLevelItem(1)->text(edit.column), edit.shown);
    }
    QCOMPARE(Project->FTracks[1]->Performer, std::string("The Band"));
    QCOMPARE(Project->FTracks[1]->Pregap, 235);
    // The changed gap is counted into the total at once: 75 sectors for the first track, then 235
    // of gap and 75 of sound for the second.
    QCOMPARE(Project->FTotalSize, (75 + 235 + 75) * kSectorBytes);
    QVERIFY(fixture.Errors().isEmpty());

    // A text that can't be read as a time must change neither the cell nor the track; both keep
    // the 235 sectors of the last good edit.
    window.EditTrackCell(list.topLevelItem(1), 3);
    TypeIntoEditor(list, "soon");
    QCOMPARE(fixture.Errors().size(), 1);
    QVERIFY2(fixture.Errors()[0].startsWith("'soon' is no gap"), qPrintable(fixture.Errors()[0]));
    QCOMPARE(list.topLevelItem(1)->text(3), QString("00:03:10"));
    QCOMPARE(Project->FTracks[1]->Pregap, 235);

    // A double-click opens the cell's own editor.
    const QRect cell = list.visualItemRect(list.topLevelItem(0));
    // A point in the viewport's coordinates, 5 pixels inside the performer column at the height of
    // the first row. The mouse events go to the viewport for the same reason.
    const QPoint performer(list.header()->sectionViewportPosition(2) + 5, cell.center().y());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, performer);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, performer);
    TypeIntoEditor(list, "Soloist");
    QCOMPARE(Project->FTracks[0]->Performer, std::string("Soloist"));

    // The album's texts reach the project while they are typed, without Return or a change of
    // focus.
    QTest::keyClicks(window.edAlbumTitle, "Live");
    QTest::keyClicks(window.edAlbumPerformer, "All of us");
    QCOMPARE(Project->FAlbumTitle, std::string("Live"));
    QCOMPARE(Project->FAlbumPerformer, std::string("All of us"));

    // The sheet carries them.
    fixture.dialogs.saveFile = fixture.Path("titled.cue");
    window.acSaveAs->trigger();
    // The one error is the refused gap from before; saving adds none.
    QVERIFY2(fixture.Errors().size() == 1, qPrintable(fixture.Errors().join('\n')));
    QFile sheet(fixture.Path("titled.cue"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(sheet.readAll());
    // The file was opened without text mode, so its line ends are compared as written. The second
    // track's gap begins where the first track's 75 sectors end, at 00:01:00, and its sound 235
    // sectors later: 75 + 235 = 310 = 4 × 75 + 10, or 00:04:10.
    for (const char* line : {"TITLE \"Live\"\r\nPERFORMER \"All of us\"\r\nFILE", "TITLE \"a\"\r\n      PERFORMER \"Soloist\"\r\n",
                             "TITLE \"Second 'Song'\"\r\n      PERFORMER \"The Band\"\r\n      INDEX 00 00:01:00\r\n      INDEX 01 00:04:10"})
      QVERIFY2(text.contains(line), qPrintable(text));
  }

  // Ctrl+Up and Ctrl+Down move each selected track past its neighbour; a drag within the list puts
  // them in front of the track dropped on, or at the end below the last.
  void tracksMoveByKeysAndByDrag() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    window.acNewAudio->trigger();
    // The four tracks share length and source and differ in their titles alone, so the order can
    // be read as a word.
    for (const char* title : {"A", "B", "C", "D"})
      Project->FTracks.push_back(std::make_unique<TMyTrack>(TMyTrack{.Length = 75, .SourcePath = "/m/x.wav", .Title = title}));
    window.FillAudioList();
    QTreeWidget& list = *window.ListView2;
    // Reads the order from the list and from the project. Where the two differ it returns a
    // sentence that can't equal an expected order, so each comparison below checks both at once.
    const auto titles = [&] {
      QString order;
      for (int row = 0; row < list.topLevelItemCount(); ++row) order += list.topLevelItem(row)->text(1);
      QString project;
      for (const auto& track : Project->FTracks) project += QString::fromStdString(track->Title);
      return order == project ? order : order + " but the project has " + project;
    };
    const auto select = [&](std::initializer_list<int> rows) {
      list.clearSelection();
      for (const int row : rows) list.topLevelItem(row)->setSelected(true);
    };

    select({2});
    QTest::keyClick(&list, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(titles(), QString("ACBD"));
    QCOMPARE(list.topLevelItem(1)->text(0), QString("2"));  // renumbered
    // The selection goes along with the moved track, which lets the next key press move the same
    // one again.
    QVERIFY(list.topLevelItem(1)->isSelected());
    QVERIFY(window.Modified());
    QTest::keyClick(&list, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(&list, Qt::Key_Up, Qt::ControlModifier);  // already first: stays
    QCOMPARE(titles(), QString("CABD"));
    // C and B are selected in CABD. C passes A and B passes D, which gives ACDB; on the second
    // press B has no neighbour left below it, and C alone passes D.
    select({0, 2});
    QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(titles(), QString("ACDB"));
    QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(titles(), QString("ADCB"));  // B is last already; C moves on

    // A drag of the list's own rows: in front of the row dropped on, or at the end.
    const auto dropOn = [&](int row) {
      const QPoint at = row < list.topLevelItemCount() ? list.visualItemRect(list.topLevelItem(row)).center()
                                                       : QPoint(5, list.viewport()->height() - 2);
      const DragState drag{&list, at, nullptr};
      QVERIFY(fixture.Drops().ListView2DragOver(drag));
      fixture.Drops().ListView2DragDrop(drag);
    };
    select({3});
    dropOn(0);
    QCOMPARE(titles(), QString("BADC"));
    // B and A are dragged together and keep their order at the end: BADC becomes DCBA.
    select({0, 1});
    dropOn(4);
    QCOMPARE(titles(), QString("DCBA"));
  }

  // A pair written by hand as other tools write it; it used to open as an empty page.
  void openingAnAudioImageShowsItsTracks() {
    Fixture fixture;
    TfrmMain& window = *fixture.window;
    {
      QFile bin(fixture.Path("disc.bin"));
      QVERIFY(bin.open(QIODevice::WriteOnly));
      // 300 sectors, divided by the sheet at 00:02:00, sector 150, into two tracks of 2 seconds
      // each. The sheet has no INDEX 00, so both gaps are zero. The block ends before the image is
      // opened, which closes both files and puts their contents on disk.
      QVERIFY(bin.resize(300 * kSectorBytes));
      QFile cue(fixture.Path("disc.cue"));
      QVERIFY(cue.open(QIODevice::WriteOnly));
      cue.write("FILE \"disc.bin\" BINARY\n"
                "  TRACK 01 AUDIO\n"
                "    INDEX 01 00:00:00\n"
                "  TRACK 02 AUDIO\n"
                "    INDEX 01 00:02:00\n");
    }
    fixture.dialogs.openFile = fixture.Path("disc.cue");
    window.acOpen->trigger();
    QVERIFY2(fixture.interaction.boxes.empty(), qPrintable(fixture.Errors().join('\n')));
    QCOMPARE(window.Notebook1->currentIndex(), TfrmMain::kPageAudio);
    QCOMPARE(window.Panel3->text(), QString("Audio CD"));
    QCOMPARE(window.Edit1->text(), " " + fixture.Path("disc.cue"));
    QCOMPARE(window.TreeView1->topLevelItem(0)->text(0), QString("Audio CD"));
    QCOMPARE(Rows(*window.ListView2), QList<QStringList>({{"1", "Track01", "", "00:00:00", "00:02:00", "0.34M"},
                                                          {"2", "Track02", "", "00:00:00", "00:02:00", "0.34M"}}));
    QCOMPARE(window.StatusBar1->PanelText(1), QString(" Total: 0.7M"));
  }
};

}  // namespace

// Runs the whole class and returns what qExec does: zero when no test failed.
int RunAudioViewTests(int argc, char** argv) {
  AudioViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "audio_view_test.moc"
