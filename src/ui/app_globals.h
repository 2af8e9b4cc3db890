#pragma once
// The process-wide references of the desktop app, and the bridge between Qt's text and the
// engine's (UTF-8, whatever the locale says).

#include <QString>
#include <string>

namespace voluminar {
class TCindervale;
}

namespace voluminar::ui {

// The one image project. The main window creates it and keeps it as long as it lives.
inline TCindervale* Project = nullptr;

// The executable's folder, ending in "/". The settings file and the help file are there.
inline QString AppFolder;

inline std::string ToEngine(const QString& text) { return text.toUtf8().toStdString(); }

inline QString FromEngine(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace voluminar::ui
