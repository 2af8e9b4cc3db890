#pragma once
// A boot sector that proves it ran: it writes a line to the first serial port and halts.

#include <string>

namespace voluminar::test {

// The sector with its code replaced by ours: byte 0 jumps over the BIOS parameter block to
// code at 0x3E that writes text to COM1. sector is the first 512 bytes of a FAT floppy.
std::string WithSerialLineCode(std::string sector, const std::string& text);

}  // namespace voluminar::test
