#include "core/writer/file_data.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "core/platform/file_io.h"
#include "core/reader/image_sectors.h"
#include "core/reader/node_content.h"
#include "core/reader/opened_image.h"
#include "core/writer/layout.h"

namespace voluminar {
namespace {

std::runtime_error OpenError(const std::string& path, int error) {
  return std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(error));
}

int OpenLocalFile(const std::string& path) {
  try {
    return OpenRegularFileForReading(path);
  } catch (const std::system_error& failure) {
    throw OpenError(path, failure.code().value());
  }
}

std::runtime_error ChangedError(const std::string& path) {
  return std::runtime_error("The file \"" + path + "\" changed size since it was added to the image.");
}

}  // namespace

FileDataWriter::FileDataWriter(TCindervale& project, OutputFile& output)
    : project_(project), output_(output), interaction_(project.UserInteraction()) {}

bool FileDataWriter::WriteAllFileData() {
  std::unique_ptr<ImageSectors> source;
  if (project_.OpenedFile()) {
    try {
      source = OpenedImageSectors(project_);
    } catch (const std::exception& failure) {
      interaction_.Error(failure.what());
      return false;
    }
  }
  for (std::size_t i = static_cast<std::size_t>(project_.FDirCount); i < project_.NodeCount(); ++i) {
    const TDirRec& node = *project_.Node(i);
    if (node.DataSize == 0) continue;
    try {
      WriteFileData(node, source.get());
    } catch (const SaveCancelled&) {
      throw;
    } catch (const std::exception& failure) {
      interaction_.Error(failure.what());
      return false;
    }
  }
  return true;
}

void FileDataWriter::WriteFileData(const TDirRec& node, ImageSectors* source) {
  interaction_.ProcessEvents();
  if (interaction_.Cancelled()) throw SaveCancelled();
  if (!node.SourcePath.empty()) WriteLocalFile(node);
  else WriteFromImage(node, source);
  output_.PadToBlock();
}

void FileDataWriter::WriteLocalFile(const TDirRec& node) {
  const std::string& path = node.SourcePath;
  // A pipe or a device put where the file was must neither hang the save nor fill the image.
  const FileDescriptor file(OpenLocalFile(path));
  // The layout gave this file exactly its recorded size: other bytes would shift every later
  // file, so a file that shrank or grew since it was added fails the save.
  const uint64_t size = node.DataSize;
  uint8_t beyond = 0;
  if (CopyInSteps(file.Get(), 0, size, path) != size || ReadAt(file.Get(), size, &beyond, 1, path) != 0)
    throw ChangedError(path);
}

uint64_t FileDataWriter::CopyInSteps(int fd, uint64_t offset, uint64_t size, const std::string& name) {
  // Large steps keep the copy fast; each one still lets progress and Cancel through. Steps
  // end at step boundaries of the output, so only the first starts inside a page.
  constexpr uint64_t kStep = 32u << 20;
  uint64_t done = 0;
  while (done < size) {
    const uint64_t want = std::min(size - done, kStep - output_.Position() % kStep);
    const uint64_t copied = output_.CopyFrom(fd, offset + done, want, name);
    done += copied;
    Advance(copied);
    if (copied < want) break;
    interaction_.ProcessEvents();
    if (interaction_.Cancelled()) throw SaveCancelled();
  }
  return done;
}

void FileDataWriter::WriteFromImage(const TDirRec& node, ImageSectors* source) {
  if (!source) throw std::runtime_error("The image the file comes from is not open.");
  // The file is written as it reads: a compressed one inflated, parts of several extents as
  // one run of bytes.
  NodeContent content(*source, node, ImagePathOf(project_.Codec(), node), node.SourceExtent);
  while (content.Done() < content.Size()) {
    if (const std::optional<NodeContent::PlainRun> run = content.PlainAhead()) {
      const uint64_t copied = CopyInSteps(source->Descriptor(), run->offset, run->length, project_.FDataFile);
      content.Skip(copied);
      if (copied < run->length) return EndedInside(content);
      continue;
    }
    // Read straight into the output buffer, in chunks that end where the buffer's writes stay
    // aligned in the file.
    const uint64_t room = OutputFile::kBufferSize - output_.Position() % OutputFile::kBufferSize;
    const auto want = static_cast<std::size_t>(std::min(room, content.Size() - content.Done()));
    const std::size_t got = content.Read(output_.Claim(want), want);
    output_.Commit(got);
    Advance(got);
    if (got < want) return EndedInside(content);
    interaction_.ProcessEvents();
    if (interaction_.Cancelled()) throw SaveCancelled();
  }
}

void FileDataWriter::EndedInside(const NodeContent& content) {
  if (!project_.FZeroMissingData)
    throw std::runtime_error("The image \"" + project_.FDataFile + "\" ends inside a file's data.");
  WriteZeros(content.Size() - content.Done());
}

void FileDataWriter::WriteZeros(uint64_t size) {
  static constexpr uint8_t kZeros[kLogicalBlock] = {};
  for (uint64_t left = size; left > 0;) {
    const uint64_t step = std::min<uint64_t>(left, sizeof kZeros);
    output_.Write(kZeros, static_cast<std::size_t>(step));
    Advance(step);
    left -= step;
  }
}

void FileDataWriter::Advance(uint64_t bytes) {
  written_ += bytes;
  if (project_.FTotalSize <= 0) return;
  const int percent = static_cast<int>(std::lround(static_cast<double>(written_) * 100.0 /
                                                   static_cast<double>(project_.FTotalSize)));
  if (percent != shownPercent_) {
    shownPercent_ = percent;
    interaction_.Progress(percent);
  }
}

}  // namespace voluminar
