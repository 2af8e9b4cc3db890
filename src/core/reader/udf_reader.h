#pragma once
// Opening images that carry only a UDF file system (no ISO 9660 tree): the UDF tree becomes the
// project's tree, so it lists, extracts and saves like any opened image.

namespace voluminar {

class ImageSectors;
class TCindervale;

// Imports the UDF tree into the project, whose node list the caller has emptied: the root and
// everything below it, the volume identifier, and ISO 9660, Joliet and UDF for the next save.
// Throws std::runtime_error with the reason when the volume cannot be read at all; a damaged
// part of the tree is left out with a warning (FTreeIncomplete, FTreeProblem), as the ISO 9660
// import does.
void ImportUdfTree(TCindervale& project, ImageSectors& image);

}  // namespace voluminar
