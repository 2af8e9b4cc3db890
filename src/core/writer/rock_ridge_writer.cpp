#include "core/writer/rock_ridge_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>

#include "core/model/names.h"
#include "core/writer/layout.h"

namespace voluminar {
namespace {

using Entry = std::vector<uint8_t>;

constexpr uint32_t kDefaultFolderMode = S_IFDIR | 0755;
constexpr uint32_t kDefaultFileMode = S_IFREG | 0644;
constexpr std::size_t kMaxRecordLength = 254;  // 255 is the byte's limit, but records are even
constexpr std::size_t kContinuationEntryLength = 28;
constexpr std::size_t kMaxEntryPayload = 250;  // NM/SL bytes per entry, under the 255 of its length byte

constexpr char kExtensionId[] = "IEEE_P1282";
constexpr char kExtensionDescriptor[] =
    "THE IEEE P1282 PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS.";
constexpr char kExtensionSource[] =
    "PLEASE CONTACT THE PUBLISHER NAMED IN THE PRIMARY VOLUME DESCRIPTOR FOR THE SOURCE OF THIS EXTENSION.";

Entry Header(char a, char b, std::size_t length) {
  return Entry{static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(length), 1};
}

void AppendBoth32(Entry& entry, uint32_t value) {
  uint8_t both[8];
  PutBoth32(both, value);
  entry.insert(entry.end(), both, both + 8);
}

Entry SharingProtocol() {
  Entry entry = Header('S', 'P', 7);
  entry.insert(entry.end(), {0xBE, 0xEF, 0});
  return entry;
}

Entry ExtensionReference() {
  const std::string_view id = kExtensionId, descriptor = kExtensionDescriptor, source = kExtensionSource;
  Entry entry = Header('E', 'R', 8 + id.size() + descriptor.size() + source.size());
  entry.insert(entry.end(), {static_cast<uint8_t>(id.size()), static_cast<uint8_t>(descriptor.size()),
                             static_cast<uint8_t>(source.size()), 1});
  for (const std::string_view text : {id, descriptor, source}) entry.insert(entry.end(), text.begin(), text.end());
  return entry;
}

Entry Continuation(uint32_t block, uint32_t offset, uint32_t length) {
  Entry entry = Header('C', 'E', kContinuationEntryLength);
  AppendBoth32(entry, block);
  AppendBoth32(entry, offset);
  AppendBoth32(entry, length);
  return entry;
}

// The file type bits always agree with what the ISO record says the node is.
uint32_t ModeOf(const TDirRec& node) {
  const bool folder = IsDirectory(node);
  if (!node.RockRidge || (node.RockRidge->Mode & S_IFMT) == 0) return folder ? kDefaultFolderMode : kDefaultFileMode;
  const uint32_t mode = node.RockRidge->Mode;
  const uint32_t type = mode & S_IFMT;
  if (folder) return type == S_IFDIR ? mode : (mode & ~S_IFMT) | S_IFDIR;
  if (type == S_IFDIR) return (mode & ~S_IFMT) | S_IFREG;
  // A link without a target would be unreadable: it goes out as the empty file it holds.
  if (type == S_IFLNK && node.RockRidge->SymlinkTarget.empty()) return (mode & ~S_IFMT) | S_IFREG;
  return mode;
}

uint32_t SubfolderCount(const TDirRec& folder) {
  uint32_t count = 0;
  for (const TDirRec* child = folder.FirstChild; child; child = child->NextSibling) count += IsDirectory(*child);
  return count;
}

// Serial numbers are the nodes' places in the list: unique in the image, and a folder's "."
// and its record in the parent agree.
Entry PosixAttributes(const TDirRec& node, uint32_t links) {
  Entry entry = Header('P', 'X', 44);
  AppendBoth32(entry, ModeOf(node));
  AppendBoth32(entry, links);
  AppendBoth32(entry, node.RockRidge ? node.RockRidge->Uid : 0);
  AppendBoth32(entry, node.RockRidge ? node.RockRidge->Gid : 0);
  AppendBoth32(entry, static_cast<uint32_t>(node.Position + 1));
  return entry;
}

void AppendSevenByteTime(Entry& entry, const RockRidgeTime& time) {
  // The form counts years from 1900 in one byte.
  constexpr int64_t kFirst = -2208988800LL;  // 1900-01-01
  constexpr int64_t kLast = 5869411199LL;    // 2155-12-31 23:59:59
  const std::time_t seconds = static_cast<std::time_t>(std::clamp(time.seconds, kFirst, kLast));
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  entry.insert(entry.end(), {static_cast<uint8_t>(fields.tm_year), static_cast<uint8_t>(fields.tm_mon + 1),
                             static_cast<uint8_t>(fields.tm_mday), static_cast<uint8_t>(fields.tm_hour),
                             static_cast<uint8_t>(fields.tm_min), static_cast<uint8_t>(fields.tm_sec), 0});
}

Entry TimeStamps(const TDirRec& node) {
  constexpr uint8_t kModify = 0x02, kAccess = 0x04, kAttributes = 0x08;
  Entry entry = Header('T', 'F', 5 + 3 * 7);
  entry.push_back(kModify | kAccess | kAttributes);
  const TRockRidge* rr = node.RockRidge.get();
  const uint8_t* recorded = node.IsoEntry.RecDate;
  for (const auto& [known, time] : {std::pair{rr && rr->HasModified, rr ? rr->Modified : RockRidgeTime{}},
                                    std::pair{rr && rr->HasAccessed, rr ? rr->Accessed : RockRidgeTime{}},
                                    std::pair{rr && rr->HasAttributes, rr ? rr->Attributes : RockRidgeTime{}}}) {
    if (known) AppendSevenByteTime(entry, time);
    else entry.insert(entry.end(), recorded, recorded + 7);  // the record's own date, same form
  }
  return entry;
}

Entry DeviceNumber(const TRockRidge& rr) {
  Entry entry = Header('P', 'N', 20);
  AppendBoth32(entry, static_cast<uint32_t>(rr.Device >> 32));
  AppendBoth32(entry, static_cast<uint32_t>(rr.Device));
  return entry;
}

// A node without a Rock Ridge name of its own gets its Joliet name, as UTF-8 (what every Linux
// reader expects).
std::string JolietNameAsUtf8(const TDynaArray& joliet) {
  std::string name = TextCodec().FromUtf16(BigEndianToUtf16(joliet));
  const std::size_t version = name.rfind(";1");
  if (version != std::string::npos && version + 2 == name.size() && version > 0) name.resize(version);
  return name;
}

std::string RockRidgeNameOf(const TDirRec& node) {
  std::string name = node.RockRidge && !node.RockRidge->Name.empty() ? node.RockRidge->Name
                                                                      : JolietNameAsUtf8(node.JolietName);
  if (name.empty()) name.assign(node.IsoName.begin(), node.IsoName.begin() + VersionSuffixStart(node.IsoName));
  if (name.size() > 255) name.resize(255);
  return name;
}

void AppendNameEntries(std::vector<Entry>& entries, const std::string& name) {
  constexpr uint8_t kContinues = 0x01;
  for (std::size_t at = 0; at < name.size(); at += kMaxEntryPayload) {
    const std::size_t piece = std::min(kMaxEntryPayload, name.size() - at);
    Entry entry = Header('N', 'M', 5 + piece);
    entry.push_back(at + piece < name.size() ? kContinues : 0);
    entry.insert(entry.end(), name.begin() + static_cast<std::ptrdiff_t>(at),
                 name.begin() + static_cast<std::ptrdiff_t>(at + piece));
    entries.push_back(std::move(entry));
  }
}

struct Component {
  uint8_t flags = 0;
  std::string_view name;
};

constexpr uint8_t kComponentContinues = 0x01;

// The parts of a link target between slashes, "." and ".." and a leading "/" as flags. The
// target's bytes come back whole from readers that join components as the Linux kernel does:
// a slash after another is a ROOT component (as mkisofs writes ".///file"), and a last slash
// an empty component ("/tmp/").
std::vector<Component> Components(std::string_view target) {
  constexpr uint8_t kCurrent = 0x02, kParent = 0x04, kRoot = 0x08;
  std::vector<Component> components;
  if (target.empty()) return components;
  if (target.front() == '/') {
    components.push_back({kRoot, {}});
    target.remove_prefix(1);
    if (target.empty()) return components;
  }
  for (;;) {
    const std::size_t end = target.find('/');
    const std::string_view part = target.substr(0, end);
    const bool last = end == std::string_view::npos;
    if (part == ".") components.push_back({kCurrent, {}});
    else if (part == "..") components.push_back({kParent, {}});
    else if (!part.empty() || last) components.push_back({0, part});
    else components.push_back({kRoot, {}});
    if (last) return components;
    target.remove_prefix(end + 1);
  }
}

// SL entries filled to the brim: where one ends, a name goes on in the next one with the
// component's continue flag. Some readers take every SL boundary for the middle of a name,
// so a boundary between two components is avoided.
void AppendLinkEntries(std::vector<Entry>& entries, const std::string& target) {
  constexpr uint8_t kEntryContinues = 0x01;
  constexpr std::size_t kFlagsAt = 4, kEntryLimit = 5 + kMaxEntryPayload;
  const std::size_t first = entries.size();
  Entry current{'S', 'L', 0, 1, 0};
  const auto close = [&] {
    entries.push_back(std::move(current));
    current = Entry{'S', 'L', 0, 1, 0};
  };
  for (const Component& component : Components(target)) {
    std::string_view rest = component.name;
    for (;;) {
      const std::size_t room = kEntryLimit - current.size();
      if (2 + rest.size() <= room) {
        current.insert(current.end(), {component.flags, static_cast<uint8_t>(rest.size())});
        current.insert(current.end(), rest.begin(), rest.end());
        break;
      }
      if (!rest.empty() && room >= 3) {
        const std::size_t piece = room - 2;
        current.insert(current.end(), {kComponentContinues, static_cast<uint8_t>(piece)});
        current.insert(current.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(piece));
        rest.remove_prefix(piece);
      }
      close();
    }
  }
  if (current.size() > 5 || entries.size() == first) entries.push_back(std::move(current));
  for (std::size_t i = first; i < entries.size(); ++i) {
    entries[i][2] = static_cast<uint8_t>(entries[i].size());
    if (i + 1 < entries.size()) entries[i][kFlagsAt] = kEntryContinues;
  }
}

// Continuation areas packed into blocks as they come.
class ContinuationSpace {
 public:
  explicit ContinuationSpace(DirectorySystemUse& plan) : plan_(plan) {}

  // Places an area of length bytes and returns its block (counted from the first of the
  // space) and offset.
  std::pair<uint32_t, uint32_t> Reserve(std::size_t length) {
    if (used_ + length > kBlockSize || plan_.continuation.empty()) {
      plan_.continuation.resize(plan_.continuation.size() + kBlockSize, 0);
      used_ = 0;
    }
    const auto place = std::pair{static_cast<uint32_t>(plan_.continuation.size() / kBlockSize - 1),
                                 static_cast<uint32_t>(used_)};
    used_ += length;
    return place;
  }

  uint8_t* At(uint32_t block, uint32_t offset) { return &plan_.continuation[block * kBlockSize + offset]; }
  DirectorySystemUse& Plan() { return plan_; }

 private:
  DirectorySystemUse& plan_;
  std::size_t used_ = 0;
};

std::size_t TotalSize(const std::vector<Entry>& entries, std::size_t from) {
  std::size_t size = 0;
  for (std::size_t i = from; i < entries.size(); ++i) size += entries[i].size();
  return size;
}

// How many of the entries from `from` fit in capacity bytes, leaving room for a CE entry
// when not all of them fit.
std::size_t FittingCount(const std::vector<Entry>& entries, std::size_t from, std::size_t capacity) {
  if (TotalSize(entries, from) <= capacity) return entries.size() - from;
  std::size_t used = kContinuationEntryLength, count = 0;
  for (std::size_t i = from; i < entries.size() && used + entries[i].size() <= capacity; ++i, ++count)
    used += entries[i].size();
  return count;
}

// The size of the continuation area that starts with entry `from`: at most a block, less a
// CE entry that chains the rest.
std::size_t AreaLength(const std::vector<Entry>& entries, std::size_t from) {
  const std::size_t total = TotalSize(entries, from);
  if (total <= kBlockSize) return total;
  std::size_t used = kContinuationEntryLength;
  for (std::size_t i = from; i < entries.size() && used + entries[i].size() <= kBlockSize; ++i)
    used += entries[i].size();
  return used;
}

void FillArea(ContinuationSpace& space, const std::vector<Entry>& entries, std::size_t from, uint32_t block,
              uint32_t offset, std::size_t length) {
  uint8_t* at = space.At(block, offset);
  std::size_t used = 0, i = from;
  const bool chained = TotalSize(entries, from) > length;
  for (; i < entries.size() && used + entries[i].size() + (chained ? kContinuationEntryLength : 0) <= length; ++i) {
    std::copy(entries[i].begin(), entries[i].end(), at + used);
    used += entries[i].size();
  }
  if (!chained) return;
  const std::size_t nextLength = AreaLength(entries, i);
  const auto [nextBlock, nextOffset] = space.Reserve(nextLength);
  const Entry chain = Continuation(nextBlock, nextOffset, static_cast<uint32_t>(nextLength));
  // Reserving may have moved the bytes.
  std::copy(chain.begin(), chain.end(), space.At(block, offset) + used);
  space.Plan().chainedContinuations.push_back(std::size_t{block} * kBlockSize + offset + used);
  FillArea(space, entries, i, nextBlock, nextOffset, nextLength);
}

// The record's area holds what fits; the rest goes to continuation areas.
RecordSystemUse Pack(ContinuationSpace& space, const std::vector<Entry>& entries, std::size_t identifierLength) {
  RecordSystemUse use;
  const std::size_t fixed = RecordLength(identifierLength);
  // An identifier so long that not even a CE entry fits leaves the record without Rock Ridge.
  if (fixed + kContinuationEntryLength > kMaxRecordLength && fixed + TotalSize(entries, 0) > kMaxRecordLength)
    return use;
  const std::size_t capacity = kMaxRecordLength - fixed;
  const std::size_t inRecord = FittingCount(entries, 0, capacity);
  for (std::size_t i = 0; i < inRecord; ++i) use.bytes.insert(use.bytes.end(), entries[i].begin(), entries[i].end());
  if (inRecord < entries.size()) {
    const std::size_t length = AreaLength(entries, inRecord);
    const auto [block, offset] = space.Reserve(length);
    use.continuationAt = static_cast<int32_t>(use.bytes.size());
    const Entry entry = Continuation(block, offset, static_cast<uint32_t>(length));
    use.bytes.insert(use.bytes.end(), entry.begin(), entry.end());
    FillArea(space, entries, inRecord, block, offset, length);
  }
  if (use.bytes.size() % 2) use.bytes.push_back(0);
  return use;
}

std::vector<Entry> NodeEntries(const TDirRec& node, uint32_t links, bool named) {
  std::vector<Entry> entries;
  entries.push_back(PosixAttributes(node, links));
  entries.push_back(TimeStamps(node));
  const uint32_t type = ModeOf(node) & S_IFMT;
  if (node.RockRidge && node.RockRidge->HasDevice && (type == S_IFCHR || type == S_IFBLK))
    entries.push_back(DeviceNumber(*node.RockRidge));
  if (named) AppendNameEntries(entries, RockRidgeNameOf(node));
  if (type == S_IFLNK) AppendLinkEntries(entries, node.RockRidge->SymlinkTarget);
  return entries;
}

uint32_t LinksOf(const TDirRec& node) { return IsDirectory(node) ? 2 + SubfolderCount(node) : 1; }

DirectorySystemUse PlanDirectory(const TDirRec& directory, bool isRoot) {
  DirectorySystemUse plan;
  ContinuationSpace space(plan);
  std::vector<Entry> self = NodeEntries(directory, LinksOf(directory), false);
  if (isRoot) {
    self.insert(self.begin(), SharingProtocol());
    self.push_back(ExtensionReference());
  }
  plan.records.push_back(Pack(space, self, 1));
  const TDirRec& parent = directory.Parent ? *directory.Parent : directory;
  plan.records.push_back(Pack(space, {PosixAttributes(parent, LinksOf(parent))}, 1));
  for (const TDirRec* child = directory.FirstChild; child; child = child->NextSibling) {
    const std::vector<Entry> entries = NodeEntries(*child, LinksOf(*child), true);
    const uint64_t records = RecordCount(*child);
    for (uint64_t part = 0; part < records; ++part) plan.records.push_back(Pack(space, entries, child->IsoName.size()));
  }
  return plan;
}

}  // namespace

uint32_t DirectorySystemUse::ContinuationBlocks() const {
  return static_cast<uint32_t>(continuation.size() / kBlockSize);
}

void DirectorySystemUse::Locate(uint32_t firstContinuationBlock) {
  const auto shift = [firstContinuationBlock](uint8_t* entry) {
    PutBoth32(entry + 4, GetLe32(entry + 4) + firstContinuationBlock);
  };
  for (RecordSystemUse& record : records)
    if (record.continuationAt >= 0) shift(&record.bytes[static_cast<std::size_t>(record.continuationAt)]);
  for (const std::size_t at : chainedContinuations) shift(&continuation[at]);
}

std::shared_ptr<RockRidgePlan> PlanRockRidge(const TCindervale& project) {
  auto plan = std::make_shared<RockRidgePlan>();
  const uint32_t directories = CountLeadingDirectories(project);
  plan->directories.reserve(directories);
  for (uint32_t i = 0; i < directories; ++i) plan->directories.push_back(PlanDirectory(*project.Node(i), i == 0));
  return plan;
}

}  // namespace voluminar
