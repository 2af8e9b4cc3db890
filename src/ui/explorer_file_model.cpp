/*
 * Lets names in a file system model be edited and checks a new name before the base class renames
 * on disk. A refusal goes to the interaction and comes back as false.
 */
#include "ui/explorer_file_model.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/platform/interaction.h"
#include "ui/app_globals.h"

namespace voluminar::ui {
namespace {

bool Lexists(const QString& path) {
  struct stat status {};
  // lstat does not follow links, so a dangling link also counts as a name that is taken.
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

}  // namespace

ExplorerFileModel::ExplorerFileModel(Interaction& interaction, QObject* parent)
    : QFileSystemModel(parent), interaction_(interaction) {
  setReadOnly(false);
  setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

Qt::ItemFlags ExplorerFileModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags itemFlags = QFileSystemModel::flags(index);
  // The top entries are the file system's roots: they have no folder to be renamed in.
  if (index.isValid() && index.column() == 0 && !isReadOnly() && index.parent().isValid())
    itemFlags |= Qt::ItemIsEditable;
  return itemFlags;
}

bool ExplorerFileModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0 || role != Qt::EditRole) return QFileSystemModel::setData(index, value, role);
  const QString oldName = fileName(index);
  const QString newName = value.toString();
  // This has to come before the Lexists check, which would find the item itself and refuse.
  if (newName == oldName) return true;
  const auto refuse = [&](const QString& reason) {
    interaction_.Error(ToEngine("Cannot rename \"" + oldName + "\" to \"" + newName + "\": " + reason));
    return false;
  };
  if (newName.isEmpty() || newName == "." || newName == ".." || newName.contains('/'))
    return refuse("a name cannot be empty, \".\" or \"..\", nor hold a \"/\".");
  const QString folder = filePath(index.parent());
  if (Lexists(folder + '/' + newName)) return refuse("a file or folder of that name is already there.");
  // Cleared so that a value left by an earlier call is not reported as the reason; if it is still
  // 0 after the failure, the general text is used.
  errno = 0;
  if (QFileSystemModel::setData(index, value, role)) return true;
  const int reason = errno;
  return refuse(reason != 0 ? QString::fromLocal8Bit(std::strerror(reason)) + '.' : QString("the name cannot be used."));
}

}  // namespace voluminar::ui
