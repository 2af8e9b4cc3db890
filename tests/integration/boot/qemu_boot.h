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

// Whether this build boots images at all: the sanitizer build leaves booting to the plain one.
constexpr bool kQemuBoots = VOLUMINAR_QEMU_BOOTS;

// Boots image from its El Torito catalog and reads the serial console until expected shows
// (then QEMU is stopped) or limit has passed. machine: more QEMU arguments, such as the
// UEFI firmware's flash drives, or "-m" with more memory than the 64 MB given.
BootRun BootFromCd(const std::filesystem::path& image, const std::string& expected,
                   std::chrono::seconds limit = std::chrono::seconds(50),
                   const std::vector<std::string>& machine = {});

// The same with image as the PC's first hard disk, as a USB stick is booted.
BootRun BootFromDisk(const std::filesystem::path& image, const std::string& expected,
                     std::chrono::seconds limit = std::chrono::seconds(50),
                     const std::vector<std::string>& machine = {});

// Boots from medium (QEMU's arguments for the drive), as the two above.
BootRun Boot(const std::vector<std::string>& medium, const std::string& expected, std::chrono::seconds limit,
             const std::vector<std::string>& machine);

// Debian's OVMF, the UEFI firmware QEMU boots with.
inline constexpr const char* kOvmfCode = "/usr/share/OVMF/OVMF_CODE.fd";
inline constexpr const char* kOvmfVars = "/usr/share/OVMF/OVMF_VARS.fd";

// QEMU's arguments for a PC with OVMF and 256 MB; the firmware keeps its variables in the
// second flash drive, so each run gets a fresh copy of them at vars.
std::vector<std::string> OvmfMachine(const std::filesystem::path& vars);

// The program's path, looked up in PATH and in the system folders; empty when not installed.
std::string FindProgram(const std::string& name);

// What the tests read from a listing: whether it holds part, and its runs of blanks as one, so
// that column widths do not matter.
inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
inline std::string Squeezed(const std::string& text) {
  std::string squeezed;
  for (const char c : text)
    if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
  return squeezed;
}

}  // namespace voluminar::test
