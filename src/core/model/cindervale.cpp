/*
 * Holds the state of a disc project: its tracks, its node list, the two volume descriptors and the
 * sizes behind the fill gauge. NewProject brings all of this back to a fresh start and adds the
 * root as the first node. Nodes are owned by FNodes and each stores its own index in Position,
 * which the methods that change the list have to keep true. Volume properties live in the
 * descriptors and flags, from which they are read and to which they are applied.
 */
#include "core/model/cindervale.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "core/model/rec_date.h"
#include "core/platform/temp_folder.h"
#include "core/reader/opened_image.h"

namespace voluminar {

TCindervale::TCindervale(Interaction& interaction, Gauge* fillGauge)
    : FFillGauge(fillGauge),
      TempPath(TempFolder()),
      codec_(std::make_unique<TextCodec>()),
      interaction_(interaction) {}

TCindervale::~TCindervale() = default;

// Everything is reset in place, so when an exception leads to false, the previous project is
// already partly or wholly gone.
bool TCindervale::NewProject(uint8_t kind) {
  try {
    FKind = kind;
    FTracks.clear();
    FAlbumTitle.clear();
    FAlbumPerformer.clear();
    if (kind == kKindAudio) {
      FTotalSize = 0;
      FCapacity = kAudioDiscSize;
    } else {
      FTracks.push_back(std::make_unique<TMyTrack>(TMyTrack{.Session = 1, .Mode = kModeMode1_2048}));
      FTracks.push_back(std::make_unique<TMyTrack>(TMyTrack{.Session = 0, .Mode = kModeMode1_2048}));
      FCapacity = kDataDiscSize;
    }
    ClearNodes();
    FImageFile.clear();
    FDataFile.clear();
    opened_.reset();
    FDataTrack = 0;
    FTreeIncomplete = false;
    FTreeProblem.clear();
    FLeftOutTracks.clear();
    FMoreBoot.clear();
    FSystemArea.clear();
    FSystemAreaBytes.clear();
    FSourceEndSectors = 0;
    FOpenedExtras = {};
    FFileSystems = kFsIso9660 | kFsJoliet;
    // Has to run before the root is built, because the root's two records are copied out of FPvd
    // and FSvd.
    ResetVolumeSettings();

    auto root = std::make_unique<TDirRec>();
    // The copy skips the record's first byte, which in ECMA-119 holds the record's length.
    std::memcpy(root->IsoEntry.Bytes(), FPvd.data() + kRootRecordPosition + 1, sizeof(TDirEntry));
    std::memcpy(root->JolietEntry.Bytes(), FSvd.data() + kRootRecordPosition + 1, sizeof(TDirEntry));
    // Record dates are written as UTC with offset 0, the root's like every other node's.
    NowToRecDate(root->IsoEntry.RecDate);
    root->IsoEntry.RecDate[6] = 0;
    std::memcpy(root->JolietEntry.RecDate, root->IsoEntry.RecDate, sizeof root->IsoEntry.RecDate);
    // Agrees with the two zero bytes that JolietName gets below.
    root->JolietEntry.NameLen = 2;
    root->Origin = 2;
    root->IsoName.assign(1, '\0');
    root->JolietName.assign(2, '\0');
    root->Level = 1;
    // The list was emptied above, so the root gets Position 0.
    AppendNode(std::move(root));

    FHasJolietSvd = true;
    FTotalSize = 0;
    FCanSave = true;
    UpdateFillGauge();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Picks the smallest capacity that is strictly larger than FTotalSize, so a total exactly equal to
// one size moves on to the next. The last size is also used for totals beyond it. FTotalSize must
// be up to date before the call, as it is only read here.
void TCindervale::RecalcTotals() {
  const int64_t discSize = FKind == kKindAudio ? kAudioDiscSize : kDataDiscSize;
  if (FTotalSize < discSize) FCapacity = discSize;
  else if (FTotalSize < kDvdCapacity) FCapacity = kDvdCapacity;
  else FCapacity = kDoubleDvdCapacity;
}

void TCindervale::UpdateFillGauge() {
  // Also guards the division below against a capacity of zero.
  if (!FFillGauge || FCapacity <= 0) return;
  const double percent = static_cast<double>(FTotalSize) / static_cast<double>(FCapacity) * 100.0;
  // An overfull disc gives more than 100: a total of 3 on a capacity of 2 sets 150.
  FFillGauge->SetPosition(static_cast<int>(std::lround(percent)));
}

bool TCindervale::ResetVolumeSettings() {
  try {
    // The qualifier is needed, since the bare name would find this member instead of the free
    // function.
    return voluminar::ResetVolumeSettings(*codec_, FPvd, FSvd);
  } catch (const std::exception&) {
    return false;
  }
}

VolumeProperties TCindervale::ReadVolumeProperties() const {
  VolumeProperties properties;
  for (int field = 0; field < kVolumeTextCount; ++field)
    properties.texts[field] = ReadVolumeText(FPvd, static_cast<VolumeText>(field));
  properties.joliet = (FFileSystems & kFsJoliet) != 0;
  properties.udf = (FFileSystems & kFsUdf) != 0;
  properties.rockRidge = (FFileSystems & kFsRockRidge) != 0;
  properties.isoLevel = FIsoNameLevel;
  properties.jolietLevel = FJolietNameLevel;
  return properties;
}

void TCindervale::ApplyVolumeProperties(const VolumeProperties& properties) {
  WriteVolumeTexts(*codec_, properties, FPvd, FSvd);
  // Starting again from ISO 9660 alone is what drops a file system that is no longer chosen, as
  // the calls below only add.
  FFileSystems = kFsIso9660;
  if (properties.joliet) IncludeFileSystem(1);
  if (properties.udf) IncludeFileSystem(2);
  if (properties.rockRidge) IncludeFileSystem(3);
  FIsoNameLevel = properties.isoLevel;
  FJolietNameLevel = properties.jolietLevel;
}

TDirRec* TCindervale::AppendNode(std::unique_ptr<TDirRec> node) {
  TDirRec* added = node.get();
  added->Position = FNodes.size();
  FNodes.push_back(std::move(node));
  return added;
}

void TCindervale::ClearNodes() {
  // Cleared together with the nodes, so that it cannot outlive the node it refers to.
  lastAdded_ = nullptr;
  FNodes.clear();
}

// Needed after nodes were inserted or removed before the end; first is the lowest index that
// changed, and earlier positions are left alone.
void TCindervale::ReindexFrom(std::size_t first) {
  for (std::size_t i = first; i < FNodes.size(); ++i) FNodes[i]->Position = i;
}

std::size_t TCindervale::PositionOf(const TDirRec* node) const {
  // Null gives 0, the same answer as for the first node, so callers that care must test for null
  // themselves.
  return node ? node->Position : 0;
}

// Reads the fields as if they were UTC and then takes off the zone offset, counted in quarter
// hours. With an offset of 4, 12:00 loses 4 * 15 * 60 = 3600 seconds and becomes 11:00 UTC. The
// year needs no change, as both sides count from 1900, but tm_mon starts at 0.
std::time_t RecDateToTime(const uint8_t recDate[7]) {
  std::tm fields{};
  fields.tm_year = recDate[0];
  fields.tm_mon = recDate[1] - 1;
  fields.tm_mday = recDate[2];
  fields.tm_hour = recDate[3];
  fields.tm_min = recDate[4];
  fields.tm_sec = recDate[5];
  return timegm(&fields) - std::time_t{RecDateOffsetQuarters(recDate[6])} * 15 * 60;
}

CalendarTime RecDateToDateTime(const uint8_t recDate[7]) { return ToUtc(RecDateToTime(recDate)); }

}  // namespace voluminar
