/*
 * Writes tracks of an opened image as WAV files. A run settles the chosen tracks and their total
 * size, then for each one checks what stands at the target name, opens a replacing file and has
 * the samples copied, by the kernel for bare sectors where it can, or through memory. The header
 * goes first and states the full length, so whatever the image lacks has to be made up with
 * silence. Progress callbacks bring a stop request back into the copy loops, and outcomes are
 * counted in a tally shared with the caller.
 */
#include "core/audio/wave_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/model/both_endian.h"
#include "core/model/cindervale.h"
#include "core/platform/file_io.h"
#include "core/platform/replacing_file.h"
#include "core/reader/opened_image.h"

namespace voluminar {
namespace {

// Whole sectors, about 1 MiB: few system calls, yet a Ctrl-C is seen at once.
constexpr uint64_t kChunkSectors = 448;
// Bytes the kernel copies between two looks at the stop request.
constexpr uint64_t kKernelStep = kChunkSectors * kCdSectorBytes * 16;
constexpr std::size_t kKeptFailures = 10;

std::string TrackName(std::size_t index) { return "track " + std::to_string(index + 1); }

// The descriptor the track's samples are read from: the pinned image when the track lies in
// it, so a file put at the image's name since it was opened never mixes in.
class TrackSource {
 public:
  TrackSource(const TCindervale& project, const TMyTrack& track) {
    const OpenedImage* pinned = project.OpenedFile();
    // An empty DataFile counts as lying in the pinned image; with no pinned image there is nothing
    // to open, hence the exception below.
    if (pinned && (track.DataFile.empty() || track.DataFile == pinned->Path() || pinned->StillAt(track.DataFile))) {
      fd_ = pinned->Descriptor();
      name_ = pinned->Path();
      return;
    }
    if (track.DataFile.empty()) throw std::runtime_error("the image's data file is not known");
    owned_.emplace(OpenRegularFileForReading(track.DataFile));
    fd_ = owned_->Get();
    name_ = track.DataFile;
  }
  int Descriptor() const { return fd_; }
  const std::string& Name() const { return name_; }

 private:
  // Holds a value only when the track's own data file was opened here. Otherwise fd_ is borrowed
  // from the project's image, which has to stay open while this object is in use.
  std::optional<FileDescriptor> owned_;
  int fd_ = -1;
  std::string name_;
};

// Copies sectors of 2352 bytes lying one after another, in the kernel where it can. Returns
// the bytes there were; the caller fills the rest.
uint64_t CopyPlainSectors(const TrackSource& source, uint64_t offset, uint64_t bytes, int fd,
                          const std::string& shownPath, const std::function<bool(uint64_t)>& progress, bool& stopped) {
  uint64_t done = 0;
  bool unsupported = false;
  // When the kernel cannot do the copy, the bytes already done are kept and the buffer loop below
  // goes on from the same offset.
  while (done < bytes && !unsupported) {
    const uint64_t step = std::min(bytes - done, kKernelStep);
    const uint64_t copied = KernelCopy(source.Descriptor(), offset + done, fd, step, &unsupported, shownPath);
    done += copied;
    if (!progress(done)) {
      stopped = true;
      return done;
    }
    if (copied < step && !unsupported) return done;  // the image ends here
  }
  std::vector<uint8_t> buffer(kChunkSectors * kCdSectorBytes);
  while (done < bytes) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(bytes - done, buffer.size()));
    const std::size_t read = ReadAt(source.Descriptor(), offset + done, buffer.data(), want, source.Name());
    WriteAll(fd, buffer.data(), read, shownPath);
    done += read;
    if (!progress(done)) {
      stopped = true;
      return done;
    }
    if (read < want) break;
  }
  return done;
}

// Sectors that carry more than their samples (subchannel data after them): the first 2352
// bytes of each. Returns the sample bytes there were.
uint64_t CopyWideSectors(const TrackSource& source, uint64_t offset, uint64_t sectors, uint16_t sectorBytes, int fd,
                         const std::string& shownPath, const std::function<bool(uint64_t)>& progress, bool& stopped) {
  std::vector<uint8_t> in(kChunkSectors * sectorBytes);
  std::vector<uint8_t> out(kChunkSectors * kCdSectorBytes);
  uint64_t sector = 0;
  uint64_t done = 0;
  while (sector < sectors) {
    const uint64_t count = std::min(sectors - sector, kChunkSectors);
    const std::size_t want = static_cast<std::size_t>(count * sectorBytes);
    const std::size_t read = ReadAt(source.Descriptor(), offset + sector * sectorBytes, in.data(), want, source.Name());
    std::size_t samples = 0;
    // Input advances by the wide sector and output by 2352: with 2448-byte sectors the second one
    // is read at 2448 and lands at 2352. The last piece may be short when the file ends inside a
    // sector.
    for (std::size_t at = 0; at < read; at += sectorBytes) {
      const std::size_t take = std::min<std::size_t>(kCdSectorBytes, read - at);
      std::memcpy(out.data() + samples, in.data() + at, take);
      samples += take;
    }
    WriteAll(fd, out.data(), samples, shownPath);
    // Counts sample bytes only, not the bytes read, so the caller can subtract the result from the
    // track's length as it does for plain sectors.
    done += samples;
    sector += count;
    if (!progress(done)) {
      stopped = true;
      return done;
    }
    if (read < want) break;
  }
  return done;
}

void WriteSilence(int fd, uint64_t bytes, const std::string& shownPath) {
  // One chunk of zeros at most, written repeatedly. With no bytes to fill, the loop does not run,
  // so the caller needs no check of its own.
  const std::vector<uint8_t> zeros(static_cast<std::size_t>(std::min<uint64_t>(bytes, kChunkSectors * kCdSectorBytes)));
  while (bytes > 0) {
    const std::size_t now = static_cast<std::size_t>(std::min<uint64_t>(bytes, zeros.size()));
    WriteAll(fd, zeros.data(), now, shownPath);
    bytes -= now;
  }
}

// One run of ExportTracksAsWave.
class WaveExport {
 public:
  WaveExport(TCindervale& project, ExtractTally& tally, uint8_t overwrite)
      : project_(project),
        interaction_(project.UserInteraction()),
        tally_(tally),
        overwrite_(overwrite),
        imageFiles_(OpenedImageFiles(project)) {}

  // Numbers outside the image are counted as failures and the other tracks are still written. The
  // counts are added to those the tally already holds, so failures left in it from before also
  // make the result false.
  bool Run(const std::vector<int>& numbers, const std::string& folder) {
    std::vector<std::size_t> chosen;
    for (int number : numbers) {
      if (number < 1 || static_cast<std::size_t>(number) > project_.FTracks.size()) {
        Failure(TrackName(static_cast<std::size_t>(std::max(number, 1) - 1)),
                "the image holds " + std::to_string(project_.FTracks.size()) + " tracks");
        continue;
      }
      // A track named twice is written once.
      const auto index = static_cast<std::size_t>(number - 1);
      if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) chosen.push_back(index);
    }
    // Tests the list as given, not the chosen tracks: a list with only bad numbers must write
    // nothing, not everything.
    if (numbers.empty())
      for (std::size_t i = 0; i < project_.FTracks.size(); ++i) chosen.push_back(i);
    // Summed before the first write, so the percentage covers the whole run and not one track.
    for (std::size_t index : chosen) total_ += TrackBytes(*project_.FTracks[index]);

    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    // Targets are looked up and created relative to this descriptor, so they stay in the same
    // folder even if its path is renamed during the run. The prefix serves the shown paths.
    const FileDescriptor folderFd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.Get() < 0) {
      Failure(folder, std::strerror(errno));
      return false;
    }
    for (std::size_t index : chosen) {
      // Asked between tracks too, because a track without sectors never calls the progress
      // callback.
      if (interaction_.Cancelled()) tally_.stopped = true;
      if (tally_.stopped) break;
      WriteOne(folderFd.Get(), prefix, index);
    }
    interaction_.Progress(0);
    return !tally_.stopped && tally_.failed == 0 && tally_.incomplete == 0 && tally_.skipped == 0 &&
           tally_.refused == 0;
  }

 private:
  static uint64_t TrackBytes(const TMyTrack& track) {
    return track.Length > 0 ? static_cast<uint64_t>(track.Length) * kCdSectorBytes : 0;
  }

  void WriteOne(int folderFd, const std::string& prefix, std::size_t index) {
    const TMyTrack& track = *project_.FTracks[index];
    const std::string name = TrackWaveName(static_cast<int>(index) + 1);
    const std::string path = prefix + name;
    interaction_.ProgressText(name);
    struct stat existing {};
    // Looks at the name itself, so a symbolic link counts as standing even when it leads nowhere.
    // Only ENOENT means the name is free; errno must be read before another call changes it.
    const bool stands = ::fstatat(folderFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    const bool absent = !stands && errno == ENOENT;
    if (stands && S_ISDIR(existing.st_mode)) {
      Failure(path, std::strerror(EISDIR));
      return;
    }
    // A sheet may name its data file Track01.wav.
    struct stat led {};
    // This second look follows links, so a link to one of the image's files is caught as well. It
    // comes before KeepExisting, so neither an overwrite setting nor a "yes" can replace the data
    // being read.
    if (stands && ::fstatat(folderFd, name.c_str(), &led, 0) == 0 &&
        RefuseImageAsTarget(interaction_, imageFiles_, led, path)) {
      ++tally_.refused;
      before_ += TrackBytes(track);
      return;
    }
    if (stands && KeepExisting(path)) {
      ++tally_.skipped;
      // total_ includes this track, so its bytes count as passed; otherwise the shown share would
      // lag behind for the rest of the run.
      before_ += TrackBytes(track);
      return;
    }
    std::optional<ReplacingFile> target;
    try {
      target.emplace(folderFd, name, path, absent);
    } catch (const std::system_error& failure) {
      Failure(path, failure.what());
      return;
    }
    try {
      bool stopped = false;
      const WaveWritten written = WriteTrackWave(
          project_, track, target->Descriptor(), path,
          [this](uint64_t done) {
            // With 30 MB before this track, 10 MB of it done and 80 MB in total, this shows 50.
            if (total_ > 0) interaction_.Progress(static_cast<int>((before_ + done) * 100 / total_));
            interaction_.ProcessEvents();
            return !interaction_.Cancelled();
          },
          stopped);
      if (stopped) {
        target->Discard();
        tally_.stopped = true;
        return;
      }
      // The file takes its final name only here, after the whole track is written. Counting
      // follows, so a Commit that throws is tallied as a failure and not as a file. A track filled
      // up with silence counts both as a file and as incomplete.
      target->Commit();
      before_ += TrackBytes(track);
      ++tally_.files;
      if (written.missingBytes > 0) {
        ++tally_.incomplete;
        interaction_.Warning(path + ": the image ends inside " + TrackName(index) + "; its last " +
                             std::to_string(written.missingBytes) + " bytes are written as silence");
      }
    } catch (const std::exception& failure) {
      target->Discard();
      Failure(path, failure.what());
    }
  }

  bool KeepExisting(const std::string& path) {
    // The run's setting comes first, then an earlier answer for all, then the question. An empty
    // replaceAll_ equals neither true nor false, so it passes both tests and the person is asked.
    if (overwrite_ == kReplaceExisting || replaceAll_ == true) return false;
    if (overwrite_ == kKeepExisting || replaceAll_ == false) return true;
    const Answer answer = interaction_.AskYesNoAll(path + " already exists, overwrite it?" + "\r\r" +
                                                   "Click 'Yes' to overwrite, 'No' to skip.");
    if (answer == Answer::YesToAll) replaceAll_ = true;
    if (answer == Answer::NoToAll) replaceAll_ = false;
    // Anything but a clear yes keeps the file.
    return answer != Answer::Yes && answer != Answer::YesToAll;
  }

  void Failure(const std::string& what, const std::string& reason) {
    ++tally_.failed;
    // Only the first ten messages are kept, while the count above goes on.
    if (tally_.failures.size() < kKeptFailures) tally_.failures.push_back(what + ": " + reason);
  }

  TCindervale& project_;
  Interaction& interaction_;
  ExtractTally& tally_;
  uint8_t overwrite_;
  const FileSet imageFiles_;
  std::optional<bool> replaceAll_;
  uint64_t total_ = 0;
  uint64_t before_ = 0;  // sample bytes of the tracks done before the one being written
};

}  // namespace

std::array<uint8_t, kWaveHeaderBytes> CdWaveHeader(uint32_t sampleBytes) {
  constexpr uint16_t kChannels = 2;
  constexpr uint32_t kRate = 44100;
  constexpr uint16_t kBits = 16;
  constexpr uint16_t kFrameBytes = kChannels * kBits / 8;
  std::array<uint8_t, kWaveHeaderBytes> header{};
  uint8_t* p = header.data();
  std::memcpy(p, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: one sector of samples gives 36 + 2352 = 2388.
  // Above 4,294,967,259 sample bytes the cast would wrap, which WriteTrackWave rules out
  // beforehand.
  PutLe32(p + 4, static_cast<uint32_t>(kWaveHeaderBytes - 8 + uint64_t{sampleBytes}));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  PutLe32(p + 16, 16);
  PutLe16(p + 20, 1);  // PCM
  PutLe16(p + 22, kChannels);
  PutLe32(p + 24, kRate);
  PutLe32(p + 28, kRate * kFrameBytes);
  PutLe16(p + 32, kFrameBytes);
  PutLe16(p + 34, kBits);
  std::memcpy(p + 36, "data", 4);
  PutLe32(p + 40, sampleBytes);
  return header;
}

std::string TrackWaveName(int number) {
  char name[32];
  // Two digits at least: 7 gives "Track07.wav", 100 gives "Track100.wav".
  std::snprintf(name, sizeof name, "Track%.2d.wav", number);
  return name;
}

WaveWritten WriteTrackWave(const TCindervale& project, const TMyTrack& track, int fd, const std::string& shownPath,
                           const std::function<bool(uint64_t)>& progress, bool& stopped) {
  stopped = false;
  // These checks and the opening of the source come before the first write, so an exception from
  // them leaves fd untouched.
  if (track.SectorBytes < kCdSectorBytes) throw std::runtime_error("the track holds no CD audio");
  const uint64_t sectors = track.Length > 0 ? static_cast<uint64_t>(track.Length) : 0;
  const uint64_t bytes = sectors * kCdSectorBytes;
  if (bytes > std::numeric_limits<uint32_t>::max() - (kWaveHeaderBytes - 8))
    throw std::runtime_error("the track is too long for a WAV file (4 GiB at most)");
  // Keeps the end of the track within 64 bits, so the offsets added up in the copy loops cannot
  // wrap round to the file's start.
  if (track.FileOffset > std::numeric_limits<uint64_t>::max() - sectors * track.SectorBytes)
    throw std::runtime_error("the track lies beyond what a file can hold");

  const TrackSource source(project, track);
  const auto header = CdWaveHeader(static_cast<uint32_t>(bytes));
  WriteAll(fd, header.data(), header.size(), shownPath);
  WaveWritten written;
  written.sampleBytes = bytes;
  const uint64_t there =
      track.SectorBytes == kCdSectorBytes
          ? CopyPlainSectors(source, track.FileOffset, bytes, fd, shownPath, progress, stopped)
          : CopyWideSectors(source, track.FileOffset, sectors, track.SectorBytes, fd, shownPath, progress, stopped);
  // After a stop no silence is added and missingBytes stays 0, so the file is shorter than its
  // header says; WriteOne discards it.
  if (stopped) return written;
  // For 10 sectors, 23,520 bytes, of which the image held 20,000, the last 3,520 become silence
  // and the file matches its header.
  written.missingBytes = bytes - there;
  WriteSilence(fd, written.missingBytes, shownPath);
  return written;
}

bool ExportTracksAsWave(TCindervale& project, const std::vector<int>& numbers, const std::string& folder,
                        uint8_t overwrite, ExtractTally& tally) {
  return WaveExport(project, tally, overwrite).Run(numbers, folder);
}

}  // namespace voluminar
