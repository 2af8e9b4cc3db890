// voluminar: the desktop app. Creates the main window, shows the splash for a moment while
// the event loop is not yet running, then runs it.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform/heap_pages.h"
#include "ui/main_window.h"
#include "ui/splash_window.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Qt ends the process when it finds no display; say so in one line instead.
bool HasDisplay(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0) return true;
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

// The window system draws a window once it has been mapped; wait for that, briefly.
void PaintNow(QWidget& window) {
  window.show();
  QElapsedTimer waited;
  waited.start();
  while (window.windowHandle() && !window.windowHandle()->isExposed() && waited.elapsed() < 500) {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(5);
  }
  window.repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!HasDisplay(argc, argv)) {
    std::fputs("voluminar needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set).\n", stderr);
    return 1;
  }
  voluminar::PreferHugeHeapPages();
  QApplication application(argc, argv);
  QApplication::setApplicationName("Voluminar");

  voluminar::ui::MainWindowOptions options;
  options.commandLineFile = QApplication::arguments().value(1);
  voluminar::ui::TfrmMain frmMain(options);
  {
    voluminar::ui::TfrmFlash splash;
    PaintNow(splash);
    frmMain.setWindowTitle("Voluminar");
    QThread::msleep(1500);
  }
  frmMain.show();  // maximised; its show handler starts the project
  return QApplication::exec();
}
