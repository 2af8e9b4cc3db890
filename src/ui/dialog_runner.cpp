#include "ui/dialog_runner.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace voluminar::ui {
namespace {

// Hidden files are shown and nothing goes to the desktop's recent documents. The type names
// carry their patterns already, so Qt's copy of the pattern is not shown beside them.
QFileDialog::Options ChooserOptions() {
  return QFileDialog::DontUseCustomDirectoryIcons | QFileDialog::HideNameFilterDetails;
}

}  // namespace

QString DesktopDialogs::OpenFileName(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, "Open", {}, filter, nullptr, ChooserOptions());
}

QStringList DesktopDialogs::OpenFileNames(QWidget* parent, const QString& filter) {
  return OpenFileNamesOfType(parent, filter, {});
}

QStringList DesktopDialogs::OpenFileNamesOfType(QWidget* parent, const QString& filter, const QString& selectedFilter) {
  QFileDialog dialog(parent, "Open", {}, filter);
  dialog.setFileMode(QFileDialog::ExistingFiles);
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
    const qsizetype dot = nameFilter.lastIndexOf("*.");
    return dot < 0 ? QString() : nameFilter.mid(dot + 2).section(')', 0, 0).section(' ', 0, 0);
  };
  dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, suffixOf](const QString& chosen) { dialog.setDefaultSuffix(suffixOf(chosen)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles().front();
}

QString DesktopDialogs::ExistingDirectory(QWidget* parent, const QString& caption) {
  return QFileDialog::getExistingDirectory(parent, caption, {}, QFileDialog::ShowDirsOnly);
}

void DesktopDialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace voluminar::ui
