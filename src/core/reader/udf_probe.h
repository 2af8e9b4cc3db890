#pragma once
// Whether the opened image also carries a UDF file system. Opening never imports one (the
// tree comes from ISO 9660 or Joliet); callers use this to say what a save would leave out.

namespace voluminar {

class ImageSectors;

// True when the volume recognition sequence after the ISO 9660 descriptors names an NSR
// descriptor (UDF 1.02 to 2.60) inside its extended area.
bool HasUdfVolume(ImageSectors& image);

}  // namespace voluminar
