#pragma once
// Booting an image in QEMU as a PC's CD-ROM and watching its serial console.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace voluminar::test {

struct BootRun {
  bool seen = false;    // the expected text came on the console in time
  std::string console;  // everything the serial port and QEMU printed
};

// Boots image from its El Torito catalog and reads the serial console until expected shows
// (then QEMU is stopped) or limit has passed. machine: more QEMU arguments, such as the
// UEFI firmware's flash drives, or "-m" with more memory than the 64 MB given.
BootRun BootFromCd(const std::filesystem::path& image, const std::string& expected,
                   std::chrono::seconds limit = std::chrono::seconds(50),
                   const std::vector<std::string>& machine = {});

// The program's path, looked up in PATH and in the system folders; empty when not installed.
std::string FindProgram(const std::string& name);

}  // namespace voluminar::test
