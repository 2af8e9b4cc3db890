// Where drags go in the main window: the plumbing from the views' drag events to the drop
// handlers, where a drag comes from, and the highlight of the item a drop would go into.
#include "ui/drag_drop.h"

#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "core/model/cindervale.h"
#include "ui/explorer_pane.h"
#include "ui/local_path_bytes.h"
#include "ui/main_window.h"
#include "ui/node_item.h"

namespace voluminar::ui {
namespace {

bool CarriesLocalFiles(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return false;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) return true;
  return false;
}

bool IsView(const QObject* source, const QTreeWidget* view) {
  return source && (source == view || source == view->viewport());
}

// The views take every drag event themselves, so their own scrolling near the edges is gone:
// a step per move there, so items out of sight can be reached.
void ScrollNearEdge(QTreeWidget& view, QPoint at) {
  constexpr int kEdge = 16;
  QScrollBar* bar = view.verticalScrollBar();
  if (at.y() < kEdge)
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  else if (at.y() > view.viewport()->height() - kEdge)
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

}  // namespace

DropTargets::DropTargets(TfrmMain& window, ProjectAccess access)
    : QObject(&window), window_(window), access_(std::move(access)), expandTimer_(new QTimer(this)) {
  expandTimer_->setSingleShot(true);
  expandTimer_->setInterval(800);
  connect(expandTimer_, &QTimer::timeout, this, [this] {
    // Found again by its folder: the tree may have been rebuilt meanwhile.
    if (QTreeWidgetItem* node = expandFolder_ ? TreeItemOf(expandFolder_) : nullptr) node->setExpanded(true);
    expandFolder_ = nullptr;
  });
}

void DropTargets::ExpandWhenResting(QTreeWidgetItem* node) {
  const TDirRec* folder = node && node->childCount() > 0 && !node->isExpanded() ? NodeOf(node) : nullptr;
  if (folder == expandFolder_) return;
  expandFolder_ = folder;
  if (folder)
    expandTimer_->start();
  else
    expandTimer_->stop();
}

void DropTargets::StopExpanding() {
  expandFolder_ = nullptr;
  expandTimer_->stop();
}

DropTargets::Source DropTargets::Classify(const DragState& drag) const {
  if (!drag.source) return CarriesLocalFiles(drag.mime) ? Source::OtherProgram : Source::Unknown;
  if (IsView(drag.source, window_.TreeView1)) return Source::Tree;
  if (IsView(drag.source, window_.ListView1)) return Source::DataList;
  if (IsView(drag.source, window_.ListView2)) return Source::TrackList;
  if (window_.Explorer && window_.Explorer->IsDragSource(drag.source)) return Source::Explorer;
  return Source::Unknown;
}

std::vector<std::string> DropTargets::DraggedPaths(Source source, const QMimeData* mime) const {
  // Taken whole, however long; only files on this machine can be read from disk. The URI
  // list is read as bytes: QUrl would turn a name that is not UTF-8 into another one.
  if (source == Source::OtherProgram && mime) return LocalPathsOfUriList(mime->data("text/uri-list"));
  std::vector<std::string> paths;
  if (source != Source::Explorer || !window_.Explorer) return paths;
  for (const QString& shown : window_.Explorer->SelectedPaths()) {
    LocalPath path = LocalPathBytes(shown);
    if (path.refusal.empty())
      paths.push_back(std::move(path.bytes));
    else
      window_.UserInteraction().Error(path.refusal);
  }
  return paths;
}

bool DropTargets::IsDataShown() const {
  return window_.Notebook1->currentIndex() == TfrmMain::kPageData && access_.project().FKind != kKindAudio &&
         window_.FCurrentNode;
}

void DropTargets::ShowHighlight(QTreeWidget* view, QTreeWidgetItem* item) {
  if (!item) {
    HideHighlight();
    return;
  }
  if (!highlight_ || highlight_->parentWidget() != view->viewport()) {
    delete highlight_;
    highlight_ = new QFrame(view->viewport());
    // Drags and clicks go through it to the item below.
    highlight_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QColor fill = view->palette().color(QPalette::Highlight);
    const QColor edge = fill;
    fill.setAlpha(70);
    highlight_->setStyleSheet(QString("QFrame { border: 1px solid %1; background: rgba(%2, %3, %4, %5); }")
                                  .arg(edge.name())
                                  .arg(fill.red())
                                  .arg(fill.green())
                                  .arg(fill.blue())
                                  .arg(fill.alpha()));
  }
  QRect rect = view->visualItemRect(item);
  rect.setLeft(view->viewport()->rect().left());
  rect.setRight(view->viewport()->rect().right());
  highlight_->setGeometry(rect);
  highlight_->raise();
  highlight_->show();
}

void DropTargets::HideHighlight() {
  if (highlight_) highlight_->hide();
}

bool DropTargets::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
    return QObject::eventFilter(watched, event);
  if (type == QEvent::DragLeave) {
    HideHighlight();
    StopExpanding();
    return true;
  }

  bool (DropTargets::*over)(const DragState&) = nullptr;
  void (DropTargets::*drop)(const DragState&) = nullptr;
  QTreeWidget* view = nullptr;
  if (watched == window_.TreeView1->viewport()) {
    view = window_.TreeView1;
    over = &DropTargets::TreeView1DragOver;
    drop = &DropTargets::TreeView1DragDrop;
  } else if (watched == window_.ListView1->viewport()) {
    view = window_.ListView1;
    over = &DropTargets::ListView1DragOver;
    drop = &DropTargets::ListView1DragDrop;
  } else if (watched == window_.ListView2->viewport()) {
    view = window_.ListView2;
    over = &DropTargets::ListView2DragOver;
    drop = &DropTargets::ListView2DragDrop;
  } else {
    return QObject::eventFilter(watched, event);
  }

  auto* dropEvent = static_cast<QDropEvent*>(event);
  const DragState drag{dropEvent->source(), dropEvent->position().toPoint(), dropEvent->mimeData()};
  // Always a copy: a move answer would have the dragging view take its items out by itself,
  // and files dragged from elsewhere stay where they are.
  const auto take = [dropEvent] {
    dropEvent->setDropAction(Qt::CopyAction);
    dropEvent->accept();
  };
  if (type == QEvent::Drop) {
    HideHighlight();
    StopExpanding();
    take();
    try {
      (this->*drop)(drag);
    } catch (const std::exception& failure) {
      window_.UserInteraction().Error(failure.what());
    }
    return true;
  }
  if (type == QEvent::DragMove) ScrollNearEdge(*view, drag.position);
  const bool here = (this->*over)(drag);
  // Entering over an item that takes nothing must not refuse the whole view: further moves
  // come only after an accepted enter.
  const bool somewhere = type == QEvent::DragEnter && Classify(drag) != Source::Unknown;
  if (here || somewhere)
    take();
  else
    dropEvent->ignore();
  return true;
}

}  // namespace voluminar::ui

namespace voluminar::ui {

void TfrmMain::ConnectDragAndDrop() {
  auto* drops = new DropTargets(*this, {[this]() -> TCindervale& { return *FProject; }, [this] { FModified = true; }});
  for (QTreeWidget* source : {TreeView1, ListView1, ListView2}) {
    source->setDragEnabled(true);
    source->setDefaultDropAction(Qt::CopyAction);
  }
  for (QTreeWidget* target : {TreeView1, ListView1, ListView2}) {
    target->setAcceptDrops(true);
    target->viewport()->setAcceptDrops(true);
    target->viewport()->installEventFilter(drops);
  }
}

}  // namespace voluminar::ui
