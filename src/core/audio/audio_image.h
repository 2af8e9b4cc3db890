#pragma once
// Writing an audio project as one raw .bin of CD audio (2352-byte sectors, the tracks one after
// another without gaps between them) and the cue sheet naming it: TCindervale::SaveAudioImage
// and the writer of the .bin.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/audio/pcm_source.h"
#include "core/audio/save_progress.h"
#include "core/audio/track_copier.h"
#include "core/audio/wave_file.h"
#include "core/platform/file_io.h"

namespace voluminar {

class OutputFile;
class TCindervale;

class AudioBinWriter {
 public:
  // sources decode the tracks that are not copied as they are (all but WAVs of CD audio).
  AudioBinWriter(TCindervale& project, OutputFile& bin, PcmSourceFactory sources = TrackSources());
  ~AudioBinWriter();
  AudioBinWriter(const AudioBinWriter&) = delete;
  AudioBinWriter& operator=(const AudioBinWriter&) = delete;

  // Writes every track of the project into bin; returns the sectors each one took there (its
  // gap and its data). The project is not changed. Throws with the reason the person sees,
  // SaveCancelled when the person stopped it.
  std::vector<uint64_t> WriteAudioBin();

 private:
  enum class Source { Wave, Decoded, Image };
  struct PlannedTrack {
    Source source = Source::Wave;
    std::string fileName;  // of a decoded track
    WaveTrackSource wave;
    ImageTrackSource image;
    uint64_t gapBytes = 0;  // silence in front of a file's track, within bytes
    uint64_t bytes = 0;     // the place it takes: whole sectors
  };

  struct CdWave {
    int fd = -1;
    WaveInfo layout;
  };

  // Opens every WAV and image file before anything is written, and learns each track's length.
  void PlanTracks();
  // A track's file, opened and walked, when it is a WAV of CD audio; nothing for any other.
  std::optional<CdWave> OpenCdAudioWave(const std::string& path);
  int ImageFileDescriptor(const std::string& path);
  int OpenOwned(const std::string& path);
  // Writes the tracks from first on at the places bytes give them; returns the first track
  // whose decoding did not fit its place (bytes then holds its true place), or the track count.
  std::size_t WriteFrom(std::size_t first, std::vector<uint64_t>& bytes);
  // Writes a file track's gap and then copies a WAV or image track, at the output's position.
  void AppendTrack(const PlannedTrack& track);
  // Bytes written by a decoding worker: on that worker's thread.
  void DecodeProgress(uint64_t bytes) { progress_.Add(bytes); }

  TCindervale& project_;
  OutputFile& bin_;
  PcmSourceFactory sources_;
  SaveProgress progress_;
  std::vector<PlannedTrack> planned_;
  std::vector<std::unique_ptr<FileDescriptor>> owned_;
  std::map<std::string, int> imageFiles_;
};

}  // namespace voluminar
