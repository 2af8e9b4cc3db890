// The .bin is planned whole first: every track's file is opened and its length known, so every
// track's place is known before a byte is written. WAV tracks of CD audio and image tracks are
// then copied in place on the calling thread while the other tracks (MP3, FLAC, Ogg, any other
// WAV...) are decoded into theirs on two workers.

#include "core/audio/audio_image.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <numeric>
#include <system_error>

#include "core/audio/audio_source_error.h"
#include "core/audio/mp3_pipeline.h"
#include "core/audio/wave_file.h"
#include "core/model/cindervale.h"
#include "core/platform/path_text.h"
#include "core/reader/opened_image.h"
#include "core/writer/file_data.h"
#include "core/writer/output_file.h"

namespace voluminar {
namespace {

constexpr uint64_t kSectorBytes = 2352;
constexpr auto kProgressTick = std::chrono::milliseconds(40);

uint64_t WholeSectors(uint64_t bytes) { return (bytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes; }

uint64_t Sum(const std::vector<uint64_t>& bytes, std::size_t first, std::size_t end) {
  return std::accumulate(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.begin() + static_cast<std::ptrdiff_t>(end),
                         uint64_t{0});
}

// The file a track comes from, for messages.
const std::string& SourceName(const TCindervale& project, std::size_t track) {
  const TMyTrack& record = *project.FTracks[track];
  return !record.SourcePath.empty() ? record.SourcePath : !record.DataFile.empty() ? record.DataFile : project.FDataFile;
}

}  // namespace

AudioBinWriter::AudioBinWriter(TCindervale& project, OutputFile& bin, PcmSourceFactory sources)
    : project_(project), bin_(bin), sources_(std::move(sources)), progress_(project.UserInteraction(), 0) {}

AudioBinWriter::~AudioBinWriter() = default;

int AudioBinWriter::OpenOwned(const std::string& path) {
  owned_.push_back(std::make_unique<FileDescriptor>(OpenRegularFileForReading(path)));
  return owned_.back()->Get();
}

// The opened image's own file is read through the descriptor held since it was opened; the
// other files of a sheet are opened now, before the save replaces anything.
int AudioBinWriter::ImageFileDescriptor(const std::string& path) {
  const OpenedImage* opened = project_.OpenedFile();
  if (opened && opened->Path() == path) return opened->Descriptor();
  if (const auto found = imageFiles_.find(path); found != imageFiles_.end()) return found->second;
  const int fd = OpenOwned(path);
  imageFiles_.emplace(path, fd);
  return fd;
}

std::optional<AudioBinWriter::CdWave> AudioBinWriter::OpenCdAudioWave(const std::string& path) {
  if (LowerExtension(path) != ".wav") return std::nullopt;
  int fd = -1;
  try {
    fd = OpenOwned(path);
  } catch (const std::system_error& error) {
    throw AudioSourceError("Can't open file '" + path + "': " + error.code().message() + ".");
  }
  if (const std::optional<WaveInfo> layout = CdAudioWave(fd, path)) return CdWave{fd, *layout};
  return std::nullopt;
}

void AudioBinWriter::PlanTracks() {
  Interaction& interaction = project_.UserInteraction();
  for (std::size_t i = 0; i < project_.FTracks.size(); ++i) {
    const TMyTrack& track = *project_.FTracks[i];
    PlannedTrack plan;
    // An image's track carries its gap in the sectors it copies; a file's is written as silence.
    if (!track.SourcePath.empty()) plan.gapBytes = uint64_t(std::max(track.Pregap, 0)) * kSectorBytes;
    if (!track.SourcePath.empty()) {
      if (const std::optional<CdWave> wave = OpenCdAudioWave(track.SourcePath)) {
        plan.source = Source::Wave;
        plan.wave = {wave->fd, track.SourcePath, wave->layout.dataOffset, wave->layout.dataSize};
        const uint64_t dataBytes = WholeSectors(wave->layout.dataSize);
        plan.bytes = plan.gapBytes + dataBytes;
        if (dataBytes / kSectorBytes != static_cast<uint64_t>(track.Length))
          throw AudioSourceError("'" + track.SourcePath + "' changed since it was added: it now holds " +
                                 std::to_string(dataBytes / kSectorBytes) + " sectors of audio, not " +
                                 std::to_string(track.Length) + ". Add it again.");
      } else {
        plan.source = Source::Decoded;
        plan.fileName = track.SourcePath;
        // Counted exactly when the file was added. A file changed since decodes to another
        // length, which the writing finds and mends.
        plan.bytes = plan.gapBytes + uint64_t(std::max(track.Length, 0)) * kSectorBytes;
      }
    } else {
      plan.source = Source::Image;
      const std::string& file = track.DataFile.empty() ? project_.FDataFile : track.DataFile;
      const uint64_t gapBytes = uint64_t(std::max(track.Pregap, 0)) * track.SectorBytes;
      if (track.Length < 0 || track.Pregap < 0 || track.FileOffset < gapBytes)
        throw std::runtime_error("Track " + std::to_string(i + 1) + " of '" + file + "' does not lie inside the file.");
      plan.image = {ImageFileDescriptor(file), file, static_cast<int>(i + 1), track.FileOffset - gapBytes,
                    track.SectorBytes, uint64_t(track.Pregap) + uint64_t(track.Length)};
      plan.bytes = plan.image.sectors * kSectorBytes;
    }
    planned_.push_back(std::move(plan));
    interaction.ProcessEvents();
    if (interaction.Cancelled()) throw SaveCancelled();
  }
}

void AudioBinWriter::AppendTrack(const PlannedTrack& track) {
  bin_.WriteZeros(track.gapBytes);
  progress_.Add(track.gapBytes);
  if (track.source == Source::Decoded) return;
  if (track.source == Source::Wave) CopyWaveData(bin_, track.wave, progress_);
  else CopyImageTrack(bin_, track.image, progress_);
}

std::size_t AudioBinWriter::WriteFrom(std::size_t first, std::vector<uint64_t>& bytes) {
  const std::size_t count = planned_.size();
  std::vector<uint64_t> offsets(count, 0);
  std::vector<DecodeJob> jobs;
  std::vector<std::size_t> jobTracks;
  for (std::size_t i = first, offset = Sum(bytes, 0, first); i < count; offset += bytes[i], ++i) {
    offsets[i] = offset;
    if (planned_[i].source != Source::Decoded) continue;
    DecodeJob& job = jobs.emplace_back();
    job.fileName = planned_[i].fileName;
    job.offset = offset + planned_[i].gapBytes;
    job.bytes = bytes[i] - planned_[i].gapBytes;
    jobTracks.push_back(i);
  }
  {
    Mp3Pipeline decoding(jobs, bin_.Descriptor(), bin_.Path(), sources_, [this](uint64_t b) { DecodeProgress(b); });
    for (std::size_t i = first; i < count; ++i) {
      if (planned_[i].source == Source::Decoded && planned_[i].gapBytes == 0) continue;
      if (bin_.Position() != offsets[i]) bin_.Seek(offsets[i]);
      AppendTrack(planned_[i]);
    }
    while (!decoding.Finished(kProgressTick)) progress_.Show();
  }
  // What is still buffered belongs to this pass's places; written out now, before another
  // pass's workers write there.
  bin_.Seek(bin_.Position());
  progress_.Show();
  for (const DecodeJob& job : jobs)
    if (job.error) std::rethrow_exception(job.error);

  // A track that decoded to another length than counted moves every later track.
  std::size_t differs = count;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const uint64_t actual = WholeSectors(jobs[j].decoded);
    if (actual == jobs[j].bytes) continue;
    bytes[jobTracks[j]] = planned_[jobTracks[j]].gapBytes + actual;
    differs = std::min(differs, jobTracks[j]);
  }
  return differs;
}

std::vector<uint64_t> AudioBinWriter::WriteAudioBin() {
  PlanTracks();
  std::vector<uint64_t> bytes;
  for (const PlannedTrack& plan : planned_) bytes.push_back(plan.bytes);
  const std::size_t count = bytes.size();
  progress_.AddToTotal(Sum(bytes, 0, count));
  progress_.Show();

  std::size_t first = 0;
  for (std::size_t passes = 0;; ++passes) {
    const std::size_t differs = WriteFrom(first, bytes);
    if (differs == count) break;
    // Each pass fixes the length of at least one track, unless a decoder gives another length
    // each time.
    if (passes > count)
      throw AudioSourceError("'" + planned_[differs].fileName + "' decodes to another length each time it is read.");
    first = differs;
    progress_.AddToTotal(Sum(bytes, first, count));
  }

  // A sheet cannot give two tracks one start.
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] == planned_[i].gapBytes)
      throw AudioSourceError("Track " + std::to_string(i + 1) + " ('" + SourceName(project_, i) +
                             "') holds no audio; a track needs at least one sector of it.");

  const uint64_t end = Sum(bytes, 0, count);
  bin_.Seek(end);  // writes out what is buffered
  // A pass written again from an earlier place may have left bytes past the new end.
  if (::ftruncate(bin_.Descriptor(), static_cast<off_t>(end)) != 0)
    throw std::system_error(errno, std::generic_category(), bin_.Path());
  std::vector<uint64_t> sectors;
  for (const uint64_t b : bytes) sectors.push_back(b / kSectorBytes);
  return sectors;
}

}  // namespace voluminar
