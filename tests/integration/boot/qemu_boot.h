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
