// Drops on the audio list: sound files (WAV, MP3, FLAC, Ogg, Opus, AIFF) from the explorer
// pane or another program become tracks; anything else they carry is passed over without a
// word. Tracks dragged within the list go in front of the track they are dropped on (at the
// end below the last).
#include <QStackedWidget>
#include <QTreeWidget>
#include <sys/stat.h>

#include "core/audio/track_kinds.h"
#include "core/model/cindervale.h"
#include "core/platform/path_text.h"
#include "ui/app_globals.h"
#include "ui/drag_drop.h"
#include "ui/main_window.h"

namespace voluminar::ui {
namespace {

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool DropTargets::ListView2DragOver(const DragState& drag) {
  const Source source = Classify(drag);
  const bool audio = window_.Notebook1->currentIndex() == TfrmMain::kPageAudio && access_.project().FKind == kKindAudio;
  if (audio && source == Source::TrackList) {
    ShowHighlight(window_.ListView2, window_.ListView2->itemAt(drag.position));
    return true;
  }
  return audio && (source == Source::Explorer || source == Source::OtherProgram);
}

void DropTargets::ListView2DragDrop(const DragState& drag) {
  if (!ListView2DragOver(drag) || !window_.FCurrentNode) return;
  TfrmMain::BusyGuard busy(window_);
  if (!busy) return;
  if (Classify(drag) == Source::TrackList) {
    QTreeWidgetItem* target = window_.ListView2->itemAt(drag.position);
    window_.MoveSelectedTracksBefore(target ? window_.ListView2->indexOfTopLevelItem(target)
                                            : window_.ListView2->topLevelItemCount());
    return;
  }
  TCindervale& project = access_.project();
  for (const std::string& path : DraggedPaths(Classify(drag), drag.mime)) {
    if (IsFolder(path) || !IsTrackFileExtension(LowerExtension(path))) continue;
    // A file refused is told by the intake itself; the others still go in.
    if (project.AddAudioTrack(path)) access_.markChanged();
    window_.UpdateTotals();
  }
  window_.FillAudioList();
}

}  // namespace voluminar::ui
