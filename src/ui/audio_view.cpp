// The audio view: the track list of an Audio CD project and the commands that act on it.
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "core/audio/audio_save_targets.h"
#include "core/audio/track_kinds.h"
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

enum AudioColumn { kColTrack = 0, kColTitle = 1, kColDuration = 2, kColSize = 3 };

constexpr int kAudioSectorBytes = 2352;

const char kTrackKinds[] =
    "Wave files(*.wav);;Mp3 files(*.mp3);;FLAC files(*.flac);;Ogg Vorbis and Opus files(*.ogg *.oga *.opus);;"
    "AIFF files(*.aiff *.aif *.aifc)";
const char kSaveAudioFilter[] = "Cue/bin File(*.cue)";

// Every kind the intake takes, as the file chooser's last filter.
QString AllSupportedTracks() {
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

// A file's name without its folder; an image's own tracks have no file and go by number.
QString TrackTitle(const TMyTrack& track, int position) {
  if (track.SourcePath.empty()) return QString::asprintf("Track%.2d", position);
  const QString path = FromEngine(track.SourcePath);
  return path.mid(path.lastIndexOf('/') + 1);
}

// Megabytes of raw CD audio the track takes.
QString TrackSize(const TMyTrack& track) {
  const double bytes = static_cast<double>(std::max(track.Length, 0)) * kAudioSectorBytes;
  return QString::asprintf("%4.2fM", bytes / 1048576.0);
}

}  // namespace

void TfrmMain::acNewAudioExecute() {
  if (!ConfirmDiscard()) return;
  Notebook1->setCurrentIndex(kPageAudio);
  FProject->NewProject(kKindAudio);
  FModified = false;
  FillAudioList();
  Panel3->setText("Audio CD");
  Edit1->setText(" Untitled");
  lbNotice->setText({});
  StatusBar1->SetPanelText(1, " Total: 0M");
  StatusBar1->SetPanelText(3, " Max: 746.9M");
  FGauge->SetPosition(0);
}

void TfrmMain::FillAudioList() {
  Notebook1->setCurrentIndex(kPageAudio);
  // An audio disc has no file system: its volume texts would only be a data image's left over.
  edVL->clear();
  edPub->clear();

  FFillingTree = true;
  FCurrentNode = nullptr;
  TreeView1->setUpdatesEnabled(false);
  TreeView1->clear();
  QTreeWidgetItem* node = AddTreeNode(nullptr, FProject->Root(), "Audio CD");
  static const QIcon audioCd = AudioCdIcon();
  node->setIcon(0, audioCd);
  TreeView1->setCurrentItem(node);
  TreeView1->setUpdatesEnabled(true);
  FFillingTree = false;
  FCurrentNode = node;
  ListView1->clear();  // the hidden data list has no folder of an audio disc to show

  ListView2->setUpdatesEnabled(false);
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
    auto* item = new TrackItem(track.get());
    item->setText(kColTrack, QString::number(position));
    item->setText(kColTitle, TrackTitle(*track, position));
    item->setText(kColDuration, QString::fromStdString(SectorsToMsf(track->Length)));
    item->setText(kColSize, TrackSize(*track));
    item->setTextAlignment(kColDuration, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(kColSize, Qt::AlignRight | Qt::AlignVCenter);
    items.append(item);
  }
  ListView2->addTopLevelItems(items);
}

void TfrmMain::AddAudioFiles() {
  const QString allSupported = AllSupportedTracks();
  const QStringList files =
      Dialogs().OpenFileNamesOfType(this, acAddfile->text(), QString(kTrackKinds) + ";;" + allSupported, allSupported);
  if (!files.isEmpty()) {
    // A file refused is told by the intake itself; the others still go in.
    for (const QString& file : files) {
      const std::optional<std::string> path = DiskPath(file);
      if (path && FProject->AddAudioTrack(*path)) FModified = true;
      UpdateTotals();
    }
    FillAudioList();
  }
  UpdateTotals();
}

void TfrmMain::DeleteAudioTracks() {
  std::vector<TMyTrack*> doomed;
  for (int row = 0; row < ListView2->topLevelItemCount(); ++row)
    if (ListView2->topLevelItem(row)->isSelected()) doomed.push_back(TrackOf(ListView2->topLevelItem(row)));
  for (TMyTrack* track : doomed)
    if (track && FProject->DeleteAudioTrack(track)) FModified = true;
  FillAudioList();
  UpdateTotals();
}

void TfrmMain::SaveAudioProject(bool askForName) {
  if (FProject->FTracks.empty()) {
    FInteraction->Error("Can't save empty Audio CD image.");
    return;
  }
  QString target = askForName ? QString() : FromEngine(FProject->FImageFile);
  if (target.isEmpty()) {
    QString type = kSaveAudioFilter;
    target = Dialogs().SaveFileName(this, kSaveAudioFilter, &type);
    if (target.isEmpty()) return;
  }
  const std::string sheet = ChooseAudioSaveTargets(*FProject, ToEngine(target)).cueFile;
  AllowCancel();
  if (!FProject->SaveAudioImage(ToEngine(target))) return;
  OpenImageFile(FromEngine(sheet));  // the project is now the image as written
  UpdateTotals();  // the save's progress has run in the fill gauge
}

}  // namespace voluminar::ui
