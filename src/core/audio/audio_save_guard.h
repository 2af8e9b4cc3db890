#pragma once
// What an audio save of an opened image would lose, said before anything is written: a save
// over the image is refused when the loss would be for good; a save under a new name says
// what it leaves out and goes on.

namespace voluminar {

class TCindervale;
struct AudioSaveTargets;

// False, after an error box naming the reason, when the save must not go on: it would replace
// the opened image while its file is no longer the one opened, or while the image holds tracks
// that are not audio. True otherwise, after a warning when a save under a new name leaves
// such tracks out.
bool AudioSaveKeepsEverything(TCindervale& project, const AudioSaveTargets& targets);

}  // namespace voluminar
