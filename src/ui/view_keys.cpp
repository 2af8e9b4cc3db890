// The keys a person expects of the data list, the folder tree and the track list.
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTreeWidget>

#include "ui/main_window.h"
#include "ui/node_item.h"

namespace voluminar::ui {
namespace {

// The keypad's keys count as the main ones.
Qt::KeyboardModifiers Modifiers(const QKeyEvent& key) { return key.modifiers() & ~Qt::KeypadModifier; }

bool Plain(const QKeyEvent& key, Qt::Key which) { return key.key() == which && Modifiers(key) == Qt::NoModifier; }

}  // namespace

bool TfrmMain::ViewKeyPressed(QObject* watched, const QKeyEvent& key) {
  const bool list = watched == ListView1;
  const bool tree = watched == TreeView1;
  const bool tracks = watched == ListView2;
  if (!list && !tree && !tracks) return false;
  // An open name editor keeps its keys, and those it passes on are not the list's.
  const QWidget* focus = QApplication::focusWidget();
  if (focus && focus != watched && static_cast<QWidget*>(watched)->isAncestorOf(focus)) return false;

  if (Plain(key, Qt::Key_Delete)) {
    if (tree)
      RunCommand(&TfrmMain::DeleteTreeFolder);
    else
      RunCommand(&TfrmMain::acDeleteExecute);
    return true;
  }
  if (tracks) {
    if (Plain(key, Qt::Key_F2)) {
      EditTrackCell(ListView2->currentItem(), ListView2->currentColumn());
      return true;
    }
    const bool up = key.key() == Qt::Key_Up;
    if ((up || key.key() == Qt::Key_Down) && Modifiers(key) == Qt::ControlModifier) {
      MoveSelectedTracks(up ? -1 : 1);
      return true;
    }
    return false;
  }
  if (Plain(key, Qt::Key_Backspace) || (key.key() == Qt::Key_Up && Modifiers(key) == Qt::AltModifier)) {
    RunCommand(&TfrmMain::ToolButton16Click);
    return true;
  }
  if (key.matches(QKeySequence::SelectAll)) {
    if (IsDataProject()) ListView1->selectAll();
    return true;
  }
  if (list && (Plain(key, Qt::Key_Return) || Plain(key, Qt::Key_Enter))) {
    ListView1DblClick();
    return true;
  }
  return false;
}

void TfrmMain::DeleteTreeFolder() {
  QTreeWidgetItem* doomed = TreeView1->currentItem();
  if (!IsDataProject() || !doomed || !doomed->parent()) return;  // Root is the disc itself
  const TDirRec* folder = NodeOf(doomed);
  TreeView1->setCurrentItem(doomed->parent());  // the list now shows the folder among its siblings
  ListView1->clearSelection();
  for (int row = 0; row < ListView1->topLevelItemCount(); ++row)
    if (NodeOf(ListView1->topLevelItem(row)) == folder) ListView1->topLevelItem(row)->setSelected(true);
  acDeleteExecute();
}

}  // namespace voluminar::ui
