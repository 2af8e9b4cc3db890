#pragma once
// The status bar's word after a save on the names the length limits shortened, and which
// Properties option keeps them.

#include <QString>
#include <cstdint>

#include "core/model/name_fitting.h"

namespace voluminar::ui {

// Empty when nothing the readers show was shortened. With Joliet written, its names are the
// ones shown; the ISO 9660 names count only without it.
QString ShortenedNamesNotice(const ShortenedNameCounts& counts, bool joliet, uint8_t isoLevel, uint8_t jolietLevel);

}  // namespace voluminar::ui
