#include "ui/shell_info.h"

#include <QFileInfo>

namespace voluminar::ui {
namespace {

constexpr qsizetype kMaxTypeName = 80;

QString Capitalised(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text.left(kMaxTypeName);
}

}  // namespace

ShellInfo::ShellInfo() {
  folder_.icon = icons_.icon(QAbstractFileIconProvider::Folder);
  folder_.typeName = Capitalised(mimes_.mimeTypeForName("inode/directory").comment());
}

ShellFileInfo ShellInfo::GetShellFileInfo(const QString& path, bool isDirectory) {
  if (isDirectory) return folder_;
  const QString name = QFileInfo(path).fileName();
  // Names without an extension (Makefile, README) are told apart by the whole name.
  const QString suffix = QFileInfo(name).completeSuffix().toLower();
  const QString key = suffix.isEmpty() ? "/" + name.toLower() : suffix;
  if (const auto known = byExtension_.constFind(key); known != byExtension_.constEnd()) return *known;
  return byExtension_.insert(key, ForFile(name)).value();
}

ShellFileInfo ShellInfo::ForFile(const QString& name) {
  const QList<QMimeType> candidates = mimes_.mimeTypesForFileName(name);
  const QIcon fileIcon = icons_.icon(QAbstractFileIconProvider::File);
  if (candidates.isEmpty()) {
    // What the desktop says of a type it does not know: the extension and "File".
    const QString extension = QFileInfo(name).suffix().toUpper();
    return {fileIcon, (extension.isEmpty() ? QString("File") : extension + " File").left(kMaxTypeName)};
  }
  const QMimeType& type = candidates.front();
  const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fileIcon));
  return {icon, Capitalised(type.comment())};
}

}  // namespace voluminar::ui
