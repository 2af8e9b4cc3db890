#pragma once
// Booting an image in QEMU as a PC's CD-ROM and watching its serial console.

#include <chrono>
#include <filesystem>
#include <string>

namespace voluminar::test {

struct BootRun {
  bool seen = false;    // the expected text came on the console in time
  std::string console;  // everything the serial port and QEMU printed
};

// Boots image from its El Torito catalog and reads the serial console until expected shows
// (then QEMU is stopped) or limit has passed.
BootRun BootFromCd(const std::filesystem::path& image, const std::string& expected,
                   std::chrono::seconds limit = std::chrono::seconds(50));

// The program's path, looked up in PATH and in the system folders; empty when not installed.
std::string FindProgram(const std::string& name);

}  // namespace voluminar::test
