#pragma once
// "Select a track": which data track of a multi-track image is read.

#include <QDialog>
#include <vector>

#include "core/platform/interaction.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace voluminar::ui {

class TfrmTrack : public QDialog {
  Q_OBJECT

 public:
  // Sessions as top-level nodes, their tracks beneath; only data tracks can be chosen.
  explicit TfrmTrack(const std::vector<TrackChoice>& trackList, QWidget* parent = nullptr);

  // The chosen TrackChoice::track, or -1 while none is chosen.
  int ChosenTrack() const;

  QLabel* Label1;
  QTreeWidget* TreeView1;
  QPushButton* Button1;  // OK
  QPushButton* Button2;  // Cancel

 private:
  void TreeView1Changing();

  QTreeWidgetItem* chosen_ = nullptr;
};

}  // namespace voluminar::ui
