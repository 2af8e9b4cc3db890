#pragma once
// What a save of an opened image would lose, said before anything is written. A save over the
// image itself is refused when it would lose anything, since the loss would be for good; a
// save under a new name says what it leaves out and goes on.

namespace voluminar {

class TCindervale;
struct SaveTargets;

// False, after an error box naming the reason, when the save must not go on: it would replace
// the opened image while the file at its name is no longer the one opened, or while tracks
// other than the data track, or parts of the tree that could not be read, would be lost.
// True otherwise, after a warning for each such part a save under a new name leaves out.
bool SaveKeepsEverything(TCindervale& project, const SaveTargets& targets);

// The same for a save that copies the data track's sectors as they are: the whole tree goes
// with them, readable or not, so only the other tracks and a replaced image stop it.
bool CopyKeepsEverything(TCindervale& project, const SaveTargets& targets);

}  // namespace voluminar
