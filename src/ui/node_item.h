#pragma once
// Tree nodes and list items of the data view point at the node they show; the project owns
// the nodes, so removing view items never touches them.

#include <QTreeWidgetItem>

namespace voluminar {
struct TDirRec;
}

namespace voluminar::ui {

class NodeItem : public QTreeWidgetItem {
 public:
  static constexpr int kType = QTreeWidgetItem::UserType + 1;
  explicit NodeItem(TDirRec* shown) : QTreeWidgetItem(kType), node(shown) {}

  TDirRec* node;
};

// The node an item of the tree or the data list shows; nullptr for any other item.
inline TDirRec* NodeOf(const QTreeWidgetItem* item) {
  return item && item->type() == NodeItem::kType ? static_cast<const NodeItem*>(item)->node : nullptr;
}

}  // namespace voluminar::ui
