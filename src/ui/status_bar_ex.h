#pragma once
// A status bar of fixed-width panels, each showing a text or hosting a child control.

#include <QStatusBar>
#include <initializer_list>
#include <vector>

class QFrame;
class QLabel;

namespace voluminar::ui {

class TStatusBarEx : public QStatusBar {
  Q_OBJECT

 public:
  TStatusBarEx(std::initializer_list<int> widths, QWidget* parent = nullptr);

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  // Puts a control into a panel in place of its text.
  void Host(int index, QWidget* control);
  QFrame* Panel(int index) const;

 private:
  struct Panel {
    QFrame* frame;
    QLabel* text;
  };
  std::vector<struct Panel> panels_;
};

}  // namespace voluminar::ui
