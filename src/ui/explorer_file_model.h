#pragma once
// The explorer list's model: the local file system, names edited in place rename on disk and
// a rename that fails says why.

#include <QFileSystemModel>

namespace voluminar {
class Interaction;
}

namespace voluminar::ui {

class ExplorerFileModel : public QFileSystemModel {
  Q_OBJECT

 public:
  ExplorerFileModel(Interaction& interaction, QObject* parent);

  // A name may be edited wherever the folder lets it be renamed, whatever the item's own modes.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // Items are copied out of the pane, never moved: a drop must not take them off the disk.
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 private:
  Interaction& interaction_;
};

}  // namespace voluminar::ui
