// The audio view: the track list of an Audio CD project and the commands that act on it.
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>
#include <optional>
#include <vector>

#include "core/audio/audio_save_targets.h"
#include "core/audio/track_kinds.h"
#include "core/audio/track_tags.h"
#include "core/audio/track_time.h"
#include "core/model/cindervale.h"
#include "ui/app_globals.h"
#include "ui/dialog_runner.h"
#include "ui/elided_label.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/progress_gauge.h"
#include "ui/status_bar_ex.h"
#include "ui/track_item.h"

namespace voluminar::ui {
namespace {

// The values are the column indexes of ListView2, so they have to follow the order in which its
// columns are set up.
enum AudioColumn { kColTrack = 0, kColTitle = 1, kColPerformer = 2, kColGap = 3, kColDuration = 4, kColSize = 5 };

// One sector is 588 stereo samples of 16 bits, and 75 sectors make a second.
constexpr int kAudioSectorBytes = 2352;

const char kTrackKinds[] =
    "Wave files(*.wav);;Mp3 files(*.mp3);;FLAC files(*.flac);;Ogg Vorbis and Opus files(*.ogg *.oga *.opus);;"
    "AIFF files(*.aiff *.aif *.aifc)";
const char kSaveAudioFilter[] = "Cue/bin File(*.cue)";

// Every kind the intake takes, as the file chooser's last filter.
QString AllSupportedTracks() {
  // Only the star is put in front, so each extension has to bring its own dot.
  QStringList patterns;
  for (const std::string& extension : TrackFileExtensions()) patterns << "*" + QString::fromStdString(extension);
  return "All supported files(" + patterns.join(' ') + ")";
}

// The disc of the data projects with a note on it.
QIcon AudioCdIcon() {
  QPixmap picture = DiscPicture(16);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x80, 0x00, 0x00);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawEllipse(QRectF(6.5, 11.0, 4.5, 3.5));
  painter.drawRect(QRectF(10.0, 3.0, 1.3, 10.0));
  QPainterPath flag;
  flag.moveTo(11.3, 3.0);
  flag.cubicTo(13.5, 4.5, 14.5, 6.0, 13.5, 8.5);
  flag.cubicTo(13.5, 7.0, 12.5, 6.0, 11.3, 5.8);
  flag.closeSubpath();
  painter.drawPath(flag);
  return QIcon(picture);
}

// The track's own title; else its file's name without its folder, and an image's own tracks
// have no file and go by number.
QString TrackTitle(const TMyTrack& track, int position) {
  if (!track.Title.empty()) return QString::fromStdString(track.Title);
  // Padded to two digits: position 3 gives Track03.
  if (track.SourcePath.empty()) return QString::asprintf("Track%.2d", position);
  const QString path = FromEngine(track.SourcePath);
  // Without a slash lastIndexOf returns -1, and mid(0) keeps the whole name.
  return path.mid(path.lastIndexOf('/') + 1);
}

// Megabytes of raw CD audio the track takes.
QString TrackSize(const TMyTrack& track) {
  // A negative length counts as 0. One minute is 4500 sectors, or 10584000 bytes, and shows as
  // 10.09M.
  const double bytes = static_cast<double>(std::max(track.Length, 0)) * kAudioSectorBytes;
  return QString::asprintf("%4.2fM", bytes / 1048576.0);
}

}  // namespace

void TfrmMain::acNewAudioExecute() {
  // Comes before anything is touched, so a refusal leaves the open project and the view as they
  // were.
  if (!ConfirmDiscard()) return;
  Notebook1->setCurrentIndex(kPageAudio);
  FProject->NewProject(kKindAudio);
  FModified = false;
  // Has to follow NewProject, because it reads the root and the tracks of the new project.
  FillAudioList();
  Panel3->setText("Audio CD");
  Edit1->setText(" Untitled");
  lbNotice->setText({});
  StatusBar1->SetPanelText(1, " Total: 0M");
  StatusBar1->SetPanelText(3, " Max: 746.9M");
  FGauge->SetPosition(0);
}

// Rebuilds the tree and the track list from the project, so it is called after each change to the
// set or order of tracks. The old items are deleted: item pointers, the selection and the current
// row do not survive, and a caller that wants them back must restore them, as ShowTrackOrder does.
void TfrmMain::FillAudioList() {
  Notebook1->setCurrentIndex(kPageAudio);
  // An audio disc has no file system: its volume texts would only be a data image's left over.
  edVL->clear();
  edPub->clear();

  FFillingTree = true;
  // clear() deletes the tree's items, so the pointer to one of them is dropped first and set again
  // once the new node stands.
  FCurrentNode = nullptr;
  TreeView1->setUpdatesEnabled(false);
  TreeView1->clear();
  QTreeWidgetItem* node = AddTreeNode(nullptr, FProject->Root(), "Audio CD");
  // Drawn at the first call and kept; a pixmap needs the running application, so it cannot be a
  // global.
  static const QIcon audioCd = AudioCdIcon();
  node->setIcon(0, audioCd);
  TreeView1->setCurrentItem(node);
  TreeView1->setUpdatesEnabled(true);
  FFillingTree = false;
  FCurrentNode = node;
  ListView1->clear();  // the hidden data list has no folder of an audio disc to show

  ListView2->setUpdatesEnabled(false);
  // Turns painting on again however the function is left, after the rows are in.
  const auto repaint = qScopeGuard([this] {
    ListView2->setUpdatesEnabled(true);
    ListView2->viewport()->update();
  });
  ListView2->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(FProject->FTracks.size()));
  int position = 0;
  for (const auto& track : FProject->FTracks) {
    ++position;
    // The row is made from a plain pointer while FTracks owns the track, so the list must be
    // refilled once a track is deleted.
    auto* item = new TrackItem(track.get());
    item->setText(kColTrack, QString::number(position));
    item->setText(kColTitle, TrackTitle(*track, position));
    item->setText(kColPerformer, QString::fromStdString(track->Performer));
    item->setText(kColGap, QString::fromStdString(SectorsToMsf(std::max(track->Pregap, 0))));
    item->setText(kColDuration, QString::fromStdString(SectorsToMsf(track->Length)));
    item->setText(kColSize, TrackSize(*track));
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    item->setTextAlignment(kColGap, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(kColDuration, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(kColSize, Qt::AlignRight | Qt::AlignVCenter);
    items.append(item);
  }
  // The rows join the list with their texts already set. A change to an item that is in the list
  // emits itemChanged, which would run TrackCellEdited as if someone had typed.
  ListView2->addTopLevelItems(items);
  edAlbumTitle->setText(QString::fromStdString(FProject->FAlbumTitle));
  edAlbumPerformer->setText(QString::fromStdString(FProject->FAlbumPerformer));
}

void TfrmMain::ConnectAudioView() {
  connect(ListView2, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
    if (!FBusy) EditTrackCell(item, column);
  });
  connect(ListView2, &QTreeWidget::itemChanged, this, &TfrmMain::TrackCellEdited);
  // Makes the slot for either album field; the pointer to member says which one of the project it
  // writes.
  const auto albumText = [this](std::string TCindervale::*field) {
    return [this, field](const QString& text) {
      (*FProject).*field = TitleText(text.toStdString());
      FModified = true;
    };
  };
  // textEdited fires for typing only, not for setText, so FillAudioList can fill the fields
  // without marking the project modified.
  connect(edAlbumTitle, &QLineEdit::textEdited, this, albumText(&TCindervale::FAlbumTitle));
  connect(edAlbumPerformer, &QLineEdit::textEdited, this, albumText(&TCindervale::FAlbumPerformer));
}

void TfrmMain::EditTrackCell(QTreeWidgetItem* item, int column) {
  const TMyTrack* track = TrackOf(item);
  if (!track) return;
  // A double click on the number, duration or size edits the title instead.
  if (column != kColPerformer && column != kColGap) column = kColTitle;
  // An image's track keeps the gap its data file holds in front of it.
  if (column == kColGap && track->SourcePath.empty()) return;
  ListView2->setCurrentItem(item, column);
  ListView2->editItem(item, column);
}

// Takes over what was typed into a cell, then writes the stored values back to the row. A refused
// gap therefore disappears from the cell and the old one returns.
void TfrmMain::TrackCellEdited(QTreeWidgetItem* item, int column) {
  TMyTrack* track = TrackOf(item);
  if (!track || (column != kColTitle && column != kColPerformer && column != kColGap)) return;
  const std::string typed = item->text(column).toStdString();
  if (column == kColGap) {
    const std::optional<int32_t> gap = ParseGap(typed);
    // Three outcomes: the gap is read and accepted, it is read but the project refuses it for this
    // track, or the text is no gap at all. Only the first marks the project modified.
    if (gap && FProject->SetAudioTrackGap(track, *gap)) {
      FModified = true;
      UpdateTotals();
    } else if (gap) {
      FInteraction->Error("'" + typed + "': only a track made from a file takes another gap.");
    } else {
      FInteraction->Error("'" + typed + "' is no gap: give seconds (2, 1.5, 0 for none) or minutes:seconds:frames (00:02:00), at most 10 minutes.");
    }
  } else {
    std::string& text = column == kColTitle ? track->Title : track->Performer;
    const std::string taken = TitleText(typed);
    // Compared after TitleText, so an edit that comes down to the stored text does not count as a
    // change.
    if (taken != text) FModified = true;
    text = taken;
  }
  // What was taken, as the list shows it.
  const QSignalBlocker quiet(ListView2);
  const int position = ListView2->indexOfTopLevelItem(item) + 1;
  // An emptied title shows as the file's name or the track's number again, while Title itself
  // stays empty.
  item->setText(kColTitle, TrackTitle(*track, position));
  item->setText(kColPerformer, QString::fromStdString(track->Performer));
  item->setText(kColGap, QString::fromStdString(SectorsToMsf(std::max(track->Pregap, 0))));
}

// Hands the new order to the project, refills the list and selects the same tracks again. They are
// remembered as track pointers, since the refill deletes the items.
void TfrmMain::ShowTrackOrder(const std::vector<TMyTrack*>& order) {
  std::vector<TMyTrack*> selected;
  for (int row = 0; row < ListView2->topLevelItemCount(); ++row)
    if (ListView2->topLevelItem(row)->isSelected()) selected.push_back(TrackOf(ListView2->topLevelItem(row)));
  std::vector<TMyTrack*> before;
  for (const auto& track : FProject->FTracks) before.push_back(track.get());
  // The same order again, such as a drop on the track's own place, leaves the project unmodified
  // and the list untouched.
  if (order == before || !FProject->ReorderAudioTracks(order)) return;
  FModified = true;
  FillAudioList();
  for (int row = 0; row < ListView2->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = ListView2->topLevelItem(row);
    if (std::find(selected.begin(), selected.end(), TrackOf(item)) == selected.end()) continue;
    // The first selected track is also the first one met here, because both kinds of move keep the
    // selected tracks in their relative order. setCurrentItem can clear the selection, so it has
    // to run before the setSelected calls.
    if (TrackOf(item) == selected.front()) ListView2->setCurrentItem(item);
    item->setSelected(true);
  }
}

// Each selected track changes place with the track next to it that is not selected; one at
// the end stays, and so do those it holds back.
void TfrmMain::MoveSelectedTracks(int step) {
  const int count = ListView2->topLevelItemCount();
  std::vector<TMyTrack*> order;
  std::vector<char> selected;
  for (int row = 0; row < count; ++row) {
    order.push_back(TrackOf(ListView2->topLevelItem(row)));
    selected.push_back(ListView2->topLevelItem(row)->isSelected());
  }
  // Starts next to the end the tracks move towards and walks away from it, so a block moves as a
  // whole. With A B C D, B and C selected and step -1, B passes A, then C passes A: B C A D. With
  // fewer than two rows the loop does not run. step has to be 1 or -1.
  const int first = step < 0 ? 1 : count - 2;
  for (int row = first; row >= 0 && row < count; row -= step) {
    const int next = row + step;
    if (!selected[static_cast<std::size_t>(row)] || selected[static_cast<std::size_t>(next)]) continue;
    std::swap(order[static_cast<std::size_t>(row)], order[static_cast<std::size_t>(next)]);
    // The marks travel with the tracks, so the next row sees whether its neighbour is now free.
    std::swap(selected[static_cast<std::size_t>(row)], selected[static_cast<std::size_t>(next)]);
  }
  ShowTrackOrder(order);
}

void TfrmMain::MoveSelectedTracksBefore(int row) {
  // The others in their order, the selected ones together in theirs in front of row's track.
  std::vector<TMyTrack*> moved;
  std::vector<TMyTrack*> order;
  std::size_t insertAt = 0;
  for (int other = 0; other < ListView2->topLevelItemCount(); ++other) {
    QTreeWidgetItem* item = ListView2->topLevelItem(other);
    if (item->isSelected()) {
      moved.push_back(TrackOf(item));
      continue;
    }
    // Counts only the unselected rows above the target, as the selected ones are taken out. With A
    // B C D, A and C selected and row 3, order is B D and insertAt 1, which gives B A C D. A row
    // equal to the number of rows puts them at the end.
    if (other < row) ++insertAt;
    order.push_back(TrackOf(item));
  }
  if (moved.empty()) return;
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(insertAt), moved.begin(), moved.end());
  ShowTrackOrder(order);
}

void TfrmMain::AddAudioFiles() {
  const QString allSupported = AllSupportedTracks();
  const QStringList files =
      Dialogs().OpenFileNamesOfType(this, acAddfile->text(), QString(kTrackKinds) + ";;" + allSupported, allSupported);
  if (!files.isEmpty()) {
    // A file refused is told by the intake itself; the others still go in.
    for (const QString& file : files) {
      const std::optional<std::string> path = DiskPath(file);
      // A name for which DiskPath gives no path is passed over, and the loop goes on with the next
      // file.
      if (path && FProject->AddAudioTrack(*path)) FModified = true;
      UpdateTotals();
    }
    FillAudioList();
  }
  UpdateTotals();
}

void TfrmMain::DeleteAudioTracks() {
  // Collected before the first deletion, while each row still matches a track of the project.
  std::vector<TMyTrack*> doomed;
  for (int row = 0; row < ListView2->topLevelItemCount(); ++row)
    if (ListView2->topLevelItem(row)->isSelected()) doomed.push_back(TrackOf(ListView2->topLevelItem(row)));
  for (TMyTrack* track : doomed)
    if (track && FProject->DeleteAudioTrack(track)) FModified = true;
  // Until this refill the rows still stand for the deleted tracks, so nothing may read them in
  // between.
  FillAudioList();
  UpdateTotals();
}

void TfrmMain::SaveAudioProject(bool askForName) {
  if (FProject->FTracks.empty()) {
    FInteraction->Error("Can't save empty Audio CD image.");
    return;
  }
  // Empty when a new name is asked for or the project has no image file yet; both cases lead to
  // the file dialog.
  QString target = askForName ? QString() : FromEngine(FProject->FImageFile);
  if (target.isEmpty()) {
    QString type = kSaveAudioFilter;
    target = Dialogs().SaveFileName(this, kSaveAudioFilter, &type);
    if (target.isEmpty()) return;
  }
  // The path of the cue sheet can differ from the name chosen, and it is the sheet that is opened
  // after the save.
  const std::string sheet = ChooseAudioSaveTargets(*FProject, ToEngine(target)).cueFile;
  AllowCancel();
  // When the save does not succeed, the project stays open as it is and nothing is loaded in its
  // place.
  if (!FProject->SaveAudioImage(ToEngine(target))) return;
  OpenImageFile(FromEngine(sheet));  // the project is now the image as written
  UpdateTotals();  // the save's progress has run in the fill gauge
}

}  // namespace voluminar::ui
