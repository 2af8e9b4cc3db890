#pragma once
// The tree changes `edit` makes to an opened image, each through the project's own
// operations (the ones the main window uses), checked before it is made.

#include <string>
#include <vector>

#include "core/model/cindervale.h"

namespace voluminar::cli {

enum class EditKind { Add, MakeFolder, Remove, Rename, Move };

struct EditOperation {
  EditKind kind;
  std::string argument;  // as given after the option
};

// The option that asks for an operation, as the command line spells it ("--add").
const char* OptionName(EditKind kind);

// Makes one change to the project's tree. False, after telling the person why, naming the
// operation, when it cannot be made: a path that is not in the image or not on disk, a name
// taken in the folder it would land in, a folder moved into itself. A failed operation may
// have added part of a folder; the caller writes nothing then.
bool ApplyEditOperation(TCindervale& project, const EditOperation& operation);

}  // namespace voluminar::cli
