// Extract, View and Open: files and folders of the opened image copied to the local disk.

#include "core/reader/extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/model/cindervale.h"
#include "core/model/names.h"
#include "core/platform/file_io.h"
#include "core/platform/replacing_file.h"
#include "core/reader/image_sectors.h"
#include "core/reader/node_content.h"
#include "core/reader/opened_image.h"
#include "core/reader/rock_ridge_extract.h"

namespace voluminar {
namespace {

const char* const kViewFolder = "Cindervale17846345/";
// A chunk that stays in the processor's cache between the read and the write: measured on
// 512 MiB files, 64 KiB copies at half the system time of 2 MiB.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;
constexpr std::size_t kKeptFailures = 10;

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string Reason(int error) {
  if (error == ELOOP || error == ENOTDIR) return "something that is not a folder stands in its place";
  return std::strerror(error);
}

// A folder descriptor, or the error that kept it from being opened.
struct OpenedFolder {
  int fd = -1;
  int error = 0;
};

OpenedFolder Opened(int fd) { return {fd, fd < 0 ? errno : 0}; }

// The folder given by the caller, made when missing with the folders it lies in. The caller
// chose it, so a link there is followed; the temporary folder is shared with others and must
// be our own, so only its last level is made.
OpenedFolder OpenGivenFolder(const std::string& folder, bool shared) {
  std::error_code making;
  if (shared) {
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return Opened(-1);
  } else {
    std::filesystem::create_directories(folder, making);
  }
  OpenedFolder opened = Opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (shared ? O_NOFOLLOW : 0)));
  // A folder on the way that could not be made says why better than its absence does.
  if (opened.fd < 0 && opened.error == ENOENT && making) opened.error = making.value();
  if (opened.fd < 0 || !shared) return opened;
  struct stat st {};
  if (::fstat(opened.fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(opened.fd);
    return {-1, EPERM};
  }
  return opened;
}

// A subfolder made inside a folder already open; never a link that leads elsewhere.
OpenedFolder OpenSubfolder(int parentFd, const std::string& name) {
  if (::mkdirat(parentFd, name.c_str(), 0777) != 0 && errno != EEXIST) return Opened(-1);
  return Opened(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The record's date as the extracted file's or folder's modification time, as other readers
// of images keep it. A file system that takes no such date still holds the data, so a refusal
// is not a failure of the extraction.
void KeepRecordedDate(int fd, const TDirRec& node) {
  const timespec times[2] = {{0, UTIME_OMIT}, {RecDateToTime(node.IsoEntry.RecDate), 0}};
  (void)::futimens(fd, times);
}

}  // namespace

FileSet OpenedImageFiles(const TCindervale& project) {
  FileSet files;
  if (const OpenedImage* opened = project.OpenedFile()) files.Add(opened->Descriptor(), opened->Path());
  files.Add(project.FImageFile);
  files.Add(project.FDataFile);
  for (const auto& track : project.FTracks) files.Add(track->DataFile);
  return files;
}

bool RefuseImageAsTarget(Interaction& interaction, const FileSet& imageFiles, const struct stat& found,
                         const std::string& path) {
  const std::string image = imageFiles.Find(found);
  if (image.empty()) return false;
  interaction.Error("'" + path + "' is not extracted: it is the image being read ('" + image +
                    "'), which extraction never writes over.");
  return true;
}

std::string SafeComponent(std::string name) {
  if (name.empty() || name == ".") return "_";
  if (name == "..") return "__";
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  return name;
}

std::string ExtractedFolderName(const TCindervale& project, const TDirRec& node) {
  return SafeComponent(OwnName(project.Codec(), node));
}

std::string ExtractedFileName(const TCindervale& project, const TDirRec& node) {
  std::string name = OwnName(project.Codec(), node);
  // A Rock Ridge name is the file's own, with no version to take off.
  const bool ownName = node.RockRidge && !node.RockRidge->Name.empty();
  if (!ownName && name.size() > 2 && name.compare(name.size() - 2, 2, ";1") == 0) name.resize(name.size() - 2);
  return SafeComponent(std::move(name));
}

Extraction::Extraction(TCindervale& project, ExtractTally& tally)
    : project_(project), tally_(tally), imageFiles_(OpenedImageFiles(project)) {}

Extraction::~Extraction() = default;

void Extraction::Failure(const std::string& path, const std::string& reason) {
  ++tally_.failed;
  if (tally_.failures.size() < kKeptFailures) tally_.failures.push_back(path + ": " + reason);
}

ImageSectors& Extraction::Image() {
  if (!image_) image_ = OpenedImageSectors(project_);
  return *image_;
}

uint8_t* Extraction::Buffer(std::size_t bytes) {
  if (bytes > bufferSize_) {
    buffer_.reset(new uint8_t[bytes]);
    bufferSize_ = bytes;
  }
  return buffer_.get();
}

bool Extraction::File(TDirRec* node, uint8_t overwrite, const std::string& folder, std::string* shownPath) {
  // A file added from disk is shown where it is; it is never copied.
  if (!node->SourcePath.empty()) {
    if (shownPath) *shownPath = node->SourcePath;
    return true;
  }
  const bool temporary = folder.empty();
  const std::string folderPath = temporary ? project_.TempPath + kViewFolder : WithSlash(folder);
  const OpenedFolder opened = OpenGivenFolder(folderPath, temporary);
  const FileDescriptor folderFd(opened.fd);
  if (opened.fd < 0) {
    Failure(folderPath, Reason(opened.error));
    return false;
  }
  return CopyFile(opened.fd, folderPath, *node, overwrite, shownPath);
}

bool Extraction::Tree(TDirRec* node, const std::string& folder, uint8_t overwrite) {
  // The root has no name of its own: its entries go straight into the folder.
  const std::string folderPath = WithSlash(folder);
  if (!node->Parent) {
    const OpenedFolder root = OpenGivenFolder(folderPath, false);
    const FileDescriptor rootFd(root.fd);
    if (root.fd < 0) {
      Failure(folderPath, Reason(root.error));
      return false;
    }
    return Walk(root.fd, folderPath, *node, overwrite);
  }
  const OpenedFolder parent = OpenGivenFolder(folderPath, false);
  const FileDescriptor parentFd(parent.fd);
  const std::string name = ExtractedFolderName(project_, *node);
  const OpenedFolder sub = parent.fd < 0 ? parent : OpenSubfolder(parent.fd, name);
  const FileDescriptor subFd(sub.fd);
  if (sub.fd < 0) {
    Failure(folderPath + name, Reason(sub.error));
    return false;
  }
  const bool whole = Walk(sub.fd, folderPath + name + '/', *node, overwrite);
  KeepRecordedDate(sub.fd, *node);
  if (node->RockRidge) ApplyPosixAttributes(sub.fd, *node->RockRidge);
  return whole;
}

bool Extraction::Walk(int folderFd, const std::string& folderPath, const TDirRec& folder, uint8_t overwrite) {
  bool whole = true;
  for (const TDirRec* child = folder.FirstChild; child; child = child->NextSibling) {
    if (tally_.stopped || project_.UserInteraction().Cancelled()) {
      tally_.stopped = true;
      return false;
    }
    if (!IsDirectory(*child)) {
      if (child->SourcePath.empty() && !CopyFile(folderFd, folderPath, *child, overwrite, nullptr)) whole = false;
      continue;
    }
    const std::string name = ExtractedFolderName(project_, *child);
    const OpenedFolder sub = OpenSubfolder(folderFd, name);
    const FileDescriptor subFd(sub.fd);
    if (sub.fd < 0) {
      Failure(folderPath + name, Reason(sub.error));
      whole = false;
      continue;
    }
    if (!Walk(sub.fd, folderPath + name + '/', *child, overwrite)) whole = false;
    // After its contents, whose writing changed it.
    KeepRecordedDate(sub.fd, *child);
    if (child->RockRidge) ApplyPosixAttributes(sub.fd, *child->RockRidge);
  }
  return whole && !tally_.stopped;
}

bool Extraction::KeepExisting(const std::string& path, uint8_t overwrite) {
  if (overwrite == kReplaceExisting || replaceAll_ == true) return false;
  if (overwrite == kKeepExisting || replaceAll_ == false) return true;
  const Answer answer = project_.UserInteraction().AskYesNoAll(path + " already exists, overwrite it?" + "\r\r" +
                                                               "Click 'Yes' to overwrite, 'No' to skip.");
  if (answer == Answer::YesToAll) replaceAll_ = true;
  if (answer == Answer::NoToAll) replaceAll_ = false;
  return answer != Answer::Yes && answer != Answer::YesToAll;
}

bool Extraction::CopyFile(int folderFd, const std::string& folderPath, const TDirRec& node, uint8_t overwrite,
                          std::string* shownPath) {
  Interaction& interaction = project_.UserInteraction();
  if (interaction.Cancelled()) {
    tally_.stopped = true;
    return false;
  }
  // Devices, fifos and sockets have nothing a file could hold: passed over.
  const PosixKind kind = PosixKindOf(node.RockRidge.get());
  if (kind == PosixKind::kLeftOut) return true;
  const std::string name = ExtractedFileName(project_, node);
  const std::string path = folderPath + name;
  try {
    // The image first, so that a missing image leaves no empty file behind.
    if (node.DataSize > 0) Image();
  } catch (const std::exception& failure) {
    Failure(path, failure.what());
    return false;
  }
  struct stat existing {};
  const bool stands = ::fstatat(folderFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  const bool absent = !stands && errno == ENOENT;
  // Followed: a link to the image may be the very name it was opened by.
  struct stat led {};
  if (stands && ::fstatat(folderFd, name.c_str(), &led, 0) == 0 &&
      RefuseImageAsTarget(interaction, imageFiles_, led, path)) {
    ++tally_.refused;
    return false;
  }
  if (stands) {
    if (S_ISDIR(existing.st_mode)) {
      Failure(path, std::strerror(EISDIR));
      return false;
    }
    if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
      Failure(path, "something that is not a regular file stands in its place");
      return false;
    }
    if (KeepExisting(path, overwrite)) {
      ++tally_.skipped;
      return true;
    }
  }

  if (kind == PosixKind::kLink) return Link(folderFd, path, name, node, shownPath);

  // Written under a temporary name and renamed over the final one when whole: a failure or a
  // stop never leaves half a file under the real name, nor takes away the file that stood
  // there. The rename replaces a link at that name; it never writes through one.
  std::optional<ReplacingFile> target;
  try {
    target.emplace(folderFd, name, path, absent);
  } catch (const std::system_error& failure) {
    Failure(path, Reason(failure.code().value()));
    return false;
  }
  bool whole = false;
  try {
    whole = CopyData(target->Descriptor(), node, path);
    KeepRecordedDate(target->Descriptor(), node);
    if (node.RockRidge) ApplyPosixAttributes(target->Descriptor(), *node.RockRidge);
    // What the image holds of a file it cuts short is kept, under the file's name.
    target->Commit();
  } catch (const std::exception& failure) {
    target->Discard();
    if (!tally_.stopped) Failure(path, failure.what());
    return false;
  }
  if (!whole) return false;
  ++tally_.files;
  if (shownPath) *shownPath = path;
  return true;
}

bool Extraction::Link(int folderFd, const std::string& path, const std::string& name, const TDirRec& node,
                      std::string* shownPath) {
  if (const int error = MakeSymlink(folderFd, name, *node.RockRidge); error != 0) {
    Failure(path, Reason(error));
    return false;
  }
  ++tally_.files;
  if (shownPath) *shownPath = path;
  return true;
}

bool Extraction::CopyData(int target, const TDirRec& node, const std::string& path) {
  Interaction& interaction = project_.UserInteraction();
  if (node.DataSize == 0) return true;
  NodeContent content(Image(), node, path, node.IsoEntry.Extent());
  const auto stopWhenCancelled = [&] {
    interaction.ProcessEvents();
    if (interaction.Cancelled()) {
      tally_.stopped = true;
      throw std::runtime_error("cancelled");
    }
  };
  const auto incomplete = [&] {
    // What the image holds is kept; the rest is not made up.
    ++tally_.incomplete;
    interaction.Warning(path + " is incomplete: the image ends inside its data, so only " +
                        std::to_string(content.Done()) + " of its " + std::to_string(content.Size()) +
                        " bytes were extracted.");
    return false;
  };
  while (content.Done() < content.Size()) {
    stopWhenCancelled();
    // Bytes that lie plain in the image file are copied inside the kernel, in steps that
    // still let progress and Cancel through.
    if (const std::optional<NodeContent::PlainRun> run = content.PlainAhead(); run && kernelCopy_) {
      const uint64_t want = std::min(run->length, kKernelCopyStep);
      bool unsupported = false;
      const uint64_t copied = KernelCopy(Image().Descriptor(), run->offset, target, want, &unsupported, path);
      if (unsupported) {
        kernelCopy_ = false;
        continue;
      }
      content.Skip(copied);
      if (copied < want) return incomplete();
      continue;
    }
    // Raw sectors, stored forms, or files the kernel cannot copy between: through a buffer
    // that stays in the processor's cache.
    uint8_t* buffer = Buffer(kChunkBytes);
    const std::size_t got = content.Read(buffer, kChunkBytes);
    WriteAll(target, buffer, got, path);
    if (got == 0) return incomplete();
  }
  return true;
}

bool TCindervale::ExtractFile(TDirRec* node, uint8_t action, uint8_t overwrite, const std::string& folder,
                              std::string* shownPath) {
  // View (1) and Open (2) copy like Extract (0); the caller shows the file at *shownPath.
  (void)action;
  ExtractTally tally;
  Extraction run(*this, tally);
  return run.File(node, overwrite, folder, shownPath);
}

bool TCindervale::ExtractTree(TDirRec* node, const std::string& folder, uint8_t overwrite) {
  ExtractTally tally;
  Extraction run(*this, tally);
  return run.Tree(node, folder, overwrite);
}

}  // namespace voluminar
