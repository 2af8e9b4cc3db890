#pragma once
// Names that are bytes rather than UTF-8 text (a file named in an old 8-bit character set, an
// image's Rock Ridge name in one). Rock Ridge and extraction keep their bytes; Joliet and UDF
// can only hold text and show each stray byte as "%XX". The person is told once which ones.

#include <string>
#include <vector>

#include "core/model/dir_rec.h"

namespace voluminar {

class TCindervale;

// True when the node's Joliet name is the stand-in form of its own bytes: its Rock Ridge name,
// or else the name of the local file it was added from.
bool HasStandInName(const TCindervale& project, const TDirRec& node);

// The node's path in the image as its Joliet names read ("/docs/caf%E9.txt").
std::string JolietPathOf(const TCindervale& project, const TDirRec& node);

// The one warning naming those files; empty when there are none.
std::string NotUtf8NamesWarning(const std::vector<std::string>& paths);

}  // namespace voluminar
