#pragma once
// The main window as the UI tests open it: on the offscreen screen, with its own settings
// file, and boxes and choosers that answer as the test says.

#include <QString>
#include <QTest>
#include <memory>

#include "core/platform/interaction.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"

namespace voluminar::ui::test {

inline std::unique_ptr<TfrmMain> ShowTestWindow(Interaction& interaction, DialogRunner& dialogs,
                                                const QString& settingsFile) {
  MainWindowOptions options;
  options.interaction = &interaction;
  options.dialogs = &dialogs;
  options.settingsFile = settingsFile;
  auto window = std::make_unique<TfrmMain>(options);
  window->setWindowState(Qt::WindowNoState);
  window->resize(1024, 705);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) qWarning("window not exposed");
  return window;
}

}  // namespace voluminar::ui::test
