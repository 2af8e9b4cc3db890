/*
 * Opens a sound file through libsndfile, refuses one whose header can't become CD audio, and gives
 * out float frames along with what a converter must know: each channel's speaker, the sample width
 * and the length in CD frames. The constructor does all the checking, so the other methods rely on
 * an open handle, at least one channel, a rate within the limits and a known length. Read moves
 * the position in the file forward; the other queries leave it where it is.
 */
#include "core/audio/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>

#include "core/audio/audio_source_error.h"

namespace voluminar {
namespace {

// An integer, so that CdFrames works out its length without floating-point rounding.
constexpr uint64_t kCdRate = 44100;
// Outside these a header is damaged or the sound is no music: resampling it would take
// memory and time out of all proportion.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 1'000'000;

// Only builds the exception; the caller has to throw it.
AudioSourceError Unreadable(const std::string& fileName, const std::string& reason) {
  return AudioSourceError("'" + fileName + "' can't be read as sound: " + reason);
}

// The speakers of a file without a map of its own, by the order its format gives them.
std::vector<int> WaveOrder(int channels) {
  static const int kOrder[] = {SF_CHANNEL_MAP_FRONT_LEFT,   SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_FRONT_CENTER,
                               SF_CHANNEL_MAP_LFE,          SF_CHANNEL_MAP_REAR_LEFT,   SF_CHANNEL_MAP_REAR_RIGHT,
                               SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER,
                               SF_CHANNEL_MAP_REAR_CENTER,  SF_CHANNEL_MAP_SIDE_LEFT,   SF_CHANNEL_MAP_SIDE_RIGHT};
  std::vector<int> map;
  // One entry for each channel, even past the eleven known places: of twelve channels the last is
  // marked invalid, which StereoMix plays on both sides.
  for (int i = 0; i < channels; ++i)
    map.push_back(i < static_cast<int>(std::size(kOrder)) ? kOrder[i] : SF_CHANNEL_MAP_INVALID);
  return map;
}

// FLAC ties the speakers to the channel count. Four channels need their own case because WaveOrder
// would call the two rears centre and LFE; six are left to WaveOrder, whose first six places are
// already FLAC's.
std::vector<int> FlacOrder(int channels) {
  using V = std::vector<int>;
  switch (channels) {
    case 3: return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_FRONT_CENTER};
    case 4: return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};
    case 5:
      return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_FRONT_CENTER, SF_CHANNEL_MAP_REAR_LEFT,
               SF_CHANNEL_MAP_REAR_RIGHT};
    case 7:
      return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_FRONT_CENTER, SF_CHANNEL_MAP_LFE,
               SF_CHANNEL_MAP_REAR_CENTER, SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};
    case 8:
      return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_FRONT_CENTER, SF_CHANNEL_MAP_LFE,
               SF_CHANNEL_MAP_REAR_LEFT,  SF_CHANNEL_MAP_REAR_RIGHT,  SF_CHANNEL_MAP_SIDE_LEFT,    SF_CHANNEL_MAP_SIDE_RIGHT};
    default: return WaveOrder(channels);
  }
}

// Vorbis and Opus put the centre between the fronts and the LFE last.
std::vector<int> OggOrder(int channels) {
  using V = std::vector<int>;
  // With WaveOrder, six channels would have the centre taken for the front right and the rear left
  // for the LFE, which StereoMix leaves out.
  switch (channels) {
    case 3: return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT};
    case 4: return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};
    case 5:
      return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_REAR_LEFT,
               SF_CHANNEL_MAP_REAR_RIGHT};
    case 6:
      return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_REAR_LEFT,
               SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_LFE};
    case 7:
      return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT,
               SF_CHANNEL_MAP_SIDE_RIGHT, SF_CHANNEL_MAP_REAR_CENTER,  SF_CHANNEL_MAP_LFE};
    case 8:
      return V{SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT,
               SF_CHANNEL_MAP_SIDE_RIGHT, SF_CHANNEL_MAP_REAR_LEFT,    SF_CHANNEL_MAP_REAR_RIGHT,  SF_CHANNEL_MAP_LFE};
    default: return WaveOrder(channels);
  }
}

}  // namespace

SoundFile::SoundFile(const std::string& fileName)
    // O_NONBLOCK so that a FIFO given by name does not hang the open; it is refused below.
    : fileName_(fileName), file_(open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
  // The kind is checked on the open descriptor rather than by name, so it is the very file
  // libsndfile then reads.
  struct stat status {};
  if (file_.Get() < 0 || fstat(file_.Get(), &status) != 0 || !S_ISREG(status.st_mode))
    throw AudioSourceError("Can't open file '" + fileName + "'.");
  // The descriptor stays ours: libsndfile leaves it open whether it takes the file or not.
  sound_.reset(sf_open_fd(file_.Get(), SFM_READ, &info_, SF_FALSE));
  // There is no handle to ask after a failed open; libsndfile gives the reason for a null one.
  if (!sound_) throw Unreadable(fileName, sf_strerror(nullptr));
  // Buffer sizes are multiplied and divided by the channel count later, so zero must not get
  // through.
  if (info_.channels < 1)
    throw Unreadable(fileName, "it says it has " + std::to_string(info_.channels) + " channels");
  if (info_.samplerate < kLowestRate || info_.samplerate > kHighestRate)
    throw AudioSourceError("'" + fileName + "' has a sample rate of " + std::to_string(info_.samplerate) +
                           " Hz; CD audio can be made of rates from " + std::to_string(kLowestRate) + " to " +
                           std::to_string(kHighestRate) + " Hz.");
  // libsndfile reports SF_COUNT_MAX for a length it can't tell, and a track's place in the image
  // has to be counted beforehand.
  if (info_.frames < 0 || info_.frames == SF_COUNT_MAX)
    throw Unreadable(fileName, "its length is not known");
  // Keeps frames * 44100 within 63 bits, so that CdFrames can add rate - 1 without wrapping its
  // unsigned 64-bit sum.
  if (static_cast<uint64_t>(info_.frames) > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / kCdRate)
    throw AudioSourceError("'" + fileName + "' is too long for a CD track");
}

SoundFile::~SoundFile() = default;

// Lists the encodings that decode to 16 bits or fewer. One that isn't listed counts as wider,
// which at worst brings dither it didn't need.
bool SoundFile::WiderThan16Bits() const {
  switch (info_.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
    case SF_FORMAT_G721_32:
    case SF_FORMAT_G723_24:
    case SF_FORMAT_G723_40:
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DPCM_8:
    case SF_FORMAT_DPCM_16:
      return false;
    default:
      return true;
  }
}

std::vector<int> SoundFile::ChannelMap() const {
  // libsndfile fills the map only if the buffer's size fits the channel count exactly; otherwise
  // the container's usual order is used.
  std::vector<int> map(static_cast<std::size_t>(info_.channels), SF_CHANNEL_MAP_INVALID);
  if (sf_command(sound_.get(), SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))) == SF_TRUE)
    return map;
  switch (info_.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_FLAC: return FlacOrder(info_.channels);
    case SF_FORMAT_OGG: return OggOrder(info_.channels);
    default: return WaveOrder(info_.channels);
  }
}

std::size_t SoundFile::Read(float* out, std::size_t frames) {
  const sf_count_t got = sf_readf_float(sound_.get(), out, static_cast<sf_count_t>(frames));
  // Zero frames can mean the end or a failure; only the error state tells them apart.
  if (got < 0 || (got == 0 && sf_error(sound_.get()) != SF_ERR_NO_ERROR))
    throw Unreadable(fileName_, sf_strerror(sound_.get()));
  return static_cast<std::size_t>(got);
}

uint64_t SoundFile::CdFrames() const {
  const uint64_t frames = Frames();
  const auto rate = static_cast<uint64_t>(info_.samplerate);
  // 100 frames at 48,000 Hz are 91.875 CD frames: (4,410,000 + 47,999) / 48,000 gives 92. At
  // 44,100 Hz the count stays as it is.
  return (frames * kCdRate + rate - 1) / rate;
}

}  // namespace voluminar
