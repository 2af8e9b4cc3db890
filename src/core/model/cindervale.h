#pragma once
// The image project: the tree that becomes the disc's file system, its two volume
// descriptors, options, track list, boot settings and totals. One per process (`Project`).

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/dir_rec.h"
#include "core/model/name_fitting.h"
#include "core/model/volume_settings.h"
#include "core/platform/clock.h"
#include "core/platform/interaction.h"
#include "core/platform/text_codec.h"

namespace voluminar {

class ImageSectors;
class OpenedImage;
struct SectorGeometry;

enum ProjectKind : uint8_t { kKindData = 0, kKindBootableData = 1, kKindAudio = 2 };
enum SourceFormat : uint8_t { kSourceIso = 0, kSourceCue = 1, kSourceNrg = 2, kSourceOther = 3 };

constexpr int64_t kDataDiscSize = 333000LL * 2048;   // 681,984,000
constexpr int64_t kAudioDiscSize = 333000LL * 2352;  // 783,216,000
constexpr int64_t kDvdCapacity = 4394967296LL;
constexpr int64_t kDoubleDvdCapacity = 8789934592LL;

struct FileInfo {
  bool isDirectory = false;
  uint64_t size = 0;
  CalendarTime time;  // last write, UTC
};

class TCindervale {
 public:
  using ScanCallback = std::function<void(TCindervale& project, TDirRec* node, const std::string& path,
                                          const CalendarTime& time, uint64_t size, bool isDirectory)>;

  // The interaction and the fill gauge live as long as the project.
  TCindervale(Interaction& interaction, Gauge* fillGauge = nullptr);
  ~TCindervale();
  TCindervale(const TCindervale&) = delete;
  TCindervale& operator=(const TCindervale&) = delete;

  // Tree.
  bool NewProject(uint8_t kind);
  void AddFromDisk(TDirRec* parent, const std::string& path, const CalendarTime& time, uint64_t size,
                   bool isDirectory);
  bool NewFolder(const std::string& name, TDirRec* parent, TDirRec*& node);
  bool DeleteNode(TDirRec* node);
  void RecalcTotals();
  int CompareNodes(const TDirRec& a, const TDirRec& b) const;
  void ShowPreparing();
  static bool GetFileInfo(const std::string& path, FileInfo& info);
  void ScanFolder(TDirRec* node, const std::string& folderPath, const ScanCallback& callback);

  // The child of folder whose name reads as text, ignoring letter case; nullptr when none.
  TDirRec* FindChild(const TDirRec* folder, const std::string& text) const;
  // False, after telling the person, when folder already has a child called name.
  bool NameFreeInFolder(const TDirRec* folder, const std::string& name);

  // Names.
  bool FitNames();
  // Gives a node a name typed in the main window.
  bool RenameNode(TDirRec* node, const std::string& text);

  // Writes the project as an image: ".iso" gives a plain image, any other extension a .bin
  // with its .cue. True when the image was written.
  bool SaveImage(const std::string& targetName);

  // Audio CD projects (audio module). AddAudioTrack appends a WAV or MP3 file as a track and
  // returns it, or nullptr after the box saying why (or silently for another extension). The
  // track is titled from its tags or its file name and gets the usual 2-second gap unless it
  // is the first; the first track's tags give the album texts that are still empty.
  // ReorderAudioTracks puts FTracks in the order given, which must hold each of them once.
  // SetAudioTrackGap gives a track made from a file its gap in sectors (an image's track keeps
  // the gap its file holds: false).
  // SaveAudioImage writes the tracks as one raw .bin and its .cue named after fileName; true
  // when both were written. SaveImage hands audio projects to it.
  TMyTrack* AddAudioTrack(const std::string& fileName);
  bool DeleteAudioTrack(TMyTrack* track);
  bool ReorderAudioTracks(const std::vector<TMyTrack*>& order);
  bool SetAudioTrackGap(TMyTrack* track, int32_t sectors);
  bool SaveAudioImage(const std::string& fileName);

  // Opening images (reader module).
  bool OpenImage(const std::string& fileName);
  // Boot images (boot module). LoadBootImage takes a local boot image file, the emulation
  // following from its contents unless chosen; false, after showing the reason, when it
  // cannot be read or is no floppy's size for a chosen floppy. ReadBootInfo takes the opened
  // image's boot catalog; an image without a readable one stays a plain data image.
  bool LoadBootImage(const std::string& fileName, BootEmulation emulation = BootEmulation::FromContents);
  void ReadBootInfo(ImageSectors& image);
  // Reads a cue sheet into FTracks (emptied by the caller) and sets FDataFile.
  bool OpenCueSheet(const std::string& cueFile);
  bool CheckVideoCD();
  // Imports the directory dir and everything below it from the ISO 9660 (tree 0) or the
  // Joliet (tree 1) records of the opened image.
  bool ReadDirectory(ImageSectors& image, TDirRec* dir, int tree);
  // Copies a file node out of the opened image (action 0 extract, 1 view, 2 open) into folder,
  // or into the temporary folder when folder is empty. The copied (or local) file's path goes
  // to *shownPath for the caller to show. overwrite: 0 ask, 1 replace, 2 keep what stands
  // there (kAskBeforeReplacing and the others in reader/extract.h).
  bool ExtractFile(TDirRec* node, uint8_t action, uint8_t overwrite, const std::string& folder,
                   std::string* shownPath = nullptr);
  bool ExtractTree(TDirRec* node, const std::string& folder, uint8_t overwrite);

  // Volume settings.
  bool ResetVolumeSettings();
  void IncludeFileSystem(uint8_t bit) { FFileSystems |= static_cast<uint8_t>(1u << bit); }
  VolumeProperties ReadVolumeProperties() const;
  // The Properties dialog's OK.
  void ApplyVolumeProperties(const VolumeProperties& properties);

  // Access.
  const std::vector<std::unique_ptr<TDirRec>>& Nodes() const { return FNodes; }
  // Adds a node at the end of FNodes (the caller links it into its parent's chain).
  TDirRec* AppendNode(std::unique_ptr<TDirRec> node);
  TDirRec* Root() const { return FNodes.empty() ? nullptr : FNodes.front().get(); }
  std::size_t NodeCount() const { return FNodes.size(); }
  TDirRec* Node(std::size_t i) const { return FNodes[i].get(); }
  // Position of a node in FNodes; kept in step with the list so lookups are not linear.
  std::size_t PositionOf(const TDirRec* node) const;
  const TextCodec& Codec() const { return *codec_; }
  // Where the opened image's blocks lie in FDataFile.
  SectorGeometry Geometry() const;
  // FDataFile as it was opened: held open from OpenImage until New project or the next Open,
  // and the only way its blocks are read. nullptr when the project is no opened image.
  const OpenedImage* OpenedFile() const { return opened_.get(); }
  Interaction& UserInteraction() const { return interaction_; }

  // The audio disc's own CD-TEXT and cue sheet texts (the album).
  std::string FAlbumTitle;
  std::string FAlbumPerformer;
  std::vector<std::unique_ptr<TMyTrack>> FTracks;
  int64_t FTotalSize = 0;
  int64_t FCapacity = 0;
  std::string FImageFile;
  std::string FDataFile;
  uint8_t FKind = kKindData;
  TVolumeDescriptor FPvd{};
  TVolumeDescriptor FSvd{};
  uint8_t FIsoNameLevel = 0;
  uint8_t FJolietNameLevel = 0;
  // What the last FitNames (run by every save) shortened, for the notice after a save.
  ShortenedNameCounts FShortenedNames;
  int32_t FFileCount = 0;
  int32_t FDirCount = 0;
  bool FHasJolietSvd = false;
  uint8_t FFileSystems = 3;
  uint8_t FSourceFormat = kSourceIso;
  TBootSetting FBoot;
  bool FCanSave = true;
  // A save writes zeros for the bytes of files the opened image does not hold (its end was
  // cut off, and the person chose so); else such a file fails the save.
  bool FZeroMissingData = false;
  TBootSetting FSourceBoot;
  // The catalog's entries after the default one (FBoot), UEFI's among them; an entry without
  // an ImageFile is carried from the opened image, where FSourceMoreBoot[i] says it lay.
  std::vector<TBootSetting> FMoreBoot;
  std::vector<TBootSetting> FSourceMoreBoot;
  // What the opened image's first 16 blocks hold when they are not all zero: "MBR (hybrid
  // image)", "GPT" or "data". A save cannot keep it as it is.
  std::string FSystemArea;
  // Those blocks as they were, and the opened image's end in 512-byte sectors: a save brings
  // an MBR or GPT there up to date for the new layout.
  std::vector<uint8_t> FSystemAreaBytes;
  uint64_t FSourceEndSectors = 0;
  // What else the opened image holds that a save builds no new copy of.
  struct OpenedExtras {
    bool appleHybrid = false;  // an Apple partition map or HFS/HFS+ volume for Macs
    bool iso1999 = false;      // an ISO 9660:1999 descriptor and its tree
    std::vector<std::string> relocationFolders;  // Rock Ridge's rr_moved, its folders put back
  } FOpenedExtras;
  Gauge* FFillGauge = nullptr;
  int32_t FFirstFileLba = 0;
  uint16_t FSectorSize = 2048;
  uint16_t FUserDataSize = 2048;
  uint16_t FUserDataOffset = 0;
  int32_t FTrackOffset = 0;
  // Bytes of FDataFile in front of the track's sector 0: an .nrg's own, or its other tracks.
  uint64_t FTrackFileOffset = 0;
  int32_t FUdfFileEntriesLba = 0;
  int32_t FUdfFileEntriesBlocks = 0;
  int64_t FFileBlocks = 0;
  int32_t FSessionStart = 0;
  // The index in FTracks of the track whose tree was read; the others are not saved.
  int32_t FDataTrack = 0;
  // The import of the opened image left part of its tree out (damaged or looping folders,
  // folders too deep); FTreeProblem says what, as the warning said it. A save over the image
  // would lose that part for good.
  bool FTreeIncomplete = false;
  std::string FTreeProblem;
  // An opened audio image's tracks that are not audio (the data of a CD-Extra), as "track 12
  // (mode 2 data)"; its audio project leaves them out, so a save over the image would lose them.
  std::string FLeftOutTracks;
  // Local folders that could not be listed while files were added (they went in empty), so
  // the caller can say which; the caller empties it once it has said so.
  std::vector<std::string> FUnreadableFolders;
  std::string TempPath;

 private:
  void ChooseTrack();
  void SetGeometry(const SectorGeometry& geometry);
  // Reads the descriptors of the opened file and imports its tree.
  bool ReadVolume(SectorGeometry geometry);
  // AddFromDisk with the parent's last child known, so a folder of n entries is added in O(n).
  TDirRec* AddEntry(TDirRec* parent, TDirRec* lastChild, const std::string& path,
                    const CalendarTime& time, uint64_t size, bool isDirectory);
  void ClearNodes();
  void ReindexFrom(std::size_t first);
  void UpdateFillGauge();
  bool LeadsBackToAddedFolder(const TDirRec* parent, const std::string& path) const;

  std::vector<std::unique_ptr<TDirRec>> FNodes;
  std::unique_ptr<OpenedImage> opened_;
  // The node AddFromDisk added last, so adding many entries to one folder does not walk its
  // chain each time. Checked before use; cleared when nodes are deleted.
  TDirRec* lastAdded_ = nullptr;
  std::unique_ptr<TextCodec> codec_;
  Interaction& interaction_;
};

// The instant a directory record's date names: its fields less its offset from UTC (the
// seventh byte, signed, in quarter hours from -48 to +52).
constexpr int kRecDateMinOffset = -48;
constexpr int kRecDateMaxOffset = 52;
std::time_t RecDateToTime(const uint8_t recDate[7]);
// The same instant as UTC fields.
CalendarTime RecDateToDateTime(const uint8_t recDate[7]);

}  // namespace voluminar
