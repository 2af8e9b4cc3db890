/*
 * Recognises nodes whose Joliet name is the "%XX" form of bytes that are not UTF-8, and builds the
 * warning that lists their paths. Paths are put together from the Joliet names, so they read as
 * the image shows them.
 */
#include "core/model/not_utf8_names.h"

#include "core/model/cindervale.h"
#include "core/model/names.h"
#include "core/model/path_list.h"
#include "core/platform/path_text.h"

namespace voluminar {
namespace {

std::string JolietText(const TCindervale& project, const TDirRec& node) {
  std::string text;
  NameToString(project.Codec(), node.JolietName, kNameModeJoliet, text);
  return text;
}

}  // namespace

bool HasStandInName(const TCindervale& project, const TDirRec& node) {
  const std::string bytes = node.RockRidge && !node.RockRidge->Name.empty() ? node.RockRidge->Name
                            : node.SourcePath.empty()                       ? std::string()
                                                                            : LastPathComponent(node.SourcePath);
  return !IsUtf8Text(bytes) && JolietText(project, node) == WithStandIns(bytes);
}

std::string JolietPathOf(const TCindervale& project, const TDirRec& node) {
  std::string path;
  // Climbs from the node and puts each name in front. The root has no parent and adds nothing, so
  // the root itself gives "/".
  for (const TDirRec* at = &node; at->Parent != nullptr; at = at->Parent) path.insert(0, "/" + JolietText(project, *at));
  return path.empty() ? "/" : path;
}

std::string NotUtf8NamesWarning(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  const std::string head =
      paths.size() == 1 ? "A name is not UTF-8 text; Joliet and UDF show each byte that is not as %XX (Rock Ridge "
                          "keeps the name as it is):"
                        : std::to_string(paths.size()) +
                              " names are not UTF-8 text; Joliet and UDF show each byte that is not as %XX (Rock "
                              "Ridge keeps the names as they are):";
  return head + PathListText(paths);
}

}  // namespace voluminar
