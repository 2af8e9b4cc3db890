#pragma once
// Moving nodes inside the project's tree: a move only re-links a node (and whatever lies below
// it) under another folder. Names, dates, sources, sizes and the totals stay as they were, and
// the project's node list keeps its order, so the positions it caches stay right.

#include <cstdint>

#include "core/model/dir_rec.h"

namespace voluminar {

// Whether node may move into folder: never the root, never onto itself, its own parent (it is
// there already) or a folder below it, and only into a folder.
bool CanDropOn(const TDirRec& folder, const TDirRec& node);

// Unlinks node from its parent's child chain and links it in as folder's first child, its
// subtree's depths shifted to match. The caller has checked CanDropOn.
void MoveNode(TDirRec& folder, TDirRec& node);

// Adds delta to the Level of node and of every node below it, in 16 bits.
void ShiftLevel(TDirRec& node, int delta);

}  // namespace voluminar
