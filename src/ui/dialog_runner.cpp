/*
 * Puts up Qt's file choosers and hands URLs to the desktop. The open and save choosers share
 * ChooserOptions, and a cancelled one gives an empty result. OpenUrl asks DesktopHasProgramFor
 * about local files before it lets Qt open them.
 */
#include "ui/dialog_runner.h"

#include <QDesktopServices>
#include <QFileDialog>

#include "ui/desktop_programs.h"

namespace voluminar::ui {
namespace {

// The type names are written "Name(*.a *.b)", so every chooser, Qt's own or the desktop's,
// shows each pattern once.
QFileDialog::Options ChooserOptions() { return QFileDialog::DontUseCustomDirectoryIcons; }

}  // namespace

QString DesktopDialogs::OpenFileName(QWidget* parent, const QString& caption, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, {}, filter, nullptr, ChooserOptions());
}

QStringList DesktopDialogs::OpenFileNames(QWidget* parent, const QString& caption, const QString& filter) {
  // An empty selectedFilter leaves the first entry of the list chosen.
  return OpenFileNamesOfType(parent, caption, filter, {});
}

QStringList DesktopDialogs::OpenFileNamesOfType(QWidget* parent, const QString& caption, const QString& filter,
                                                const QString& selectedFilter) {
  QFileDialog dialog(parent, caption, {}, filter);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // Adds hidden files to what the dialog already lists; assigning QDir::Hidden alone would drop
  // the other flags.
  dialog.setFilter(dialog.filter() | QDir::Hidden);
  dialog.setOptions(ChooserOptions());
  if (!selectedFilter.isEmpty()) dialog.selectNameFilter(selectedFilter);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString DesktopDialogs::SaveFileName(QWidget* parent, const QString& filter, QString* selectedFilter) {
  QFileDialog dialog(parent, "Save As", {}, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOptions(ChooserOptions());  // asks before overwriting
  if (selectedFilter && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
  // The default extension follows the chosen type.
  const auto suffixOf = [](const QString& nameFilter) {
    // Takes the last pattern: "Name(*.a *.b)" gives "b", and "Name(*.tar.gz)" gives "tar.gz". A
    // filter without "*.", such as "Name(*)", gives an empty suffix, so no extension is added.
    const qsizetype dot = nameFilter.lastIndexOf("*.");
    return dot < 0 ? QString() : nameFilter.mid(dot + 2).section(')', 0, 0).section(' ', 0, 0);
  };
  // filterSelected reports only later choices, so the filter shown first needs its suffix set
  // here.
  dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, suffixOf](const QString& chosen) { dialog.setDefaultSuffix(suffixOf(chosen)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // Written only after acceptance, so a cancelled dialog leaves the caller's filter as it was.
  if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles().front();
}

QString DesktopDialogs::ExistingDirectory(QWidget* parent, const QString& caption) {
  return QFileDialog::getExistingDirectory(parent, caption, {}, QFileDialog::ShowDirsOnly);
}

bool DesktopDialogs::OpenUrl(const QUrl& url) {
  // Other URLs, such as web addresses, have no file to look up and go straight to Qt.
  if (url.isLocalFile() && !DesktopHasProgramFor(url.toLocalFile())) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace voluminar::ui
