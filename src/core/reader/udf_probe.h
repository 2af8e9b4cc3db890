#pragma once
// Whether the opened image carries a UDF file system. Opening imports it only when the image
// has no ISO 9660 tree (udf_reader.h); otherwise the tree comes from ISO 9660 or Joliet and
// callers use this to say what a save would leave out.

namespace voluminar {

class ImageSectors;

// True when the volume recognition sequence after the ISO 9660 descriptors names an NSR
// descriptor (UDF 1.02 to 2.60) inside its extended area.
bool HasUdfVolume(ImageSectors& image);

}  // namespace voluminar
