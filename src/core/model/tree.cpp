// Building and changing the tree: adding from disk, new folders, deleting, renaming.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/names.h"
#include "core/platform/path_text.h"

namespace voluminar {
namespace {

// Walks the whole sibling chain and gives null for an empty folder. AddFromDisk avoids this walk
// where it can.
TDirRec* LastChild(const TDirRec* parent) {
  TDirRec* last = parent->FirstChild;
  while (last && last->NextSibling) last = last->NextSibling;
  return last;
}

// Takes the six date and time bytes and sets the seventh, the zone offset, to zero in both
// records, so the ISO and Joliet trees show the same date.
void SetBothRecDates(TDirRec& node, const uint8_t date[6]) {
  std::memcpy(node.IsoEntry.RecDate, date, 6);
  std::memcpy(node.JolietEntry.RecDate, date, 6);
  node.IsoEntry.RecDate[6] = node.JolietEntry.RecDate[6] = 0;
}

RockRidgeTime TimeOf(const timespec& time) {
  return {static_cast<int64_t>(time.tv_sec), static_cast<uint32_t>(time.tv_nsec)};
}

std::string LinkTarget(const std::string& path, std::size_t size) {
  // readlink cuts a target that does not fit and adds no terminator, so the text is built from the
  // returned length. The buffer holds at least 256 bytes because the reported size of a link can
  // be 0 on some file systems.
  std::vector<char> target(std::max<std::size_t>(size, 255) + 1);
  const ssize_t length = readlink(path.c_str(), target.data(), target.size());
  return length > 0 ? std::string(target.data(), std::min(static_cast<std::size_t>(length), target.size())) : "";
}

// The local file's POSIX side. A link found in an added folder (passed on as an empty file)
// stays a link; a link the person named, to a folder or to a file with content, is followed.
std::unique_ptr<TRockRidge> LocalRockRidge(const std::string& path, const std::string& name, uint64_t size,
                                           bool isDirectory) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return nullptr;
  std::string target;
  if (S_ISLNK(st.st_mode)) {
    if (!isDirectory && size == 0) target = LinkTarget(path, static_cast<std::size_t>(st.st_size));
    // With no target kept, stat overwrites what lstat found, so mode, owner and times below belong
    // to the file the link leads to. A link that leads nowhere then gives no Rock Ridge data at
    // all. With a target kept, st still describes the link itself.
    if (target.empty() && stat(path.c_str(), &st) != 0) return nullptr;
  }
  auto rr = std::make_unique<TRockRidge>();
  rr->Name = name.substr(0, 255);
  rr->Mode = st.st_mode;
  rr->Links = static_cast<uint32_t>(st.st_nlink);
  rr->Uid = st.st_uid;
  rr->Gid = st.st_gid;
  rr->HasModified = rr->HasAccessed = rr->HasAttributes = true;
  rr->Modified = TimeOf(st.st_mtim);
  rr->Accessed = TimeOf(st.st_atim);
  rr->Attributes = TimeOf(st.st_ctim);
  // Reading a file for one image moves its access time, and any touch its change time: a
  // pinned clock (a reproducible image) records the modify time for both.
  if (ClockIsPinned()) rr->Accessed = rr->Attributes = rr->Modified;
  rr->SymlinkTarget = std::move(target);
  return rr;
}

void MarkDirectory(TDirRec& node) {
  node.IsoEntry.FileFlags = node.JolietEntry.FileFlags = kDirectoryFlag;
}

}  // namespace

void TCindervale::AddFromDisk(TDirRec* parent, const std::string& path, const CalendarTime& time,
                              uint64_t size, bool isDirectory) {
  // The last added node can serve as the end of the chain only while it is in this folder and
  // nothing follows it. This keeps adding many files to one folder from walking all siblings for
  // each of them.
  const bool lastIsKnown = lastAdded_ && lastAdded_->Parent == parent && !lastAdded_->NextSibling;
  TDirRec* added = AddEntry(parent, lastIsKnown ? lastAdded_ : LastChild(parent), path, time, size, isDirectory);
  if (added) lastAdded_ = added;
}

TDirRec* TCindervale::AddEntry(TDirRec* parent, TDirRec* lastChild, const std::string& path,
                               const CalendarTime& time, uint64_t size, bool isDirectory) {
  try {
    auto owned = std::make_unique<TDirRec>();
    TDirRec& node = *owned;
    node.SourcePath = path;
    node.Parent = parent;
    const std::string name = LastPathComponent(path);
    // The ISO name comes from the Joliet one, so both agree on bytes the locale cannot read.
    if (!SetNodeNames(*codec_, node, name)) return nullptr;
    if (!JolietToIsoName(*codec_, node.JolietName, node.IsoName)) return nullptr;
    // SetNodeNames measured the ISO name it made from the raw text; the one just derived from the
    // Joliet name can have another length.
    node.IsoEntry.NameLen = NameLenOf(node.IsoName);
    uint8_t date[6];
    SystemTimeToRecDate(time, date);
    SetBothRecDates(node, date);
    node.IsoEntry.SetVolSeq(1);
    node.JolietEntry.SetVolSeq(1);
    node.Origin = 2;
    node.Level = static_cast<uint16_t>(parent->Level + 1);
    if (FFileSystems & kFsRockRidge) {
      // This may be null when the file cannot be examined; the node is then added without Rock
      // Ridge data. It has to run before the totals below, because a link's size is set to 0 here.
      node.RockRidge = LocalRockRidge(path, name, size, isDirectory);
      // A link holds no data of its own, and what it leads to may not even exist.
      if (node.RockRidge && node.RockRidge->IsSymlink()) size = 0;
    }
    // The node list takes ownership before the node is linked, so a failure in AppendNode leaves
    // no pointer to a freed node in the tree. The reference stays valid, as only the unique_ptr
    // moves.
    AppendNode(std::move(owned));
    (lastChild ? lastChild->NextSibling : parent->FirstChild) = &node;

    if (isDirectory) {
      MarkDirectory(node);
      // Remembers the last child added to this folder, so each entry is appended without a walk.
      // Subfolders come back through AddEntry with a tail of their own, and an entry that fails is
      // skipped with the tail unchanged.
      TDirRec* tail = nullptr;
      ScanFolder(&node, path,
                 [&tail](TCindervale& project, TDirRec* folder, const std::string& entryPath,
                         const CalendarTime& entryTime, uint64_t entrySize, bool entryIsDirectory) {
                   if (TDirRec* added = project.AddEntry(folder, tail, entryPath, entryTime, entrySize,
                                                         entryIsDirectory))
                     tail = added;
                 });
    } else {
      // Only files and links count here; a folder's content has been counted by the AddEntry calls
      // for its entries.
      FTotalSize += static_cast<int64_t>(size);
      RecalcTotals();
      UpdateFillGauge();
      // A file of 4 GiB or more is written in several extents; its records get their lengths then.
      node.DataSize = size;
      node.IsoEntry.SetDataLength(ExtentLengthFor(size, 0));
      node.JolietEntry.SetDataLength(ExtentLengthFor(size, 0));
    }
    return &node;
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool TCindervale::NewFolder(const std::string& name, TDirRec* parent, TDirRec*& folder) {
  try {
    auto owned = std::make_unique<TDirRec>();
    TDirRec& node = *owned;
    node.Parent = parent;
    if (!SetNodeNames(*codec_, node, name)) return false;
    uint8_t date[6];
    NowToRecDate(date);
    SetBothRecDates(node, date);
    MarkDirectory(node);
    node.IsoEntry.SetVolSeq(1);
    node.JolietEntry.SetVolSeq(1);
    node.Level = static_cast<uint16_t>(parent->Level + 1);
    node.Origin = 0;
    AppendNode(std::move(owned));
    // A new folder goes to the front of its siblings, while AddEntry appends. Names already in use
    // are not checked here; NameFreeInFolder does that.
    node.NextSibling = parent->FirstChild;
    parent->FirstChild = &node;
    folder = &node;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TCindervale::DeleteNode(TDirRec* node) {
  try {
    // The node must have a parent, so the root cannot be passed.
    TDirRec* parent = node->Parent;
    if (parent->FirstChild == node) {
      parent->FirstChild = node->NextSibling;
    } else {
      TDirRec* before = parent->FirstChild;
      while (before && before->NextSibling != node) before = before->NextSibling;
      if (before) before->NextSibling = node->NextSibling;
    }
    node->NextSibling = nullptr;

    // The remembered node may lie in the subtree about to be freed, and AddFromDisk would then
    // read a dangling pointer.
    lastAdded_ = nullptr;
    // Gather the subtree, then take it out of the list in one pass.
    std::unordered_set<const TDirRec*> doomed;
    std::vector<TDirRec*> pending{node};
    while (!pending.empty()) {
      TDirRec* current = pending.back();
      pending.pop_back();
      doomed.insert(current);
      // Mirrors AddEntry, which added only the sizes of nodes that are not folders.
      if (!IsDirectory(*current)) FTotalSize -= static_cast<int64_t>(current->DataSize);
      for (TDirRec* child = current->FirstChild; child; child = child->NextSibling) pending.push_back(child);
    }
    // Finds the lowest position to be removed, as everything before it keeps its place. With
    // positions 3, 5 and 6 of 8 doomed, 0 to 2 stay untouched and the nodes at 4 and 7 move to 3
    // and 4. Positions must be asked before the erase.
    std::size_t first = FNodes.size();
    for (const TDirRec* gone : doomed) first = std::min(first, PositionOf(gone));
    // Erasing destroys the nodes, including the one passed in, so node must not be used after
    // this.
    FNodes.erase(std::remove_if(FNodes.begin() + static_cast<std::ptrdiff_t>(first), FNodes.end(),
                                [&](const std::unique_ptr<TDirRec>& n) { return doomed.count(n.get()) > 0; }),
                 FNodes.end());
    // The nodes kept behind the gap have moved, so their stored positions must be renewed before
    // anything asks PositionOf again.
    ReindexFrom(first);
    RecalcTotals();
    UpdateFillGauge();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Returns the first child whose Joliet name matches with ASCII letter case ignored, or null.
// Letters beyond ASCII must match exactly.
TDirRec* TCindervale::FindChild(const TDirRec* folder, const std::string& text) const {
  const std::string wanted = AsciiUpper(text);
  for (TDirRec* child = folder->FirstChild; child; child = child->NextSibling) {
    std::string name;
    if (NameToString(*codec_, child->JolietName, kNameModeJoliet, name) && AsciiUpper(name) == wanted) return child;
  }
  return nullptr;
}

// Also reports the clash to the person, so it is more than a silent test.
bool TCindervale::NameFreeInFolder(const TDirRec* folder, const std::string& name) {
  if (!FindChild(folder, name)) return true;
  interaction_.Error("File Name '" + name + "' already exists.");
  return false;
}

bool TCindervale::RenameNode(TDirRec* node, const std::string& text) {
  if (!SetNodeNames(*codec_, *node, text)) return false;
  // OwnName prefers the Rock Ridge name, so without this step the node would still go by its old
  // name there.
  if (node->RockRidge) node->RockRidge->Name = text;
  return true;
}

}  // namespace voluminar
