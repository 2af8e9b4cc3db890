// Drops on the folder tree and the data list: moves inside the project, and files added from
// the explorer pane or from another program.
#include <QTreeWidget>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/tree_moves.h"
#include "core/model/unreadable_folders.h"
#include "core/platform/text_codec.h"
#include "ui/app_globals.h"
#include "ui/drag_drop.h"
#include "ui/local_path_bytes.h"
#include "ui/main_window.h"
#include "ui/node_item.h"

namespace voluminar::ui {
namespace {

// A name as the project stores and compares it: bytes that are not UTF-8 as stand-ins.
std::string StoredName(const std::string& path) { return WithStandIns(NameOfPath(path)); }

// Goes by rows, because selectedItems() promises no order, and returns a list of its own so that
// callers may delete each item as they reach it. The pointers still to come stay valid, since one
// call of MoveListItem or MoveTreeItem deletes just the item it was given.
std::vector<QTreeWidgetItem*> SelectedInListOrder(const QTreeWidget& list) {
  std::vector<QTreeWidgetItem*> selected;
  for (int row = 0; row < list.topLevelItemCount(); ++row)
    if (list.topLevelItem(row)->isSelected()) selected.push_back(list.topLevelItem(row));
  return selected;
}

QTreeWidgetItem* SelectedTreeItem(const QTreeWidget& tree) {
  const QList<QTreeWidgetItem*> selected = tree.selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

bool IsFolderItem(const QTreeWidgetItem* item) {
  const TDirRec* node = NodeOf(item);
  return node && IsDirectory(*node);
}

}  // namespace

bool DropTargets::ListView1DragOver(const DragState& drag) {
  if (!IsDataShown()) {
    HideHighlight();
    return false;
  }
  QTreeWidgetItem* item = window_.ListView1->itemAt(drag.position);
  const bool folderItem = IsFolderItem(item);
  // Accepting and highlighting are decided apart. Files from outside are welcome anywhere on the
  // list, but a row lights up only when it is a folder; beside the folders the drop goes into the
  // current one.
  bool accept = false;
  switch (Classify(drag)) {
    case Source::DataList:
      // A selected folder is itself part of what is being dragged, so it cannot be the target.
      accept = folderItem && !item->isSelected();
      break;
    case Source::Explorer:
    case Source::OtherProgram:
      accept = true;
      break;
    case Source::Tree:
    case Source::TrackList:
    case Source::Unknown:
      break;
  }
  ShowHighlight(window_.ListView1, accept && folderItem ? item : nullptr);
  return accept;
}

void DropTargets::ListView1DragDrop(const DragState& drag) {
  HideHighlight();
  if (!IsDataShown()) return;
  // Held to the end of the function, so no other command can change the project while files are
  // read or a message box is open.
  TfrmMain::BusyGuard busy(window_);
  if (!busy) return;
  TCindervale& project = access_.project();
  QTreeWidgetItem* hovered = window_.ListView1->itemAt(drag.position);
  QTreeWidgetItem* target = IsFolderItem(hovered) ? hovered : nullptr;
  const Source source = Classify(drag);
  switch (source) {
    case Source::Explorer:
    case Source::OtherProgram: {
      TDirRec* folder = target ? NodeOf(target) : NodeOf(window_.FCurrentNode);
      // Files from another program dropped beside the items are checked against what the list
      // shows, like Add files; everything else against the folder's stored names.
      const bool againstList = source == Source::OtherProgram && !target;
      for (const std::string& path : DraggedPaths(source, drag.mime))
        AddPath(folder, path, [&](const std::string& added) {
          return againstList ? window_.NameFreeInList(added) : project.NameFreeInFolder(folder, StoredName(added));
        });
      WarnOfUnreadableFolders(project);
      window_.FillTreeBranch(window_.FCurrentNode);
      window_.FillFileList(window_.FCurrentNode);
      window_.FCurrentNode->setExpanded(true);
      window_.TreeView1->setFocus();
      break;
    }
    case Source::DataList:
      if (!target || target->isSelected()) break;
      // Items whose name is already used in the target stay where they are and the rest still
      // move. MoveListItem takes each moved row out of the list, so only the tree needs refilling
      // afterwards.
      for (QTreeWidgetItem* item : SelectedInListOrder(*window_.ListView1))
        if (project.NameFreeInFolder(NodeOf(target), ToEngine(item->text(0)))) MoveListItem(target, item);
      window_.FillTreeBranch(window_.FCurrentNode);
      window_.FCurrentNode->setExpanded(true);
      window_.TreeView1->setFocus();
      break;
    case Source::Tree:
    case Source::TrackList:
    case Source::Unknown:
      break;
  }
  window_.UpdateTotals();
}

bool DropTargets::TreeView1DragOver(const DragState& drag) {
  QTreeWidgetItem* node = IsDataShown() ? window_.TreeView1->itemAt(drag.position) : nullptr;
  const TDirRec* folder = NodeOf(node);
  ExpandWhenResting(node);
  if (!folder) {
    HideHighlight();
    return false;
  }
  bool accept = true;
  switch (Classify(drag)) {
    case Source::Tree: {
      const TDirRec* dragged = NodeOf(SelectedTreeItem(*window_.TreeView1));
      accept = dragged && CanDropOn(*folder, *dragged);
      break;
    }
    case Source::DataList:
      // One item that cannot go there refuses the whole selection while hovering. The drop itself
      // tests the items again, one by one.
      for (const QTreeWidgetItem* item : SelectedInListOrder(*window_.ListView1)) {
        const TDirRec* moved = NodeOf(item);
        accept = moved && CanDropOn(*folder, *moved);
        if (!accept) break;
      }
      break;
    case Source::Explorer:
    case Source::OtherProgram:
    case Source::TrackList:
    case Source::Unknown:
      break;
  }
  ShowHighlight(window_.TreeView1, accept ? node : nullptr);
  return accept;
}

void DropTargets::TreeView1DragDrop(const DragState& drag) {
  HideHighlight();
  QTreeWidgetItem* node = IsDataShown() ? window_.TreeView1->itemAt(drag.position) : nullptr;
  TDirRec* folder = NodeOf(node);
  if (!folder) return;
  TfrmMain::BusyGuard busy(window_);
  if (!busy) return;
  TCindervale& project = access_.project();
  const Source source = Classify(drag);
  switch (source) {
    case Source::Tree: {
      QTreeWidgetItem* dragged = SelectedTreeItem(*window_.TreeView1);
      if (!NodeOf(dragged) || !CanDropOn(*folder, *NodeOf(dragged))) break;
      // The dragged node is the selection; the drop target takes over before it goes.
      window_.TreeView1->setCurrentItem(node);
      MoveTreeItem(node, dragged);
      window_.FCurrentNode = node;
      // The tree item that was dragged is gone by now. If its node is a folder, refilling the
      // target's branch is what makes it appear under its new parent.
      window_.FillTreeBranch(node);
      break;
    }
    case Source::DataList: {
      for (QTreeWidgetItem* item : SelectedInListOrder(*window_.ListView1))
        if (NodeOf(item) && CanDropOn(*folder, *NodeOf(item))) MoveTreeItem(node, item);
      // Refilling the old branch drops the moved folders from it, and may rebuild the target.
      if (window_.FCurrentNode) window_.FillTreeBranch(window_.FCurrentNode);
      // The item in node may have been deleted by the refill: dragging from folder A onto its
      // child B rebuilds B's item along with the others below A. The project's own record, folder,
      // has not changed, so the new item is looked up by it.
      if (QTreeWidgetItem* shown = TreeItemOf(folder)) {
        window_.FCurrentNode = shown;
        window_.FillTreeBranch(shown);
      }
      break;
    }
    case Source::Explorer:
    case Source::OtherProgram:
      // Into the folder under the cursor, checked against its stored names.
      for (const std::string& path : DraggedPaths(source, drag.mime))
        AddPath(folder, path, [&](const std::string& added) { return project.NameFreeInFolder(folder, StoredName(added)); });
      WarnOfUnreadableFolders(project);
      window_.FCurrentNode = node;
      // Only the branch is refilled here; the list follows in ShowCurrentNode below, which works
      // on the FCurrentNode just set.
      window_.FillTreeBranch(node);
      break;
    case Source::TrackList:
    case Source::Unknown:
      break;
  }
  ShowCurrentNode();
  window_.UpdateTotals();
}

bool DropTargets::AddPath(TDirRec* folder, const std::string& path, const std::function<bool(const std::string&)>& check) {
  FileInfo info;
  // The order matters: the checks passed in use the folder, so it is tested first, and the disk is
  // asked only about a name that is free. GetFileInfo comes last and fills the info used below. A
  // failure at any step adds nothing and leaves the project unmarked.
  if (!folder || path.empty() || !check(path) || !TCindervale::GetFileInfo(path, info)) return false;
  access_.project().AddFromDisk(folder, path, info.time, info.size, info.isDirectory);
  access_.markChanged();
  return true;
}

void DropTargets::MoveListItem(QTreeWidgetItem* target, QTreeWidgetItem* item) {
  // Both nodes are read from their items before the item is deleted. Deleting a QTreeWidgetItem
  // also takes it out of its widget, so the row vanishes without a refill.
  MoveNode(*NodeOf(target), *NodeOf(item));
  access_.markChanged();
  delete item;
}

void DropTargets::MoveTreeItem(QTreeWidgetItem* target, QTreeWidgetItem* item) {
  // The item may come from the tree or from the data list, since only its node matters here.
  MoveNode(*NodeOf(target), *NodeOf(item));
  access_.markChanged();
  delete item;  // a tree node goes with its branch
}

QTreeWidgetItem* DropTargets::TreeItemOf(const TDirRec* folder) const {
  // Searches the whole tree with a stack of its own instead of recursion, comparing records by
  // address. Null means that no item stands for the folder.
  std::vector<QTreeWidgetItem*> pending;
  for (int i = 0; i < window_.TreeView1->topLevelItemCount(); ++i) pending.push_back(window_.TreeView1->topLevelItem(i));
  while (!pending.empty()) {
    QTreeWidgetItem* item = pending.back();
    pending.pop_back();
    if (NodeOf(item) == folder) return item;
    for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
  }
  return nullptr;
}

void DropTargets::ShowCurrentNode() {
  QTreeWidgetItem* current = window_.FCurrentNode;
  if (!current) return;
  // The list is filled directly, because setCurrentItem below sends no signal when the item is
  // already the current one.
  window_.FillFileList(current);
  current->setExpanded(true);
  window_.TreeView1->setCurrentItem(current);
  window_.TreeView1->setFocus();
}

}  // namespace voluminar::ui
