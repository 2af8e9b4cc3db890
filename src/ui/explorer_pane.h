#pragma once
// The file explorer pane below the main area: browses local folders, makes and deletes folders,
// and its selected items are what gets dragged into the data or the audio project.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

class QAbstractItemView;
class QComboBox;
class QFileSystemModel;
class QMenu;
class QToolBar;

namespace voluminar {
class Interaction;
}

namespace voluminar::ui {

class TExplorerPane : public QWidget {
  Q_OBJECT

 public:
  enum class ViewStyle { LargeIcons, SmallIcons, List, Details };
  static constexpr int kColumns = 4;

  // Messages and questions go through interaction, which outlives the pane.
  explicit TExplorerPane(Interaction& interaction, QWidget* parent = nullptr);
  ~TExplorerPane() override;

  // The folder the list shows; empty when it shows no plain folder.
  QString CurrentFolderPath() const;
  void SetCurrentFolder(const QString& path);
  // Full paths of the selected items, in list order.
  QStringList SelectedPaths() const;
  // Whether a drag came from this pane's list (whichever view style shows it).
  bool IsDragSource(const QObject* source) const;
  // The view that shows the list now; its selection is the pane's.
  QAbstractItemView* ShellListView1() const;
  ViewStyle CurrentViewStyle() const;

  // Widths of the list's first four columns, which the settings keep.
  std::array<int, kColumns> ColumnWidths() const;
  void SetColumnWidths(const std::array<int, kColumns>& widths);
  // The folder box follows the tree pane's width.
  void SetComboWidth(int width);

  // The pane's tool bar, folder box and context menu.
  QToolBar* tlbrButtons = nullptr;
  QComboBox* ShellComboBox1 = nullptr;
  QMenu* PopupMenu2 = nullptr;

 public slots:
  void btnCreateFolderClick();
  void tlbtnDelClick();
  void tlbtnRefreshClick();
  void tlbtnUpClick();
  void pmLargeIconsClick(ViewStyle style);

 private:
  struct Widgets;
  Interaction& interaction_;
  Widgets* widgets_ = nullptr;  // owned through Qt's parent chain
};

// The first free path of folder/base, then "base 1", "base 2", ...: only folders count.
QString UniqueFolderPath(const QString& folder, const QString& base);
// Deletes a file or a folder with all its contents, for good. True when it is gone.
bool DeletePath(const QString& path);

}  // namespace voluminar::ui
