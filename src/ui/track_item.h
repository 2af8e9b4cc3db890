#pragma once
// Items of the audio list point at the track they show; the project owns the tracks, so
// removing list items never touches them.

#include <QTreeWidgetItem>

namespace voluminar {
struct TMyTrack;
}

namespace voluminar::ui {

class TrackItem : public QTreeWidgetItem {
 public:
  static constexpr int kType = QTreeWidgetItem::UserType + 2;
  explicit TrackItem(TMyTrack* shown) : QTreeWidgetItem(kType), track(shown) {}

  TMyTrack* track;
};

// The track an item of the audio list shows; nullptr for any other item.
inline TMyTrack* TrackOf(const QTreeWidgetItem* item) {
  return item && item->type() == TrackItem::kType ? static_cast<const TrackItem*>(item)->track : nullptr;
}

}  // namespace voluminar::ui
