#pragma once
// Icons and type names of the desktop for folders and files, answered from the name alone so
// the disk is never touched (the list may show an opened image's files).

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>

namespace voluminar::ui {

struct ShellFileInfo {
  QIcon icon;
  QString typeName;  // at most 80 characters
};

class ShellInfo {
 public:
  ShellInfo();
  ShellInfo(const ShellInfo&) = delete;
  ShellInfo& operator=(const ShellInfo&) = delete;

  ShellFileInfo GetShellFileInfo(const QString& path, bool isDirectory);

 private:
  ShellFileInfo ForFile(const QString& name);

  QFileIconProvider icons_;
  QMimeDatabase mimes_;
  ShellFileInfo folder_;
  // By lower-cased extension (or name): a folder of thousands of files asks the database a few times.
  QHash<QString, ShellFileInfo> byExtension_;
};

}  // namespace voluminar::ui
