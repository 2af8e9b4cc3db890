/*
 * Opens an image for the commands that read one, makes sure that the track asked for is the one
 * that was read, and finds nodes of the tree by path. The track travels inside the interaction:
 * WithTrack puts it into a question policy, the project is built on that interaction, and
 * OpenForReading takes it out again to check the result. FindImagePath relies on an opened project
 * and walks down from its root, one FindComponent call for each name.
 */
#include "cli/image_access.h"

#include <CLI/CLI.hpp>

#include "cli/terminal_interaction.h"
#include "core/model/names.h"

namespace voluminar::cli {
namespace {

std::string WithoutVersion(const std::string& name) { return name.substr(0, VersionSuffixStart(name)); }

// A name that is not UTF-8 can also be given as Joliet shows it, with its "%XX" stand-ins.
std::string JolietName(const TCindervale& project, const TDirRec& node) {
  std::string name;
  NameToString(project.Codec(), node.JolietName, kNameModeJoliet, name);
  return name;
}

// The exact name first, then the name ignoring case, then without its version (";1").
TDirRec* FindComponent(const TCindervale& project, const TDirRec& folder, const std::string& wanted) {
  // Upper case is made once for the wanted name and compared with each child's, so the two weaker
  // matches ignore ASCII case.
  const std::string upper = AsciiUpper(wanted);
  TDirRec* ignoringCase = nullptr;
  TDirRec* withoutVersion = nullptr;
  for (TDirRec* child = folder.FirstChild; child; child = child->NextSibling) {
    const std::string name = ListedName(project, *child);
    // Only an exact match ends the search. Weaker ones are remembered, since a later sibling may
    // still match exactly: among "README" and "readme", the wanted name "readme" finds the second.
    if (name == wanted || JolietName(project, *child) == wanted) return child;
    const std::string upperName = AsciiUpper(name);
    // The first sibling wins among equally weak matches, so the result depends on the order of the
    // children.
    if (!ignoringCase && upperName == upper) ignoringCase = child;
    if (!withoutVersion && WithoutVersion(upperName) == upper) withoutVersion = child;
  }
  return ignoringCase ? ignoringCase : withoutVersion;
}

// Why the track at index track of the opened image's list cannot be the one read; "" when it
// is the one that was read.
std::string TrackProblem(const TCindervale& project, int track) {
  std::size_t count = 0;
  for (const auto& entry : project.FTracks) count += entry->Session != 0 ? 1 : 0;  // not the closing entry
  // track is a 0-based index while the messages count from 1: index 4 with three tracks gives "no
  // track 5, only 3 tracks". Passing this test also makes the list access below valid.
  if (track < 0 || static_cast<std::size_t>(track) >= count)
    return "the image holds no track " + std::to_string(track + 1) + ", only " + std::to_string(count) +
           (count == 1 ? " track" : " tracks");
  const uint8_t mode = project.FTracks[static_cast<std::size_t>(track)]->Mode;
  if (mode == kModeAudio) return "track " + std::to_string(track + 1) + " is an audio track, not a data track";
  if (project.FKind == kKindAudio)
    return "the image opens as an audio image by its first track, so its data track " + std::to_string(track + 1) +
           " is not read";
  // The track exists and is not audio, yet the project settled on another one; this catches it, so
  // that the command does not go on with the wrong data.
  if (project.FDataTrack != track) return "track " + std::to_string(track + 1) + " is not a data track that can be read";
  return {};
}

}  // namespace

void AddTrackOption(CLI::App& command, std::optional<int>& track) {
  command
      .add_option_function<int>(
          "--track", [&track](int number) { track = number; },
          "The data track to read when the image holds several (1 is the first track of the list); "
          "a track the image does not have, or one without data, is an error")
      ->check([](const std::string& text) {
        // The limit of five digits keeps stoi within the range of int, so it cannot throw.
        const bool number = !text.empty() && text.size() < 6 && text.find_first_not_of("0123456789") == std::string::npos;
        return number && std::stoi(text) >= 1 ? std::string() : std::string("must be a track number, 1 or more");
      })
      ->type_name("N");
}

int WithTrack(const std::optional<int>& track, TerminalInteraction& terminal,
              const std::function<int(TerminalInteraction&)>& work) {
  // Without a track the caller's own interaction is used unchanged.
  if (!track) return work(terminal);
  QuestionPolicy policy;
  // From the 1-based number of the command line to the index used by the project's list: --track 2
  // becomes 1.
  policy.track = *track - 1;
  // Lives only until work returns, so work must not keep a reference to it.
  TerminalInteraction withTrack(ProcessStreams(), policy);
  return work(withTrack);
}

bool OpenForReading(TCindervale& project, const std::string& image) {
  if (!project.OpenImage(image)) {
    project.UserInteraction().Error("cannot read '" + image + "' as an image");
    return false;
  }
  // The preset track is known only to a TerminalInteraction. With another kind of interaction the
  // cast gives null and the image is accepted as opened.
  const auto* terminal = dynamic_cast<const TerminalInteraction*>(&project.UserInteraction());
  const std::optional<int> track = terminal ? terminal->PresetTrack() : std::nullopt;
  if (!track) return true;
  if (const std::string problem = TrackProblem(project, *track); !problem.empty()) {
    project.UserInteraction().Error("--track " + std::to_string(*track + 1) + ": " + problem);
    return false;
  }
  return true;
}

bool HoldsFiles(TCindervale& project, const std::string& image) {
  // A missing root is refused as well as an audio image, so callers may use Root() after this has
  // returned true.
  if (project.FKind != kKindAudio && project.Root()) return true;
  project.UserInteraction().Error("'" + image + "' is an audio image: it holds tracks, not files");
  return false;
}

// Splits path at each '/' and steps from node to node. For "/docs/a", 7 characters long, start
// goes 0, 1, 6, 8 and the components are "", "docs" and "a"; the value 8 ends the loop.
TDirRec* FindImagePath(const TCindervale& project, const std::string& path) {
  TDirRec* node = project.Root();
  std::size_t start = 0;
  while (node && start <= path.size()) {
    // The last component has no slash after it; npos is cut down to the end of the path.
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string component = path.substr(start, slash - start);
    start = slash + 1;
    // Skips what a leading, doubled or trailing slash leaves behind, so "/docs//a/" leads to the
    // same node as "docs/a".
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // A node without a parent stays where it is, so ".." cannot climb above the top of the tree.
      if (node->Parent) node = node->Parent;
      continue;
    }
    // A name below something that is not a folder cannot exist, and only folders have their
    // children searched.
    if (!IsDirectory(*node)) return nullptr;
    node = FindComponent(project, *node, component);
  }
  return node;
}

std::string ListedName(const TCindervale& project, const TDirRec& node) { return OwnName(project.Codec(), node); }

}  // namespace voluminar::cli
