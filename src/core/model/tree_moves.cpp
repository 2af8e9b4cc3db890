/*
 * Moves a node with its subtree to another folder by relinking siblings and adjusting levels.
 * MoveNode does not test its arguments, so CanDropOn has to approve the pair first.
 */
#include "core/model/tree_moves.h"

#include <vector>

namespace voluminar {

bool CanDropOn(const TDirRec& folder, const TDirRec& node) {
  if (!node.Parent || &folder == &node || &folder == node.Parent || !IsDirectory(folder)) return false;
  // Climbs from the folder to the root: meeting the node means the folder lies inside it, and the
  // move would close a loop.
  for (const TDirRec* up = folder.Parent; up; up = up->Parent)
    if (up == &node) return false;
  return true;
}

void MoveNode(TDirRec& folder, TDirRec& node) {
  if (TDirRec* parent = node.Parent) {
    if (parent->FirstChild == &node) {
      parent->FirstChild = node.NextSibling;
    } else {
      TDirRec* before = parent->FirstChild;
      while (before && before->NextSibling != &node) before = before->NextSibling;
      if (before) before->NextSibling = node.NextSibling;
    }
  }
  node.NextSibling = folder.FirstChild;
  folder.FirstChild = &node;
  node.Parent = &folder;
  // A node at level 2 dropped on a folder at level 3 gets a delta of 2 and ends at 4, with its
  // descendants shifted alike.
  ShiftLevel(node, folder.Level - node.Level + 1);
}

void ShiftLevel(TDirRec& node, int delta) {
  // Depth-first with an explicit stack: a deep tree must not exhaust the call stack.
  std::vector<TDirRec*> pending{&node};
  while (!pending.empty()) {
    TDirRec* current = pending.back();
    pending.pop_back();
    current->Level = static_cast<uint16_t>(current->Level + delta);
    for (TDirRec* child = current->FirstChild; child; child = child->NextSibling) pending.push_back(child);
  }
}

}  // namespace voluminar
