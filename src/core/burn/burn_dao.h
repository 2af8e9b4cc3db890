#pragma once
// A cue sheet burned Disc-At-Once: one session written in one pass from the lead-in on, with
// the gaps exactly as the image holds them (none where it has none) and the titles and
// performers as CD-TEXT in the lead-in.

#include <cstdint>
#include <string>
#include <vector>

#include "core/burn/burn_track.h"
#include "core/drive/cd_text.h"

namespace voluminar {
class Interaction;
}

namespace voluminar::burn {

// A track with the gap in front of it: first the blocks of silence no file holds (a PREGAP
// line), then those its file holds in front of INDEX 01 (INDEX 00).
struct DaoTrack {
  BurnMode mode = BurnMode::Audio;
  std::string dataFile;
  uint64_t fileOffset = 0;  // of INDEX 01
  uint32_t length = 0;      // sectors from INDEX 01 on
  uint32_t gapSilence = 0;
  uint32_t gapInFile = 0;
  uint32_t Gap() const { return gapSilence + gapInFile; }
};

struct DaoSession {
  std::vector<DaoTrack> tracks;
  CdTextContent text;
};

// The pregap every disc has in front of its first track, in the lead-in's area.
constexpr uint32_t kFirstTrackGap = 150;

// Reads the sheet for a Disc-At-Once burn. The first track's gap becomes the 150 blocks every
// disc has there (its file's last gap blocks, silence before them). False after the box saying
// why, naming the sheet: the reader's refusal, several sessions, a first gap longer than 150.
bool LoadDaoCue(const std::string& cueFile, DaoSession& session, Interaction& interaction);

// The MMC cue sheet of the session: the lead-in (with CD-TEXT when withText), each track's
// INDEX 00 when it has a gap and INDEX 01, the lead-out; 8 bytes each.
std::vector<uint8_t> DaoCueSheet(const DaoSession& session, bool withText);

// Data form a track's blocks are sent in, and the bytes each takes.
uint8_t DaoDataForm(BurnMode mode);
uint32_t DaoBlockBytes(BurnMode mode);

}  // namespace voluminar::burn
