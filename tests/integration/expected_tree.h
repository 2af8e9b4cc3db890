#pragma once
// What a reader should show of an image: every entry's path as that reader spells it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "integration/fixture_trees.h"

namespace voluminar::test {

enum class NameTree { Iso, Joliet };

// How a reader turns an on-disc name (UTF-8 here) into the text it prints.
using NameView = std::function<std::string(const std::string&)>;

std::string AsWritten(const std::string& name);
// isoinfo -J prints Joliet names in ISO 8859-1 and '_' for each UTF-16 unit beyond it.
std::string IsoinfoJolietName(const std::string& name);
// libarchive keeps 103 characters of a Joliet name, the longest mkisofs' -joliet-long writes.
std::string LibarchiveJolietName(const std::string& name);
// libcdio copies a Joliet name's UTF-8 form into as many bytes as the UCS-2 name has, so
// names with characters of three UTF-8 bytes lose their end (the same for images others write).
std::string LibcdioJolietName(const std::string& name);
// libcdio shows ISO 9660 names in lower case.
std::string LibcdioIsoName(const std::string& name);

struct ExpectedEntry {
  bool folder = false;
  int64_t size = 0;
  std::filesystem::path source;
};
// Keyed by the path from the root, "/" + names joined with "/"; the root itself is not listed.
using ExpectedTree = std::map<std::string, ExpectedEntry>;

ExpectedTree ExpectTree(const ImageCase& imageCase, NameTree tree, const NameView& view,
                        const std::filesystem::path& sourceFolder);

}  // namespace voluminar::test
