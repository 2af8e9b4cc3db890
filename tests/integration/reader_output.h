#pragma once
// Taking apart what other people's readers print about an image.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "integration/expected_tree.h"

namespace voluminar::test {

struct ReaderEntry {
  bool folder = false;
  int64_t size = 0;
  int64_t extent = -1;  // -1 when the reader does not show it
};
// Keyed like ExpectedTree; "." and ".." and the root are left out.
using ReaderListing = std::map<std::string, ReaderEntry>;

// isoinfo -l (with or without -J).
ReaderListing ParseIsoinfoListing(const std::string& output);
// iso-info -l.
ReaderListing ParseIsoInfoListing(const std::string& output);
// xorriso -find / -exec lsdl.
ReaderListing ParseXorrisoListing(const std::string& output);
// What an extraction left in folder.
ReaderListing ListFolder(const std::filesystem::path& folder);

// "Label: value" lines (isoinfo -d; iso-info's header, where the label is padded with blanks).
std::map<std::string, std::string> ParseLabelledLines(const std::string& output);

std::string ReadWholeFile(const std::filesystem::path& path);

// Empty when the listing holds exactly the expected entries, folders as folders and files
// with their sizes; otherwise one line per difference.
std::string CompareListing(const ExpectedTree& expected, const ReaderListing& listed);
// The same for an extraction, and every file byte for byte against its source.
std::string CompareExtraction(const ExpectedTree& expected, const std::filesystem::path& folder);

}  // namespace voluminar::test
