#pragma once
// ISO 9660 / Joliet structures built from the laid-out project: path tables, directory
// extents, the descriptor set terminator.

#include <cstdint>
#include <vector>

#include "core/model/cindervale.h"
#include "core/writer/layout.h"
#include "core/writer/output_file.h"

namespace voluminar {

// The type-L path table of one tree, zero-padded to whole blocks.
std::vector<uint8_t> WritePathTable(const TCindervale& project, Tree tree);
// One directory extent: "." and "..", then the children in chain order. systemUse: the Rock
// Ridge areas of its records (ISO tree only), nullptr without.
std::vector<uint8_t> WriteDirectory(const TDirRec& directory, Tree tree,
                                    const DirectorySystemUse* systemUse = nullptr);
// Every ISO directory extent in FNodes order (each followed by its Rock Ridge continuation
// blocks when rockRidge is given), then every Joliet one.
void WriteDirectories(const TCindervale& project, OutputFile& output, const RockRidgePlan* rockRidge = nullptr);
std::vector<uint8_t> MakeTerminator();

}  // namespace voluminar
