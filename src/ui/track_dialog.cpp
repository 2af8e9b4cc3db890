/*
 * Shows the track list as a tree and keeps the last selectable track that was clicked. The
 * constructor turns the flat list into headings with tracks beneath them, each item carrying its
 * track number. Every selection change goes to TreeView1Changing(), which updates chosen_ and
 * enables OK. ChosenTrack() then reads the number back from that item.
 */
#include "ui/track_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/app_globals.h"

namespace voluminar::ui {
namespace {

// The item data slot that holds the track number, or -1 for a session heading.
constexpr int kTrackRole = Qt::UserRole;

}  // namespace

TfrmTrack::TfrmTrack(const std::vector<TrackChoice>& trackList, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Select a track");
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  Label1 = new QLabel(
      "An ISO9660 CD/DVD image file includes at least 1 MVDESC (Main volume descriptor) , Voluminar parses image "
      "files base on one of these MVDESCs. Please select a track, Voluminar will search this track for MVDESC. "
      "Usually, you should select a 'MODE1' track.",
      this);
  Label1->setWordWrap(true);

  TreeView1 = new QTreeWidget(this);
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The heading that the following tracks go under. Tracks numbered -1, 1, 2, -1, 3 give two
  // headings, with 1 and 2 under the first and 3 under the second; a track before any heading
  // becomes a top-level item.
  QTreeWidgetItem* session = nullptr;
  for (const TrackChoice& choice : trackList) {
    if (choice.track < 0) {
      session = new QTreeWidgetItem(TreeView1, {FromEngine(choice.text)});
      session->setData(0, kTrackRole, -1);
      session->setFlags(Qt::ItemIsEnabled);
      continue;
    }
    auto* item = session ? new QTreeWidgetItem(session, {FromEngine(choice.text)})
                         : new QTreeWidgetItem(TreeView1, {FromEngine(choice.text)});
    item->setData(0, kTrackRole, choice.track);
    // Session headings and audio tracks hold no volume descriptors: they cannot be chosen.
    item->setFlags(choice.selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
  }
  TreeView1->expandAll();

  Button1 = new QPushButton("OK", this);
  // Enabled by the first valid selection and not disabled again, so a click on OK implies that a
  // track is chosen.
  Button1->setEnabled(false);
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, &TfrmTrack::TreeView1Changing);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(TreeView1, 1);
  layout->addLayout(buttons);
  setFixedSize(420, 320);
}

// Cancel does not clear chosen_, so the dialog's result must be checked before this number is
// used.
int TfrmTrack::ChosenTrack() const { return chosen_ ? chosen_->data(0, kTrackRole).toInt() : -1; }

// A click on a heading or an audio track would clear the selection; the last track chosen
// stays chosen instead.
void TfrmTrack::TreeView1Changing() {
  // The tree keeps its default single selection, so the list holds one item at most.
  const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
  if (!selected.isEmpty() && selected.front()->data(0, kTrackRole).toInt() >= 0) {
    chosen_ = selected.front();
    Button1->setEnabled(true);
  } else if (chosen_) {
    // Selecting the item again would emit itemSelectionChanged and enter this method a second
    // time; the blocker holds the signal back until the block ends.
    const QSignalBlocker quiet(TreeView1);
    chosen_->setSelected(true);
  }
}

}  // namespace voluminar::ui
