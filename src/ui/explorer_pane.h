#pragma once
// The file explorer pane below the main area: browses local folders, makes and deletes folders,
// and its selected items are what gets dragged into the data or the audio project.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QComboBox;
class QFileSystemModel;
class QMenu;
class QModelIndex;
class QToolBar;
class QToolButton;
class QUrl;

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

  // The folder the list shows; empty when it shows no plain folder (the top of the file
  // system, above "/").
  QString CurrentFolderPath() const;
  // Shows path when it is a folder; an empty path shows the top. Anything else is ignored.
  void SetCurrentFolder(const QString& path);
  // Full paths of the selected items, in list order.
  QStringList SelectedPaths() const;
  // Whether a drag came from this pane's list (whichever view style shows it).
  bool IsDragSource(const QObject* source) const;
  // The view that shows the list now; its selection is the pane's.
  QAbstractItemView* ShellListView1() const;
  ViewStyle CurrentViewStyle() const;
  // The list's model; it is replaced by every refresh.
  QFileSystemModel* ListModel() const;

  // Widths of the list's first four columns, which the settings keep.
  std::array<int, kColumns> ColumnWidths() const;
  void SetColumnWidths(const std::array<int, kColumns>& widths);
  // The folder box follows the tree pane's width.
  void SetComboWidth(int width);
  // How a file is opened by a double-click or Enter; the desktop's handler unless set.
  void SetUrlOpener(std::function<void(const QUrl&)> opener);

  // The pane's tool bar, folder box and context menu.
  QToolBar* tlbrButtons = nullptr;
  QComboBox* ShellComboBox1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QAction* btnCreateFolder = nullptr;
  QAction* tlbtnDel = nullptr;
  QAction* tlbtnRefresh = nullptr;
  QAction* tlbtnUp = nullptr;
  QToolButton* tlbtnViews = nullptr;
  QMenu* pmnuViews = nullptr;

 public slots:
  void btnCreateFolderClick();
  void tlbtnDelClick();
  void tlbtnRefreshClick();
  void tlbtnUpClick();
  void pmLargeIconsClick(ViewStyle style);

 private:
  struct Widgets;
  void CreateToolBar();
  void CreateViews();
  void CreatePopupMenu();
  void InstallModel();
  void ShowFolder();
  void FillFolderBox();
  void ItemActivated(const QModelIndex& index);
  void RenameSelected();
  // The guard of New folder and Delete: false, after saying why, when the current folder
  // cannot be changed; false silently when there is none.
  bool CurrentFolderChangeable();

  Interaction& interaction_;
  std::unique_ptr<Widgets> widgets_;  // the widgets themselves belong to Qt's parent chain
};

// The first free path of folder/base, then "base 1", "base 2", ...: only folders count.
QString UniqueFolderPath(const QString& folder, const QString& base);
// Deletes a file or a folder with all its contents, for good; a symbolic link goes as a link,
// its target stays. True when this call removed it.
bool DeletePath(const QString& path);
// Whether files may be made and deleted in path: a folder on a real file system that we may
// write to.
bool IsChangeableFolder(const QString& path);

}  // namespace voluminar::ui
