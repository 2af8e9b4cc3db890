#include "ui/help_manual.h"

#include <QDir>
#include <QFileInfo>

// The installed manual relative to the program's folder, so that an installation under any
// prefix finds its own (CMake sets it from the install folders).
#ifndef VOLUMINAR_HELP_FROM_BINDIR
#define VOLUMINAR_HELP_FROM_BINDIR "../share/voluminar/help"
#endif

namespace voluminar::ui {

QString FindManual(const QString& appFolder) {
  const QString candidates[] = {
      appFolder + "Voluminar.html",
      appFolder + "manual/index.html",
      appFolder + VOLUMINAR_HELP_FROM_BINDIR "/index.html",
  };
  for (const QString& path : candidates)
    if (QFileInfo(path).isFile()) return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  return {};
}

bool IsInstalledProgram(const QString& appFolder) {
  return QFileInfo(appFolder + VOLUMINAR_HELP_FROM_BINDIR).isDir();
}

}  // namespace voluminar::ui
