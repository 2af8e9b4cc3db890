#pragma once
// A drag from another program through a view's own events: enter, move, drop.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

namespace voluminar::ui::test {

// Returns whether the move was accepted; the drop is sent only then, as the desktop would.
inline bool DropFromOutside(QTreeWidget& view, QPoint at, const QMimeData& mime) {
  QWidget* viewport = view.viewport();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    return false;
  }
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Below the last row: no item there.
inline QPoint BelowTheItems(const QTreeWidget& view) { return QPoint(20, view.viewport()->height() - 5); }

}  // namespace voluminar::ui::test
