// The explorer pane's file operations on the local disk.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>

#include "ui/explorer_pane.h"

namespace voluminar::ui {
namespace {

// Kernel views and the like: they look like folders, but what they hold is not files.
constexpr std::array<std::string_view, 17> kVirtualFileSystems{
    "proc",     "sysfs",     "devpts",  "cgroup", "cgroup2",    "debugfs", "tracefs", "securityfs", "pstore",
    "bpf",      "configfs",  "efivarfs", "fusectl", "binfmt_misc", "mqueue",  "autofs",  "nsfs"};

bool Lexists(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QString Joined(const QString& folder, const QString& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

QString UniqueFolderPath(const QString& folder, const QString& base) {
  QString path = Joined(folder, base);
  for (int n = 1; QFileInfo(path).isDir(); ++n) path = Joined(folder, base + ' ' + QString::number(n));
  return path;
}

bool DeletePath(const QString& path) {
  if (path.isEmpty() || !Lexists(path)) return false;
  const QFileInfo item(path);
  // QDir::removeRecursively does not descend into linked folders either.
  const bool removed = item.isDir() && !item.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
  return removed && !Lexists(path);
}

bool IsChangeableFolder(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isDir()) return false;
  if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0) return false;  // also a read-only mount
  const QByteArray type = QStorageInfo(path).fileSystemType();
  for (std::string_view virtualType : kVirtualFileSystems)
    if (std::string_view(type.constData(), static_cast<size_t>(type.size())) == virtualType) return false;
  return true;
}

}  // namespace voluminar::ui
