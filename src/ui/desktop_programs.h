#pragma once
// Whether the desktop has a program for a file. Qt hands files to xdg-open without waiting
// for it, so a file no program takes would go without a word.

#include <QString>

namespace voluminar::ui {

// True when a program is set for the file's type or one it derives from (text/x-csrc from
// text/plain), or when the desktop cannot be asked.
bool DesktopHasProgramFor(const QString& path);

}  // namespace voluminar::ui
