#pragma once
// What a save of an opened image says about the structures of that image it does not build
// again: the save writes the trees it knows afresh, and anything else would point into blocks
// that now hold other data.

#include <string>

#include "core/model/cindervale.h"

namespace voluminar {

// One warning naming every such structure, after FitNames (the ISO names it shortened count);
// empty when the project is no opened image or the saved one holds all of it.
std::string RebuildLossWarning(const TCindervale& project);

}  // namespace voluminar
