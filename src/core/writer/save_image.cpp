// The save driver: fit names, sort, lay out, then write every block in ascending order and
// go back to put the final volume size into the descriptors.

#include "core/writer/save_image.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/boot/boot_writer.h"
#include "core/platform/path_text.h"
#include "core/writer/data_cue_sheet.h"
#include "core/writer/file_data.h"
#include "core/writer/iso_structures.h"
#include "core/writer/layout.h"
#include "core/writer/output_file.h"
#include "core/writer/udf_layout.h"
#include "core/writer/udf_writer.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;

const char* const kSaveFailed = "Error occued when saving image file.";
constexpr std::size_t kVolumeSpaceSizePosition = 80;

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
  return fs::absolute(a, error).lexically_normal() == fs::absolute(b, error).lexically_normal();
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::absolute(a, error).lexically_normal().parent_path() ==
         fs::absolute(b, error).lexically_normal().parent_path();
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// A supplementary descriptor made afresh from the primary one, for an image read without one.
void RebuildSupplementary(TCindervale& project) {
  project.FSvd = project.FPvd;
  project.FSvd[0] = 2;
  // Texts of a Joliet descriptor are read as UCS-2; 8-bit bytes there would show as garbage.
  CopyVolumeTextsAsUcs2(project.Codec(), project.FPvd, project.FSvd);
  std::memcpy(project.FSvd.data() + kRootRecordPosition, kRootRecordTemplate, kRootRecordLength);
  if (project.FFileSystems & kFsJoliet)
    std::memcpy(project.FSvd.data() + kEscapePosition, kJolietEscape, sizeof kJolietEscape);
}

// The supplementary descriptor as written: without the Joliet option its escape sequence is
// zero, so readers do not take it for Joliet. The project's own copy keeps it for later saves.
TVolumeDescriptor SupplementaryToWrite(const TCindervale& project) {
  TVolumeDescriptor svd = project.FSvd;
  if (!(project.FFileSystems & kFsJoliet)) std::fill_n(svd.begin() + kEscapePosition, 3, 0);
  return svd;
}

// A bootable image's boot record stands between the two: written on the first pass, left as
// it is when the descriptors are written again with the volume size.
void WriteDescriptors(const TCindervale& project, OutputFile& output, bool firstPass) {
  output.Write(project.FPvd.data(), project.FPvd.size());
  if (project.FKind == kKindBootableData) {
    if (firstPass) WriteBootRecord(output, static_cast<uint32_t>(project.FBoot.CatalogLba));
    else output.Seek(output.Position() + kBlockSize);
  }
  const TVolumeDescriptor svd = SupplementaryToWrite(project);
  output.Write(svd.data(), svd.size());
}

class SaveRun {
 public:
  SaveRun(TCindervale& project, const SaveTargets& targets) : project_(project), targets_(targets) {}

  // Writes every output; throws on failure, leaving the cleaning up to the caller.
  void WriteOutputs() {
    OutputFile output(Created(targets_.plainImage ? targets_.imageFile : targets_.dataFile));
    output.WriteZeros(kSystemAreaBlocks * kBlockSize);
    if (!project_.FHasJolietSvd) RebuildSupplementary(project_);
    const ImageLayout layout = LayOutImage(project_);
    const bool udf = (project_.FFileSystems & kFsUdf) != 0;

    WriteDescriptors(project_, output, true);
    const std::vector<uint8_t> terminator = MakeTerminator();
    output.Write(terminator.data(), terminator.size());
    if (udf) WriteUdfVolumeArea(project_, layout, output);
    if (project_.FKind == kKindBootableData)
      WriteBootCatalog(project_, output, static_cast<uint32_t>(project_.FBoot.ImageLba),
                       BootImageSectors(project_.FBoot.ImageSize), project_.FBoot.MediaType);
    for (const Tree tree : {Tree::Iso, Tree::Joliet}) {
      const std::vector<uint8_t> table = WritePathTable(project_, tree);
      output.Write(table.data(), table.size());
    }
    WriteDirectories(project_, output);
    if (udf) {
      AssignUdfBlocks(project_);
      WriteUdfFileSet(project_, output);
      WriteUdfFileEntries(project_, output);
    }
    FileDataWriter fileData(project_, output);
    if (!fileData.WriteAllFileData()) throw FileDataFailed();
    if (udf) WriteUdfClosingAnchor(output);

    const auto volumeBlocks = static_cast<uint32_t>(output.Length() / kBlockSize);
    PutBoth32(project_.FPvd.data() + kVolumeSpaceSizePosition, volumeBlocks);
    PutBoth32(project_.FSvd.data() + kVolumeSpaceSizePosition, volumeBlocks);
    output.Seek(kSystemAreaBlocks * kBlockSize);
    WriteDescriptors(project_, output, false);
    output.Close();

    if (!targets_.plainImage) WriteDataCueSheet(Created(targets_.imageFile), targets_.finalDataFile);
  }

  void DeleteCreated() {
    for (const std::string& path : created_) ::unlink(path.c_str());
  }

  // The failure's text was shown already.
  struct FileDataFailed : std::runtime_error {
    FileDataFailed() : std::runtime_error("file data") {}
  };

 private:
  const std::string& Created(const std::string& path) {
    created_.push_back(path);
    return path;
  }

  TCindervale& project_;
  const SaveTargets& targets_;
  std::vector<std::string> created_;
};

}  // namespace

SaveTargets ChooseSaveTargets(const TCindervale& project, const std::string& targetName) {
  SaveTargets targets;
  const std::string base = WithoutExtension(targetName);
  targets.plainImage = LowerExtension(targetName) == ".iso";
  if (targets.plainImage) {
    targets.finalImageFile = base + ".iso";
  } else {
    targets.finalImageFile = base + ".cue";
    targets.finalDataFile = base + ".bin";
    // Saving over an opened cue sheet keeps the data file it names (other tools' sheets
    // often name one of another name), so no stale copy of the old data is left beside it.
    if (project.FSourceFormat == kSourceCue && SameFile(targets.finalImageFile, project.FImageFile) &&
        SameFolder(targets.finalImageFile, project.FDataFile))
      targets.finalDataFile = project.FDataFile;
  }
  // Saving over the files the data is read from goes through temporary names.
  for (const std::string& output : {targets.finalImageFile, targets.finalDataFile})
    if (SameFile(output, project.FImageFile) || SameFile(output, project.FDataFile)) targets.inPlace = true;

  if (!targets.inPlace) {
    targets.imageFile = targets.finalImageFile;
    targets.dataFile = targets.finalDataFile;
    return targets;
  }
  for (unsigned n = 0;; ++n) {
    const std::string numbered = base + std::to_string(n);
    if (targets.plainImage && !Exists(numbered + ".iso")) {
      targets.imageFile = numbered + ".iso";
      return targets;
    }
    if (!targets.plainImage && !Exists(numbered + ".bin") && !Exists(numbered + ".cue")) {
      targets.imageFile = numbered + ".cue";
      targets.dataFile = numbered + ".bin";
      return targets;
    }
  }
}

bool TCindervale::SaveImage(const std::string& targetName) {
  if (FKind == kKindAudio) {
    interaction_.Error("Audio images cannot be saved by this version.");
    return false;
  }
  FitNames();
  interaction_.ProgressText("Preparing data for CDFS file system ... 0%");
  ShowPreparing();
  interaction_.ProgressText("");  // the preparing is over: the wait window closes

  const uint32_t directories = CountLeadingDirectories(*this);
  if (directories > kMaxPathTableDirectories) {
    interaction_.Error("The image has " + std::to_string(directories) +
                       " folders, but an ISO 9660 path table can number at most 65535.");
    return false;
  }

  const SaveTargets targets = ChooseSaveTargets(*this, targetName);
  SaveRun run(*this, targets);
  try {
    run.WriteOutputs();
    for (const auto& [temporary, final] : {std::pair{targets.imageFile, targets.finalImageFile},
                                           std::pair{targets.dataFile, targets.finalDataFile}})
      if (targets.inPlace && !temporary.empty() && std::rename(temporary.c_str(), final.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), final);
    interaction_.Progress(0);
    return true;
  } catch (const SaveCancelled&) {
    if (!FImageFile.empty()) RestoreExtents(*this);
    run.DeleteCreated();
    interaction_.Progress(0);
    return false;
  } catch (const std::exception& failure) {
    if (!dynamic_cast<const SaveRun::FileDataFailed*>(&failure)) interaction_.Error(failure.what());
    if (!FImageFile.empty()) RestoreExtents(*this);
    run.DeleteCreated();
    interaction_.Progress(0);
    interaction_.Error(kSaveFailed);
    return false;
  }
}

}  // namespace voluminar
