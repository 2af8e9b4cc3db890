/*
 * Applies one edit operation at a time to the project's tree. The argument is split into its
 * parts, the paths are looked up in the tree as it stands, the rules are checked, and the change
 * comes last. Each refusal goes through Refuse, which names the option and its argument, and the
 * resulting false tells the caller to stop. The lookup helpers report their own failures, so a
 * null from them needs no second message.
 */
#include "cli/edit_operations.h"

#include "cli/image_access.h"
#include "cli/make_command.h"
#include "core/model/names.h"
#include "core/model/tree_moves.h"

namespace voluminar::cli {
namespace {

// An argument of the form LEFT=RIGHT, split at the last '=' that starts the right side: local
// paths and names may hold '=' themselves.
struct Pair {
  // Also carries the result of ParentAndName, where left is the folder, right the name, and found
  // is always true.
  std::string left;
  std::string right;
  bool found = false;
};

Pair SplitAt(const std::string& argument, const std::string& separator) {
  // Only the '=' is dropped, so a separator of "=/" leaves the slash on the right side:
  // "a=b=/docs" gives "a=b" and "/docs". Without a separator the whole argument is the left side.
  const std::size_t at = argument.rfind(separator);
  if (at == std::string::npos) return {argument, {}, false};
  return {argument.substr(0, at), argument.substr(at + 1), true};
}

// Names in messages as the person gave them.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Label(const EditOperation& operation) {
  return std::string(OptionName(operation.kind)) + " " + Quoted(operation.argument);
}

// Always returns false, so a caller can report and fail in one return statement. The message reads
// like "--mkdir '/a': the name is taken".
bool Refuse(TCindervale& project, const EditOperation& operation, const std::string& why) {
  project.UserInteraction().Error(Label(operation) + ": " + why);
  return false;
}

// The folder part and the last name of an image path ("/a/b/" gives "/a" and "b").
Pair ParentAndName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // A name without a slash belongs to the root: "docs" gives "/" and "docs". The path "/" gives an
  // empty name, which ValidName refuses later.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"/", path, true};
  return {path.substr(0, slash), path.substr(slash + 1), true};
}

// The node at path, or nullptr after refusing operation.
TDirRec* Existing(TCindervale& project, const EditOperation& operation, const std::string& path) {
  TDirRec* node = FindImagePath(project, path);
  if (!node) Refuse(project, operation, Quoted(path) + " is not in the image");
  return node;
}

// Gives null after exactly one message: either Existing has reported the missing path, or the file
// is reported here.
TDirRec* ExistingFolder(TCindervale& project, const EditOperation& operation, const std::string& path) {
  TDirRec* node = Existing(project, operation, path);
  if (node && !IsDirectory(*node)) {
    Refuse(project, operation, Quoted(path) + " is a file, not a folder");
    return nullptr;
  }
  return node;
}

// Used by the operations that change the node itself, as the root can be a target folder but not
// be removed, renamed or moved.
TDirRec* ExistingBelowRoot(TCindervale& project, const EditOperation& operation, const std::string& path) {
  TDirRec* node = Existing(project, operation, path);
  if (node && node == project.Root()) {
    Refuse(project, operation, "the root folder cannot be changed that way");
    return nullptr;
  }
  return node;
}

// The node's stored Joliet name as text, the form in which NameFreeInFolder takes a name.
std::string JolietText(const TCindervale& project, const TDirRec& node) {
  std::string text;
  NameToString(project.Codec(), node.JolietName, kNameModeJoliet, text);
  return text;
}

// A name is one path component, as the main window takes it when a name is typed.
bool ValidName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".."; }

bool Add(TCindervale& project, const EditOperation& operation) {
  const Pair parts = SplitAt(operation.argument, "=/");
  // Without "=/" the entry goes into the root. A local file called "a=b" therefore needs no
  // special care: it has no "=/" and is taken whole.
  TDirRec* folder = ExistingFolder(project, operation, parts.found ? parts.right : "/");
  if (!folder) return false;
  // The engine and the adding of make say why an entry could not go in.
  if (AddPathsToFolder(project, folder, {parts.left})) return true;
  return Refuse(project, operation, "not added");
}

bool MakeFolder(TCindervale& project, const EditOperation& operation) {
  const Pair parts = ParentAndName(operation.argument);
  if (!ValidName(parts.right)) return Refuse(project, operation, Quoted(parts.right) + " is not a valid file name.");
  // The parent must be there already, so "/a/b" needs "/a" in the image or an earlier --mkdir /a;
  // missing parents are not made.
  TDirRec* parent = ExistingFolder(project, operation, parts.left);
  if (!parent) return false;
  if (!project.NameFreeInFolder(parent, parts.right)) return Refuse(project, operation, "the name is taken");
  TDirRec* made = nullptr;
  if (!project.NewFolder(parts.right, parent, made)) return Refuse(project, operation, "the folder could not be made");
  return true;
}

bool Remove(TCindervale& project, const EditOperation& operation) {
  TDirRec* node = ExistingBelowRoot(project, operation, operation.argument);
  if (!node) return false;
  if (!project.DeleteNode(node)) return Refuse(project, operation, "it could not be removed");
  return true;
}

bool Rename(TCindervale& project, const EditOperation& operation) {
  // The split is at the last '=', so "/a=b=C" renames "/a=b" to "C", and a new name cannot hold a
  // '=' itself.
  const Pair parts = SplitAt(operation.argument, "=");
  if (!parts.found) return Refuse(project, operation, "give it as /PATH=NEWNAME");
  if (!ValidName(parts.right)) return Refuse(project, operation, Quoted(parts.right) + " is not a valid file name.");
  TDirRec* node = ExistingBelowRoot(project, operation, parts.left);
  if (!node) return false;
  // A new spelling of the node's own name is no clash.
  const TDirRec* other = project.FindChild(node->Parent, parts.right);
  if (other && other != node && !project.NameFreeInFolder(node->Parent, parts.right))
    return Refuse(project, operation, "the name is taken");
  if (!project.RenameNode(node, parts.right)) return Refuse(project, operation, "the name cannot be given");
  return true;
}

bool Move(TCindervale& project, const EditOperation& operation) {
  const Pair parts = SplitAt(operation.argument, "=/");
  if (!parts.found) return Refuse(project, operation, "give it as /PATH=/FOLDER");
  TDirRec* node = ExistingBelowRoot(project, operation, parts.left);
  // The folder is looked up only when the node was found, which keeps it to one message; a null
  // folder then stands for either failure.
  TDirRec* folder = node ? ExistingFolder(project, operation, parts.right) : nullptr;
  if (!folder) return false;
  // Comes before the name check, which would otherwise meet the node's own name in that folder and
  // report it as taken.
  if (folder == node->Parent) return Refuse(project, operation, "it is in " + Quoted(parts.right) + " already");
  // This and the name check must precede MoveNode, whose call gives no result to test here.
  if (!CanDropOn(*folder, *node)) return Refuse(project, operation, "a folder cannot move into itself");
  // The node keeps its name when it moves, so that name has to be free in the new folder.
  if (!project.NameFreeInFolder(folder, JolietText(project, *node)))
    return Refuse(project, operation, "the name is taken");
  MoveNode(*folder, *node);
  return true;
}

}  // namespace

// The one source of the option names, used to register the options and to label the messages.
const char* OptionName(EditKind kind) {
  switch (kind) {
    case EditKind::Add: return "--add";
    case EditKind::MakeFolder: return "--mkdir";
    case EditKind::Remove: return "--remove";
    case EditKind::Rename: return "--rename";
    case EditKind::Move: return "--move";
  }
  return "";
}

// False stops the whole edit, so the operations after this one are not tried. The switch has no
// default, which lets a compiler warn when a new EditKind lacks a case.
bool ApplyEditOperation(TCindervale& project, const EditOperation& operation) {
  switch (operation.kind) {
    case EditKind::Add: return Add(project, operation);
    case EditKind::MakeFolder: return MakeFolder(project, operation);
    case EditKind::Remove: return Remove(project, operation);
    case EditKind::Rename: return Rename(project, operation);
    case EditKind::Move: return Move(project, operation);
  }
  return false;
}

}  // namespace voluminar::cli
