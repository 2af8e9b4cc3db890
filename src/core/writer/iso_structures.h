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
// One directory extent: "." and "..", then the children in chain order.
std::vector<uint8_t> WriteDirectory(const TDirRec& directory, Tree tree);
// Every ISO directory extent in FNodes order, then every Joliet one.
void WriteDirectories(const TCindervale& project, OutputFile& output);
std::vector<uint8_t> MakeTerminator();

}  // namespace voluminar
