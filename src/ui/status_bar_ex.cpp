/*
 * Builds one sunken frame with a label for each width given, and keeps both pointers in panels_ in
 * that order, so a panel's index is the position of its width. The text methods reach the label,
 * while Host() hides it and puts a control in the same frame.
 */
#include "ui/status_bar_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace voluminar::ui {

TStatusBarEx::TStatusBarEx(std::initializer_list<int> widths, QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(true);
  for (const int width : widths) {
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setFixedWidth(width);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    auto* text = new QLabel(frame);
    layout->addWidget(text);
    addWidget(frame);
    panels_.push_back({frame, text});
  }
}

// at() throws std::out_of_range for a bad index, a negative one included, as the cast makes it
// huge.
QString TStatusBarEx::PanelText(int index) const { return panels_.at(static_cast<std::size_t>(index)).text->text(); }

void TStatusBarEx::SetPanelText(int index, const QString& text) {
  panels_.at(static_cast<std::size_t>(index)).text->setText(text);
}

void TStatusBarEx::Host(int index, QWidget* control) {
  // The word struct is needed because the method Panel() hides the type's name.
  const struct Panel& panel = panels_.at(static_cast<std::size_t>(index));
  panel.text->hide();
  // The layout makes the frame the control's parent, so the frame deletes it.
  panel.frame->layout()->addWidget(control);
}

QFrame* TStatusBarEx::Panel(int index) const { return panels_.at(static_cast<std::size_t>(index)).frame; }

}  // namespace voluminar::ui
