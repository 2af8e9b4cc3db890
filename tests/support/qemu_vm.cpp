/*
 * Builds a bash command line for run-in-vm.sh and hands it to RunCommand, whose exit code and
 * output go back to the caller unchanged. Both public run functions share one helper and differ in
 * the option that fills a drive. The availability check is a separate step that runs build-vm.sh;
 * the run functions do not call it, so a test makes that check before its first run.
 */
#include "support/qemu_vm.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string_view>

// Set by tests/vm/CMakeLists.txt: the harness's scripts, and the build folder's cache of the
// VM's kernel and initramfs.
#ifndef VOLUMINAR_VM_SCRIPTS
#error "VOLUMINAR_VM_SCRIPTS must name the folder of run-in-vm.sh"
#endif
#ifndef VOLUMINAR_VM_DIR
#error "VOLUMINAR_VM_DIR must name the folder the VM's parts are built in"
#endif

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// Splits PATH at colons and skips empty entries: "/usr/bin::/bin" gives two folders to try. An
// unset PATH is read as empty text, so the result is false.
bool InPath(const std::string& program) {
  std::stringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  return false;
}

std::string Script(const char* name) { return (fs::path(VOLUMINAR_VM_SCRIPTS) / name).string(); }

// run-in-vm.sh with the drive kind, the options that fill the drives (media), the copies and
// the command.
CommandResult RunScript(VmDrive drive, const std::vector<std::string>& media, const std::vector<fs::path>& copies,
                        const std::vector<std::string>& argv, std::chrono::seconds limit) {
  if (argv.empty()) throw std::invalid_argument("RunInVm: no command");
  std::vector<std::string> args{"bash",    Script("run-in-vm.sh"), "--vm-dir",  VOLUMINAR_VM_DIR,
                                "--drive", VmDriveName(drive),     "--timeout", std::to_string(limit.count())};
  args.insert(args.end(), media.begin(), media.end());
  for (const fs::path& copy : copies) {
    args.emplace_back("--copy");
    args.push_back(copy.string());
  }
  // Ends the script's own options, so the words of argv that follow stay apart from --copy and the
  // rest.
  args.emplace_back("--");
  args.insert(args.end(), argv.begin(), argv.end());
  // RunCommand has no time limit of its own; limit acts through --timeout, 120 seconds going out
  // as "120".
  return RunCommand(args);
}

}  // namespace

std::string VmDriveName(VmDrive drive) {
  switch (drive) {
    case VmDrive::kIde:
      return "ide";
    case VmDrive::kAhci:
      return "ahci";
    case VmDrive::kVirtioScsi:
      return "virtio-scsi";
    case VmDrive::kLsi:
      return "lsi";
  }
  throw std::invalid_argument("VmDriveName: no such drive kind");
}

CommandResult RunInVm(VmDrive drive, const fs::path& image, const std::vector<fs::path>& copies,
                      const std::vector<std::string>& argv, std::chrono::seconds limit) {
  return RunScript(drive, {"--image", image.string()}, copies, argv, limit);
}

CommandResult RunInVmWithFloppy(VmDrive drive, const fs::path& floppy, const std::vector<fs::path>& copies,
                                const std::vector<std::string>& argv, std::chrono::seconds limit) {
  return RunScript(drive, {"--floppy", floppy.string()}, copies, argv, limit);
}

std::string VmUnavailableReason() {
  if (!InPath("qemu-system-x86_64")) return "qemu-system-x86_64 is not installed (scripts/install-deps.sh)";
  // Runs on each call once QEMU is found, as no result is kept here.
  const CommandResult built = RunCommand({"bash", Script("build-vm.sh"), VOLUMINAR_VM_DIR});
  if (built.exitCode != 0)
    return "the test VM's kernel and initramfs could not be made in " + std::string(VOLUMINAR_VM_DIR) + ":\n" +
           built.err;
  return {};
}

bool VmRequired() {
  const char* ci = std::getenv("CI");
  if (!ci) return false;
  // Needs the null check above, and makes the comparisons look at text, not at pointers; "true"
  // and "1" count as CI, "0" does not.
  const std::string_view value = ci;
  return !value.empty() && value != "false" && value != "0";
}

}  // namespace voluminar::test
