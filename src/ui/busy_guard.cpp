// Keeping commands away from the project while long work runs.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QToolButton>

#include "core/platform/interaction.h"
#include "ui/main_window.h"
#include "ui/qt_interaction.h"

namespace voluminar::ui {

TfrmMain::BusyGuard::BusyGuard(TfrmMain& window) : window_(window), acquired_(!window.FBusy) {
  if (!acquired_) {
    QApplication::beep();
    return;
  }
  window_.FBusy = true;
  window_.FQtInteraction->ClearCancel();
}

TfrmMain::BusyGuard::~BusyGuard() {
  if (!acquired_) return;
  window_.FBusy = false;
  window_.SetCancelShown(false);
}

void TfrmMain::AllowCancel() {
  if (FBusy) SetCancelShown(true);
}

void TfrmMain::SetCancelShown(bool shown) {
  btnCancel->setEnabled(true);
  btnCancel->setVisible(shown);
}

void TfrmMain::RunCommand(void (TfrmMain::*handler)()) {
  BusyGuard busy(*this);
  if (!busy) return;
  try {
    (this->*handler)();
  } catch (const std::exception& failure) {
    FInteraction->Error(failure.what());
  }
}

// While busy, the person's input to this window goes nowhere but to the Cancel button.
// Painting, resizing and the message boxes of the work itself (their own windows) go on.
// Otherwise the views' keys are looked at here, before the views take them.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (!FBusy) {
    if (event->type() == QEvent::KeyPress && ViewKeyPressed(watched, *static_cast<QKeyEvent*>(event))) return true;
    return QMainWindow::eventFilter(watched, event);
  }
  if (!watched->isWidgetType()) return QMainWindow::eventFilter(watched, event);
  bool beep = false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
      beep = true;
      break;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      break;
    default:
      return QMainWindow::eventFilter(watched, event);
  }
  const auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != this || widget == btnCancel) return QMainWindow::eventFilter(watched, event);
  if (beep) QApplication::beep();
  return true;
}

}  // namespace voluminar::ui
