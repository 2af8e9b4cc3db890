// The save driver: fit names, sort, lay out, then write every block in ascending order and
// go back to put the final volume size into the descriptors. Every file is written under a
// temporary name and replaces the old one only once all of them are whole, so a failure, a
// cancel or a stopping signal leaves the old files exactly as they were.

#include "core/writer/save_image.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/boot/boot_writer.h"
#include "core/boot/system_area_warning.h"
#include "core/writer/data_cue_sheet.h"
#include "core/writer/file_data.h"
#include "core/writer/iso_structures.h"
#include "core/writer/layout.h"
#include "core/writer/output_file.h"
#include "core/writer/rebuild_loss_warning.h"
#include "core/writer/save_guard.h"
#include "core/writer/udf_layout.h"
#include "core/writer/udf_writer.h"

namespace voluminar {
namespace {

const char* const kSaveFailed = "Error occued when saving image file.";

// The failure's text was shown already.
struct FileDataFailed : std::runtime_error {
  FileDataFailed() : std::runtime_error("file data") {}
};

constexpr std::size_t kVolumeSpaceSizePosition = 80;
constexpr std::size_t kOtherPathTablesPosition = 144;  // optional type L, type M, optional type M
constexpr std::size_t kOtherPathTablesBytes = 12;

// Only the type L path table is written. An opened image's descriptors still name where its
// other tables were, blocks that now hold other structures.
void ClearOtherPathTableLocations(TVolumeDescriptor& descriptor) {
  std::fill_n(descriptor.begin() + kOtherPathTablesPosition, kOtherPathTablesBytes, 0);
}

// A supplementary descriptor made afresh from the primary one, for an image read without one.
void RebuildSupplementary(TCindervale& project) {
  project.FSvd = project.FPvd;
  project.FSvd[0] = 2;
  // Texts of a Joliet descriptor are read as UTF-16; 8-bit bytes there would show as garbage.
  CopyVolumeTextsAsUtf16(project.Codec(), project.FPvd, project.FSvd);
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

// UDF readers look for the closing anchor in the last block or 256 blocks before it.
constexpr uint64_t kUdfAnchorDistance = 256;

// An opened hybrid image's MBR/GPT, brought up to date for the image that ends with the tail
// written here (the backup GPT, in the last blocks); the caller writes the area over the zeros
// at the start. Behind a UDF closing anchor the tail ends 256 blocks after it.
SystemAreaUpdate WriteSystemAreaTail(const TCindervale& project, OutputFile& output, bool udf) {
  const uint64_t tailBlocks = SystemAreaTailBlocks(project);
  const uint64_t written = output.Length() / kBlockSize;
  const uint64_t endBlocks = written + (udf && tailBlocks > 0 ? kUdfAnchorDistance : tailBlocks);
  SystemAreaUpdate update = SystemAreaForSave(project, endBlocks * kSectorsPerBlock);
  output.WriteZeros(static_cast<std::size_t>((endBlocks - written) * kBlockSize - update.tail.size()));
  output.Write(update.tail.data(), update.tail.size());
  if (output.Length() != endBlocks * kBlockSize) throw std::logic_error("The backup GPT does not end the image.");
  return update;
}

// Writes every output; throws on failure. The temporaries of a failed run are gone by the
// time the exception leaves.
void WriteOutputs(TCindervale& project, const SaveTargets& targets) {
  OutputFile output(targets.plainImage ? targets.imageFile : targets.dataFile);
  output.WriteZeros(kSystemAreaBlocks * kBlockSize);
  if (!project.FHasJolietSvd) RebuildSupplementary(project);
  const ImageLayout layout = LayOutImage(project);
  ClearOtherPathTableLocations(project.FPvd);
  ClearOtherPathTableLocations(project.FSvd);
  const bool udf = (project.FFileSystems & kFsUdf) != 0;

  WriteDescriptors(project, output, true);
  const std::vector<uint8_t> terminator = MakeTerminator();
  output.Write(terminator.data(), terminator.size());
  if (udf) WriteUdfVolumeArea(project, layout, output);
  if (project.FKind == kKindBootableData) WriteBootCatalog(project, layout, output);
  for (const Tree tree : {Tree::Iso, Tree::Joliet}) {
    const std::vector<uint8_t> table = WritePathTable(project, tree);
    output.Write(table.data(), table.size());
  }
  WriteDirectories(project, output, layout.rockRidge.get());
  if (udf) {
    AssignUdfBlocks(project);
    WriteUdfFileSet(project, output);
    WriteUdfFileEntries(project, output);
  }
  FileDataWriter fileData(project, output);
  if (!fileData.WriteAllFileData()) throw FileDataFailed();
  if (udf) WriteUdfClosingAnchor(output);
  const SystemAreaUpdate systemArea = WriteSystemAreaTail(project, output, udf);
  // Goes back into the file data, so only once the image's end is written.
  PatchTreeBootImages(project, layout, output);

  const auto volumeBlocks = static_cast<uint32_t>(output.Length() / kBlockSize);
  PutBoth32(project.FPvd.data() + kVolumeSpaceSizePosition, volumeBlocks);
  PutBoth32(project.FSvd.data() + kVolumeSpaceSizePosition, volumeBlocks);
  output.Seek(0);
  output.Write(systemArea.area.data(), systemArea.area.size());
  output.Seek(kSystemAreaBlocks * kBlockSize);
  WriteDescriptors(project, output, false);
  output.Close();
  if (targets.plainImage) {
    output.Publish();
    return;
  }
  // Both files are whole before either replaces anything, and the data file goes first: a
  // reader never finds a new sheet naming a half-written or old data file.
  OutputFile sheet(targets.imageFile);
  const std::string text = DataCueSheet(targets.dataFile);
  sheet.Write(text.data(), text.size());
  sheet.Close();
  output.Publish();
  sheet.Publish();
}

}  // namespace

bool TCindervale::SaveImage(const std::string& targetName) {
  if (FKind == kKindAudio) return SaveAudioImage(targetName);
  // Refused before any work: such a name would write hidden ".bin"/".cue" files in a folder
  // or block on a device.
  if (const std::string problem = OutputNameProblem(targetName); !problem.empty()) {
    interaction_.Error(problem);
    return false;
  }
  const SaveTargets targets = ChooseSaveTargets(*this, targetName);
  if (!SaveKeepsEverything(*this, targets)) return false;
  for (const std::string& file : {targets.imageFile, targets.dataFile}) {
    if (const std::string problem = OutputFileProblem(file); !file.empty() && !problem.empty()) {
      interaction_.Error(problem);
      return false;
    }
  }
  FitNames();
  if (const std::string lost = RebuildLossWarning(*this); !lost.empty()) interaction_.Warning(lost);
  interaction_.ProgressText("Preparing data for CDFS file system ... 0%");
  ShowPreparing();
  interaction_.ProgressText("");  // the preparing is over: the wait window closes

  const uint32_t directories = CountLeadingDirectories(*this);
  if (directories > kMaxPathTableDirectories) {
    interaction_.Error("The image has " + std::to_string(directories) +
                       " folders, but an ISO 9660 path table can number at most 65535.");
    return false;
  }

  try {
    WriteOutputs(*this, targets);
    interaction_.Progress(0);
    return true;
  } catch (const SaveCancelled&) {
    if (!FImageFile.empty()) RestoreExtents(*this);
    interaction_.Progress(0);
    return false;
  } catch (const std::exception& failure) {
    if (!dynamic_cast<const FileDataFailed*>(&failure)) interaction_.Error(failure.what());
    if (!FImageFile.empty()) RestoreExtents(*this);
    interaction_.Progress(0);
    interaction_.Error(kSaveFailed);
    return false;
  }
}

}  // namespace voluminar
