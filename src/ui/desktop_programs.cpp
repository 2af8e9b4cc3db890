/*
 * Asks xdg-mime for the default program of a file's type, then of each ancestor type, and stops at
 * the first answer other than a plain no.
 */
#include "ui/desktop_programs.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace voluminar::ui {
namespace {

constexpr int kAnswerWaitMs = 5000;

enum class DefaultProgram { Set, None, Unknown };

DefaultProgram DefaultProgramFor(const QString& mimeType) {
  QProcess query;
  query.start("xdg-mime", {"query", "default", mimeType});
  // A failed start, a timeout, a crash and a nonzero exit all end here as Unknown.
  if (!query.waitForFinished(kAnswerWaitMs) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
    query.kill();
    return DefaultProgram::Unknown;
  }
  return query.readAllStandardOutput().trimmed().isEmpty() ? DefaultProgram::None : DefaultProgram::Set;
}

}  // namespace

bool DesktopHasProgramFor(const QString& path) {
  if (QStandardPaths::findExecutable("xdg-mime").isEmpty()) return true;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
  QStringList candidates{type.name()};
  candidates += type.allAncestors();
  // Unknown counts as yes and ends the loop, so at most one query runs into the timeout.
  for (const QString& candidate : candidates)
    if (DefaultProgramFor(candidate) != DefaultProgram::None) return true;
  return false;
}

}  // namespace voluminar::ui
