// Runs every group of the desktop app's tests in one QApplication.
#include <QApplication>

#include "ui/ui_tests.h"

int main(int argc, char** argv) {
  // Must exist before any group creates a widget, and outlives them all.
  QApplication application(argc, argv);
  QApplication::setApplicationName("Voluminar");
  int failures = 0;
  failures += RunIniFileTests(argc, argv);
  failures += RunBurnWindowTests(argc, argv);
  failures += RunMainWindowTests(argc, argv);
  failures += RunDialogTests(argc, argv);
  failures += RunDataViewTests(argc, argv);
  failures += RunDataViewKeysTests(argc, argv);
  failures += RunDataViewFeedbackTests(argc, argv);
  failures += RunRecordTimesTests(argc, argv);
  failures += RunAudioViewTests(argc, argv);
  failures += RunDriveWindowTests(argc, argv);
  failures += RunExplorerPaneTests(argc, argv);
  failures += RunDragDropTests(argc, argv);
  failures += RunHelpTests(argc, argv);
  failures += RunNamesTests(argc, argv);
  // The sum is reduced to 0 or 1 because a Unix exit status keeps only the low 8 bits: 256
  // failures returned as they are would read as success.
  return failures == 0 ? 0 : 1;
}
