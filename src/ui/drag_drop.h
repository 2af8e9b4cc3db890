#pragma once
// Drops on the data view (the folder tree and the data list) and on the audio list. The
// views' viewports pass their drag events here; the answers depend on where a drag comes
// from: the tree, the data list, the explorer pane, or another program (source() is nullptr,
// its files come as local file URLs, whose bytes are read from the URI list itself).

#include <QFrame>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace voluminar {
class TCindervale;
struct TDirRec;
}  // namespace voluminar

namespace voluminar::ui {

class TfrmMain;

// One moment of a drag: where it comes from, where the cursor is (in the viewport's
// coordinates) and what it carries.
struct DragState {
  const QObject* source = nullptr;
  QPoint position;
  const QMimeData* mime = nullptr;
};

class DropTargets : public QObject {
  Q_OBJECT

 public:
  // The window's project and its changed mark are its own; it hands them over this way.
  struct ProjectAccess {
    std::function<TCindervale&()> project;
    std::function<void()> markChanged;
  };

  DropTargets(TfrmMain& window, ProjectAccess access);

  // The drag-over answers: whether a drop here would be taken. They also move the highlight
  // of the item the drop would go into.
  bool TreeView1DragOver(const DragState& drag);
  bool ListView1DragOver(const DragState& drag);
  bool ListView2DragOver(const DragState& drag);
  // The drops; each refuses to run while another command runs.
  void TreeView1DragDrop(const DragState& drag);
  void ListView1DragDrop(const DragState& drag);
  void ListView2DragDrop(const DragState& drag);
  // The drag left the view or ended.
  void HideHighlight();

  // The highlight's frame, for whoever wants to see where it is.
  const QFrame* Highlight() const { return highlight_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Source { Tree, DataList, TrackList, Explorer, OtherProgram, Unknown };
  Source Classify(const DragState& drag) const;
  // The local paths an explorer or another program's drag carries, in order, as the bytes on
  // disk; a path that cannot be told apart from another is refused with a box.
  std::vector<std::string> DraggedPaths(Source source, const QMimeData* mime) const;
  bool IsDataShown() const;
  void ShowHighlight(QTreeWidget* view, QTreeWidgetItem* item);
  // A collapsed tree node the cursor rests on opens after a moment, so a drag can reach the
  // folders below it.
  void ExpandWhenResting(QTreeWidgetItem* node);
  void StopExpanding();

  // Adds path from disk into folder when check says its name is free; true when added.
  bool AddPath(TDirRec* folder, const std::string& path, const std::function<bool(const std::string&)>& check);
  // Moves the node of a data list item into target and takes the item off the list.
  void MoveListItem(QTreeWidgetItem* target, QTreeWidgetItem* item);
  // Moves the node of item (a tree node with its branch, or a data list item) into target's
  // folder and deletes the item.
  void MoveTreeItem(QTreeWidgetItem* target, QTreeWidgetItem* item);
  QTreeWidgetItem* TreeItemOf(const TDirRec* folder) const;
  // The tree's refresh after a drop on it: FCurrentNode's folder in the list, expanded, selected.
  void ShowCurrentNode();

  TfrmMain& window_;
  ProjectAccess access_;
  QPointer<QFrame> highlight_;
  QTimer* expandTimer_ = nullptr;
  const TDirRec* expandFolder_ = nullptr;
};

}  // namespace voluminar::ui
