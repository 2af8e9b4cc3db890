// Opening an image file as the project: container, track list, sector geometry, volume
// descriptors, then the tree.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/model/cindervale.h"
#include "core/model/name_fitting.h"
#include "core/model/names.h"
#include "core/platform/path_text.h"
#include "core/reader/bcd.h"
#include "core/reader/cue_sheet.h"
#include "core/reader/image_sectors.h"
#include "core/reader/nrg_image.h"
#include "core/reader/opened_image.h"
#include "core/reader/rock_ridge_image.h"
#include "core/reader/track_origin.h"
#include "core/reader/udf_probe.h"
#include "core/reader/udf_reader.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr int32_t kNrgTrackOffset = 150;

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

constexpr uint8_t kSupplementaryType = 2;
constexpr uint8_t kTerminatorType = 255;

bool IsDescriptor(const uint8_t* block) { return std::memcmp(block + 1, "CD001\x01", 6) == 0; }
// Version 2 is an ISO 9660:1999 descriptor, which may stand before the Joliet one.
bool IsAnyVersionDescriptor(const uint8_t* block) { return std::memcmp(block + 1, "CD001", 5) == 0; }
bool IsJolietDescriptor(const uint8_t* block) {
  return block[0] == kSupplementaryType && IsDescriptor(block) && block[88] == '%' && block[89] == '/';
}

// The cue sheet beside a .bin: the same name with .cue, in either letter case.
std::string CueBeside(const std::string& binFile) {
  const std::string base = binFile.substr(0, binFile.size() - 4);
  for (const char* extension : {".cue", ".CUE", ".Cue"})
    if (Exists(base + extension)) return base + extension;
  return {};
}

// A cue name for a raw image that has none yet, not taken by another file.
std::string FreeCueName(const std::string& fileName) {
  std::string name = fs::path(fileName).replace_extension(".cue").string();
  const std::string stem = fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : fileName;
  for (int n = 1; Exists(name); ++n) name = stem + std::to_string(n) + ".cue";
  return name;
}

SectorGeometry GeometryOfMode(uint8_t mode, SectorGeometry geometry) {
  switch (mode) {
    case kModeAudio: return {2352, 2352, 0, geometry.trackOffset};
    case kModeMode1_2048: return {2048, 2048, 0, geometry.trackOffset};
    case kModeMode1_2352: return {2352, 2048, 16, geometry.trackOffset};
    // Mode 2 without sync and header: an 8-byte sub-header, then Form 1's 2048 bytes.
    case kModeMode2_2336: return {2336, 2048, 8, geometry.trackOffset};
    case kModeMode2_2352: return {2352, 2048, 24, geometry.trackOffset};
    default: return geometry;
  }
}

std::string TrackText(int number, const TMyTrack& track, const std::string& modeText) {
  char text[64];
  std::snprintf(text, sizeof text, "Track %.2d    %.2d:%.2d:%.2d    %s", number, BcdToInt(track.StartMinute),
                BcdToInt(track.StartSecond), BcdToInt(track.StartFrame), modeText.c_str());
  return text;
}

bool IsDataMode(uint8_t mode) { return mode >= kModeMode1_2048 && mode <= kModeMode2_2352; }

const char* ModeName(uint8_t mode) {
  switch (mode) {
    case kModeMode1_2048:
    case kModeMode1_2352: return "mode 1 data";
    case kModeMode2_2336:
    case kModeMode2_2352: return "mode 2 data";
    default: return "data";
  }
}

// An audio image's project holds its audio tracks only; the others (the data of a CD-Extra)
// are named, as "track 12 (mode 2 data)", for the save to say what it leaves out.
std::string KeepAudioTracks(std::vector<std::unique_ptr<TMyTrack>>& tracks) {
  std::string leftOut;
  std::vector<std::unique_ptr<TMyTrack>> audio;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i]->Mode == kModeAudio) {
      audio.push_back(std::move(tracks[i]));
      continue;
    }
    if (!leftOut.empty()) leftOut += ", ";
    leftOut += "track " + std::to_string(i + 1) + " (" + ModeName(tracks[i]->Mode) + ")";
  }
  tracks = std::move(audio);
  return leftOut;
}

// The mode of an image without a track list: raw sectors by the sync pattern and the mode
// byte of the first sector's header, else plain 2048-byte blocks.
uint8_t FileSectorMode(const OpenedImage& file) {
  ImageSectors probe(file, {});
  uint8_t head[16] = {};
  if (probe.ReadRaw(0, sizeof head, head) < sizeof kSync || std::memcmp(head, kSync, sizeof kSync) != 0)
    return kModeMode1_2048;
  return head[15] == 2 ? kModeMode2_2352 : kModeMode1_2352;
}

// No descriptor set runs longer than this; a set that seems to is damaged.
constexpr uint64_t kMaxDescriptors = 64;
constexpr std::size_t kDescriptorVersion = 6;

// Whether the descriptor set from block first on has an ISO 9660:1999 (enhanced) descriptor:
// a supplementary one of version 2, describing a tree of its own.
bool HasIso1999Descriptor(ImageSectors& image, uint64_t first) {
  std::array<uint8_t, 2048> block{};
  for (uint64_t sector = first; sector < first + kMaxDescriptors; ++sector) {
    if (image.ReadBlocks(sector, 1, block.data()) == 0) return false;
    if (!IsAnyVersionDescriptor(block.data()) || block[0] == kTerminatorType) return false;
    if (block[0] == kSupplementaryType && block[kDescriptorVersion] == 2) return true;
  }
  return false;
}

// Whether an ISO 9660 name read from an image is longer than DOS 8.3 allows.
bool OverIsoLevel1(const TextCodec& codec, const TDynaArray& isoName) {
  std::string text;
  if (!NameToString(codec, isoName, kNameModeIso, text)) return false;
  text.resize(VersionSuffixStart(text));
  const SplitName split = SplitBaseExtension(TrimSpaces(text));
  return split.base.size() > kIsoLevel1Base || split.extension.size() > kIsoLevel1Extension;
}

}  // namespace

bool TCindervale::CheckVideoCD() {
  if (FTracks.size() < 2) return false;
  const TMyTrack &a = *FTracks[0], &b = *FTracks[1];
  if (a.Session != b.Session || a.Mode != kModeMode2_2352 || b.Mode != kModeMode2_2352) return false;
  FCanSave = false;
  interaction_.Warning("Can not edit Vedio CD, software will not save this file.");
  return true;
}

bool TCindervale::OpenImage(const std::string& fileName) {
  try {
    opened_.reset();
    FDataTrack = 0;
    FTreeIncomplete = false;
    FTreeProblem.clear();
    FLeftOutTracks.clear();
    FFileSystems = kFsIso9660;
    FCanSave = true;
    const std::string extension = LowerExtension(fileName);
    FSourceFormat = extension == ".iso" ? kSourceIso
                    : (extension == ".cue" || extension == ".toc" || extension == ".bin") ? kSourceCue
                    : extension == ".nrg" ? kSourceNrg
                                          : kSourceOther;
    FTracks.clear();
    FAlbumTitle.clear();
    FAlbumPerformer.clear();
    SectorGeometry geometry;
    std::optional<NrgLayout> nrg;
    FSessionStart = 0;

    if (FSourceFormat == kSourceIso) {
      FImageFile = FDataFile = fileName;
      opened_ = std::make_unique<OpenedImage>(FDataFile);
      // Raw sectors under the name .iso are read as they are, as under .img.
      FTracks.push_back(std::make_unique<TMyTrack>(TMyTrack{.Session = 1, .Mode = FileSectorMode(*opened_)}));
      FTracks.push_back(std::make_unique<TMyTrack>(TMyTrack{}));
      geometry = GeometryOfMode(FTracks.front()->Mode, geometry);
    } else {
      std::string cue = extension == ".cue" || extension == ".toc" ? fileName : extension == ".bin" ? CueBeside(fileName) : "";
      if (!cue.empty() && extension == ".bin") {
        // The .bin is the image whatever becomes of its sheet: one that cannot be used is left aside.
        try {
          CueAlbumTexts album;
          FDataFile = ReadCueSheet(cue, FTracks, &album);
          FAlbumTitle = album.title;
          FAlbumPerformer = album.performer;
        } catch (const std::exception& refused) {
          const auto* sheetError = dynamic_cast<const CueSheetError*>(&refused);
          interaction_.Warning("The cue sheet '" + cue + "' beside '" + fileName + "' is not used: " +
                               (sheetError ? sheetError->Explanation() : std::string(refused.what())) +
                               "\rThe .bin is read as a raw image without it.");
          FTracks.clear();
          cue.clear();
        }
      } else if (!cue.empty() && !OpenCueSheet(cue)) {
        return false;
      }
      if (!cue.empty()) {
        FImageFile = cue;
        opened_ = std::make_unique<OpenedImage>(FDataFile);
      } else {
        FDataFile = fileName;
        opened_ = std::make_unique<OpenedImage>(FDataFile);
        FImageFile = FreeCueName(fileName);
        ImageSectors probe(*opened_, {});
        if (FSourceFormat == kSourceNrg) nrg = ReadNrgLayout(probe);
        if (nrg) {
          FTracks = NrgTrackList(*nrg);
          for (const auto& track : FTracks) track->DataFile = FDataFile;
        } else {
          FTracks.push_back(std::make_unique<TMyTrack>(TMyTrack{.Session = 1, .Mode = FileSectorMode(*opened_)}));
        }
      }
      FKind = kKindData;
      // An .nrg without its footer is taken as sectors alone, 150 of them in front of block 0.
      geometry.trackOffset = FSourceFormat == kSourceNrg && !nrg ? kNrgTrackOffset : 0;

      const uint8_t mode = FTracks.front()->Mode;
      if (IsDataMode(mode) && !CheckVideoCD()) ChooseTrack();
      geometry = nrg ? NrgTrackGeometry(nrg->tracks[FDataTrack])
                     : GeometryOfMode(IsDataMode(mode) ? FTracks[FDataTrack]->Mode : mode, geometry);
      if (!nrg && IsDataMode(mode)) {
        // A sheet of several data files: the chosen track's own file is read.
        if (const std::string file = FTracks[FDataTrack]->DataFile; !file.empty() && file != FDataFile) {
          FDataFile = file;
          opened_ = std::make_unique<OpenedImage>(FDataFile);
        }
        const int32_t origin = TrackBlockOrigin(*opened_, geometry, FSessionStart);
        geometry.trackOffset += origin;
        FSessionStart -= origin;
      }
      if (nrg) FSessionStart = nrg->tracks[FDataTrack].startLba;
      if (mode == kModeAudio) {
        FKind = kKindAudio;
        FLeftOutTracks = KeepAudioTracks(FTracks);
        FTotalSize = 0;
        for (const auto& track : FTracks) FTotalSize += (int64_t{track->Pregap} + track->Length) * 2352;
        RecalcTotals();
        SetGeometry(geometry);
        return true;
      }
    }
    return ReadVolume(geometry);
  } catch (const std::exception& failure) {
    interaction_.Error(failure.what());
    return false;
  }
}

// More than one data track: the person chooses the one whose descriptors are read.
void TCindervale::ChooseTrack() {
  int dataTracks = 0;
  for (const auto& track : FTracks) dataTracks += IsDataMode(track->Mode) ? 1 : 0;
  if (dataTracks < 2) return;

  std::vector<TrackChoice> choices;
  int session = 0;
  std::string modeText;
  for (std::size_t i = 0; i < FTracks.size(); ++i) {
    const TMyTrack& track = *FTracks[i];
    if (track.Session != session) {
      session = track.Session;
      char heading[32];
      std::snprintf(heading, sizeof heading, "Session %.2d", session);
      choices.push_back({heading, -1, false});
    }
    if (track.Mode == kModeAudio) modeText = "AUDIO";
    else if (track.Mode == kModeMode1_2048 || track.Mode == kModeMode1_2352) modeText = "MODE1";
    else if (track.Mode == kModeMode2_2336 || track.Mode == kModeMode2_2352) modeText = "MODE2";
    choices.push_back({TrackText(static_cast<int>(i) + 1, track, modeText), static_cast<int>(i), IsDataMode(track.Mode)});
  }
  const int chosen = interaction_.SelectTrack(choices);
  if (chosen < 0 || chosen >= static_cast<int>(FTracks.size()) || !IsDataMode(FTracks[chosen]->Mode)) return;
  const TMyTrack& track = *FTracks[chosen];
  FDataTrack = chosen;
  FSessionStart = MsfToLba(static_cast<uint8_t>(BcdToInt(track.StartMinute)), static_cast<uint8_t>(BcdToInt(track.StartSecond)),
                           static_cast<uint8_t>(BcdToInt(track.StartFrame))) + 150;
}

void TCindervale::SetGeometry(const SectorGeometry& geometry) {
  FSectorSize = geometry.sectorSize;
  FUserDataSize = geometry.userDataSize;
  FUserDataOffset = geometry.userDataOffset;
  FTrackOffset = geometry.trackOffset;
  FTrackFileOffset = geometry.fileOffset;
}

SectorGeometry TCindervale::Geometry() const {
  return {FSectorSize, FUserDataSize, FUserDataOffset, FTrackOffset, FTrackFileOffset};
}

bool TCindervale::ReadVolume(SectorGeometry geometry) {
  // Raw sectors say themselves where their user data lies: after the header in Mode 1,
  // after the sub-header in Mode 2.
  if (geometry.sectorSize == 2352) {
    ImageSectors probe(*opened_, geometry);
    uint8_t header[16] = {};
    const uint64_t at = geometry.fileOffset + (uint64_t(geometry.trackOffset) + uint64_t(FSessionStart) + 16) * 2352;
    if (probe.ReadRaw(at, sizeof header, header) == sizeof header && std::memcmp(header, kSync, 12) == 0)
      geometry.userDataOffset = header[15] == 2 ? 24 : header[15] == 1 ? 16 : geometry.userDataOffset;
  }
  SetGeometry(geometry);
  ImageSectors image(*opened_, geometry);

  const uint64_t descriptorBase = uint64_t(FSessionStart);
  image.ReadBlocks(descriptorBase + 16, 1, FPvd.data());
  if (FPvd[0] != 1 || !IsDescriptor(FPvd.data())) {
    // No ISO 9660 tree: an image with only a UDF file system opens from that.
    if (HasUdfVolume(image)) {
      FFileSystems |= kFsUdf;
      ClearNodes();
      ImportUdfTree(*this, image);
      FKind = kKindData;
      RecalcTotals();
      UpdateFillGauge();
      return true;
    }
    interaction_.Error("Unknown file format.");
    return false;
  }
  // The Joliet search: every descriptor keeps it going; the set's terminator, a block that is
  // no descriptor, or the end of the file stops it.
  for (uint64_t sector = descriptorBase + 17;; ++sector) {
    if (image.ReadBlocks(sector, 1, FSvd.data()) == 0) {
      FSvd.fill(0);
      break;
    }
    if (IsJolietDescriptor(FSvd.data()) || !IsAnyVersionDescriptor(FSvd.data()) || FSvd[0] == kTerminatorType) break;
  }
  FHasJolietSvd = IsJolietDescriptor(FSvd.data());
  if (FHasJolietSvd) IncludeFileSystem(1);
  FOpenedExtras = {};
  FOpenedExtras.iso1999 = HasIso1999Descriptor(image, descriptorBase + 17);
  // A UDF bridge beside the records stays on, so saving the image again keeps it.
  if (HasUdfVolume(image)) FFileSystems |= kFsUdf;

  ClearNodes();
  auto root = std::make_unique<TDirRec>();
  std::memcpy(root->IsoEntry.Bytes(), FPvd.data() + kRootRecordPosition + 1, sizeof(TDirEntry));
  if (FHasJolietSvd) {
    std::memcpy(root->JolietEntry.Bytes(), FSvd.data() + kRootRecordPosition + 1, sizeof(TDirEntry));
  } else {
    root->JolietEntry = root->IsoEntry;
    root->JolietEntry.NameLen = 2;
  }
  root->IsoName.assign(1, '\0');
  IsoToJolietName(*codec_, root->IsoName, root->JolietName);
  root->Level = 1;
  // The root is a directory whatever its record's flags say.
  root->IsoEntry.FileFlags |= kDirectoryFlag;
  root->JolietEntry.FileFlags |= kDirectoryFlag;
  TDirRec* rootNode = AppendNode(std::move(root));

  // Rock Ridge names are the whole POSIX ones, where Joliet's are cut short: with them the
  // ISO 9660 records are read, whatever other tree the image has.
  const bool rockRidge = RockRidgeSkip(image, rootNode->IsoEntry).has_value();
  if (rockRidge) IncludeFileSystem(3);
  FTotalSize = 0;
  const bool read = ReadDirectory(image, rootNode, FHasJolietSvd && !rockRidge ? 1 : 0);
  // Joliet names beyond the standard limit stay whole when the image is saved again.
  if ((FHasJolietSvd || rockRidge) && std::any_of(FNodes.begin(), FNodes.end(), [](const auto& node) {
        return node->JolietName.size() / 2 > kJolietStandardLength;
      }))
    FJolietNameLevel = kJolietExtended;
  // So do ISO 9660 names beyond 8.3 of a tree read from them (from a Joliet tree the ISO
  // names are made anew, and 8.3 stays the norm).
  if (!FHasJolietSvd && std::any_of(FNodes.begin(), FNodes.end(), [this](const auto& node) { return OverIsoLevel1(*codec_, node->IsoName); }))
    FIsoNameLevel = kIsoLevel2;
  FKind = kKindData;
  RecalcTotals();
  UpdateFillGauge();
  if (read) ReadBootInfo(image);
  return read;
}

}  // namespace voluminar
