/*
 * Finds the srN names in a folder, sorts them by number and tries each resulting device path with
 * a read-write open. ListOpticalDevices builds the paths, and CheckOpticalAccess takes them and
 * stops at the first permission refusal. Nothing is kept between calls, so a later call sees
 * devices that have come or gone.
 */
#include "core/drive/optical_devices.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <utility>

#include "core/platform/file_io.h"

namespace voluminar {

namespace {

// The number N of a name "srN", or -1.
long OpticalNumber(const std::string& name) {
  if (name.size() < 3 || name.compare(0, 2, "sr") != 0) return -1;
  long number = -1;
  const char* first = name.data() + 2;
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, number);
  // The whole rest of the name must be digits: "sr10" gives 10, while "sr0p1" stops early at the
  // "p" and gives -1.
  if (error != std::errc() || end != last || number < 0) return -1;
  return number;
}

std::vector<std::pair<long, std::string>> NumberedNames(const std::string& folder, bool* readable) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  *readable = !error;
  // The error_code overloads keep a folder that cannot be read from throwing. An error midway ends
  // the loop with the names found so far.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (const long number = OpticalNumber(name); number >= 0) found.emplace_back(number, name);
  }
  // Pairs compare by number first, so 2 comes before 10, where plain text order would put "sr10"
  // first.
  std::sort(found.begin(), found.end());
  return found;
}

std::string GroupName(gid_t gid) {
  std::vector<char> text(4096);
  group entry{};
  group* result = nullptr;
  if (::getgrgid_r(gid, &entry, text.data(), text.size(), &result) == 0 && result != nullptr)
    return result->gr_name;
  // A group without an entry is shown by its number, such as "24".
  return std::to_string(gid);
}

}  // namespace

std::vector<std::string> ListOpticalDevices(const OpticalDeviceDirs& dirs) {
  bool readable = false;
  auto names = NumberedNames(dirs.sysBlock, &readable);
  // Only an unreadable folder leads to the second one; a readable folder without optical devices
  // gives an empty list.
  if (!readable) names = NumberedNames(dirs.dev, &readable);
  std::vector<std::string> devices;
  for (const auto& [number, name] : names) devices.push_back(dirs.dev + "/" + name);
  return devices;
}

OpticalAccess CheckOpticalAccess(const std::vector<std::string>& devices) {
  for (const std::string& device : devices) {
    FileDescriptor fd(::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    // Only a refusal for lack of rights, or a read-only file system, counts. A device that has
    // vanished or is busy is passed over.
    if (fd.Get() >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) continue;
    OpticalAccess access;
    access.allowed = false;
    access.device = device;
    struct stat status{};
    access.group = ::stat(device.c_str(), &status) == 0 ? GroupName(status.st_gid) : "cdrom";
    return access;
  }
  return {};
}

}  // namespace voluminar
