#pragma once
// Where the user manual that Help opens lives, and what it tells of the installation.

#include <QString>

namespace voluminar::ui {

// The manual's first page for a program in `appFolder` (ending in '/'): a single Voluminar.html
// beside the program, then manual/index.html beside it (a build tree links the sources' manual
// there), then the installed manual under the data folder. Empty when none is there.
QString FindManual(const QString& appFolder);

// Whether the program in `appFolder` is an installed one: every installation puts the manual
// under the data folder beside it; a build tree or an unpacked copy has none there.
bool IsInstalledProgram(const QString& appFolder);

}  // namespace voluminar::ui
