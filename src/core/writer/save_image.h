#pragma once
// Writing a data project as an image: TCindervale::SaveImage, and the files it writes.

#include "core/model/cindervale.h"
#include "core/writer/save_targets.h"
