// How long the data view takes to show big folders and big images, and how long the window
// goes without handling events meanwhile. Runs on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen ui_list_bench [files-in-folder] [files-in-image]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/model/cindervale.h"
#include "core/platform/interaction.h"
#include "ui/app_globals.h"
#include "ui/main_window.h"
#include "ui/node_item.h"

namespace {

using voluminar::ui::Project;
using voluminar::ui::TfrmMain;

// Both benchmarks pick an entry by file number modulo the array's length, so the types repeat
// every nine files and the ninth has no extension: file 8 gets "", file 9 gets ".txt" again.
constexpr const char* kExtensions[] = {".txt", ".jpg", ".pdf", ".c", ".h", ".mp3", ".zip", ".dat", ""};

// The longest time the event loop waited for the window's thread while work ran.
class StallMeter {
 public:
  // The timer can fire only when the thread gets back to its event loop, so the gap between two
  // ticks shows how long events waited. The 5 ms interval is part of each gap, so a window that is
  // never held up still reads about 5, not 0.
  StallMeter() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    longest_ = 0;
    clock_.start();
    timer_.start();
  }
  // The last Tick counts the time since the timer last fired. Without it, work that never let the
  // event loop run would report 0 instead of its whole length. Start must come first, as it sets
  // the clock that Tick reads.
  qint64 Stop() {
    Tick();
    timer_.stop();
    return longest_;
  }

 private:
  // restart() returns the milliseconds since the previous tick and begins the next gap in one
  // step, so no time falls between two gaps.
  void Tick() {
    longest_ = std::max(longest_, clock_.restart());
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

// Says nothing, but lets the window handle its events when the engine offers, as the app does.
class PumpingInteraction final : public voluminar::Interaction {
 public:
  void Error(const std::string&) override {}
  void Warning(const std::string&) override {}
  void Information(const std::string&) override {}
  voluminar::Answer AskYesNo(const std::string&) override { return voluminar::Answer::No; }
  voluminar::Answer AskYesNoCancel(const std::string&) override { return voluminar::Answer::No; }
  int SelectTrack(const std::vector<voluminar::TrackChoice>&) override { return -1; }
  void Progress(int) override {}
  void ProgressText(const std::string&) override {}
  // Each call also lets StallMeter's timer fire in the middle of an opening; work between two
  // calls counts as one wait.
  void ProcessEvents() override { QCoreApplication::processEvents(); }
};

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value; for five it
// returns the third smallest, for an even count the upper of the middle two.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// No file is created on disk: name, time and size are handed to the project directly. File 12, for
// example, becomes "/nowhere/file12.c" with a size of 444.
void FolderOfSyntheticFiles(TfrmMain& window, int files) {
  window.acNewIso->trigger();
  voluminar::CalendarTime time{2024, 5, 6, 7, 8, 9};
  for (int i = 0; i < files; ++i) {
    const std::string name = "/nowhere/file" + std::to_string(i) + kExtensions[i % std::size(kExtensions)];
    Project->AddFromDisk(Project->Root(), name, time, static_cast<uint64_t>(i) * 37, false);
  }
  QTreeWidgetItem* root = window.TreeView1->topLevelItem(0);
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer clock;
    clock.start();
    window.FillFileList(root);
    QCoreApplication::processEvents();  // the paint of the filled list
    runs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  std::printf("folder of %d files: list filled in %.1f ms (median of 5, min %.1f ms), %d items\n", files,
              Median(runs), *std::min_element(runs.begin(), runs.end()), window.ListView1->topLevelItemCount());
}

// Spreads empty files over numbered folders of 1000, so the image's content is nearly all
// directory records. File 2500 becomes tree/d002/f2500.dat. Returns false if a file can't be
// created, or if xorriso is missing, fails or takes longer than ten minutes.
bool MakeImage(const QString& folder, const QString& image, int files) {
  const int perFolder = 1000;
  for (int i = 0; i < files; ++i) {
    const QString dir = QString("%1/tree/d%2").arg(folder).arg(i / perFolder, 3, 10, QChar('0'));
    // The first file of each thousand makes the folder for the rest.
    if (i % perFolder == 0) QDir().mkpath(dir);
    QFile file(QString("%1/f%2%3").arg(dir).arg(i).arg(kExtensions[i % std::size(kExtensions)]));
    if (!file.open(QIODevice::WriteOnly)) return false;
  }
  if (QStandardPaths::findExecutable("xorriso").isEmpty()) return false;
  QProcess xorriso;
  xorriso.start("xorriso", {"-as", "mkisofs", "-J", "-quiet", "-o", image, folder + "/tree"});
  return xorriso.waitForFinished(600000) && xorriso.exitCode() == 0;
}

// The image is built before either clock starts, so only opening and showing it are measured. The
// temporary folder, image included, is deleted on return.
void ImageOfManyFiles(TfrmMain& window, int files) {
  QTemporaryDir folder;
  const QString image = folder.filePath("many.iso");
  if (!MakeImage(folder.path(), image, files)) {
    std::printf("image of %d files: skipped (xorriso missing or failed)\n", files);
    return;
  }
  StallMeter stalls;
  QElapsedTimer clock;
  stalls.Start();
  clock.start();
  const bool opened = window.OpenImageFile(image);
  // Paints what the opening changed, so the time covers showing the tree as well as reading it.
  QCoreApplication::processEvents();
  const double openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const qint64 longestStall = stalls.Stop();
  std::printf("image of %d files: opened and shown in %.1f ms (%s), %d folders in the tree; "
              "longest wait of the event loop %lld ms\n",
              files, openMs, opened ? "ok" : "FAILED", window.TreeView1->topLevelItem(0)->childCount(),
              static_cast<long long>(longestStall));
  QTreeWidgetItem* first = window.TreeView1->topLevelItem(0)->child(0);
  if (!first) return;
  clock.restart();
  // Goes through the tree's selection, where the synthetic folder calls FillFileList directly.
  window.TreeView1->setCurrentItem(first);
  QCoreApplication::processEvents();
  std::printf("  a folder of it (%d files) listed in %.1f ms\n", window.ListView1->topLevelItemCount(),
              static_cast<double>(clock.nsecsElapsed()) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int folderFiles = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int imageFiles = argc > 2 ? std::atoi(argv[2]) : 100000;
  // The options keep a pointer to this object, so it is declared before the window and destroyed
  // after it.
  PumpingInteraction interaction;
  QTemporaryDir settings;
  voluminar::ui::MainWindowOptions options;
  options.interaction = &interaction;
  // A throwaway settings file keeps the user's own settings out of the run.
  options.settingsFile = settings.filePath("Voluminar.ini");
  TfrmMain window(options);
  // A fixed, unmaximized size keeps the painted area the same from run to run.
  window.setWindowState(Qt::WindowNoState);
  window.resize(1024, 705);
  window.show();
  QCoreApplication::processEvents();
  FolderOfSyntheticFiles(window, folderFiles);
  ImageOfManyFiles(window, imageFiles);
  return 0;
}
