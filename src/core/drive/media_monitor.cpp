/*
 * Listens for block device events through libudev and reduces them to one answer: did any concern
 * an optical drive? The constructor sets up the monitor, and TakeOpticalEvents empties its queue,
 * passing events to IsOpticalDriveEvent as plain strings and a property map. A null monitor_ marks
 * the inactive state, which the other methods test before using it.
 */
#include "core/drive/media_monitor.h"

#include <libudev.h>
#include <unistd.h>

namespace voluminar {

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string Value(const std::map<std::string, std::string>& properties, const char* key) {
  const auto found = properties.find(key);
  return found == properties.end() ? std::string() : found->second;
}

std::map<std::string, std::string> Properties(udev_device* device) {
  std::map<std::string, std::string> properties;
  udev_list_entry* entry = udev_device_get_properties_list_entry(device);
  for (; entry != nullptr; entry = udev_list_entry_get_next(entry)) {
    const char* value = udev_list_entry_get_value(entry);
    properties[udev_list_entry_get_name(entry)] = value != nullptr ? value : "";
  }
  return properties;
}

// A std::string must not be built from a null pointer, so a missing text becomes an empty one.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

bool IsOpticalDriveEvent(const std::string& action, const std::string& sysname,
                         const std::map<std::string, std::string>& properties) {
  // The name test matters for events taken straight from the kernel, which lack ID_CDROM because
  // udev adds it.
  const bool optical = StartsWith(sysname, "sr") || Value(properties, "ID_CDROM") == "1";
  if (!optical) return false;
  if (action == "add" || action == "remove") return true;
  if (action != "change") return false;
  // udev re-reads the drive on every change the kernel reports; an event without either mark
  // is a property refresh of the drive, not a medium change.
  return Value(properties, "DISK_MEDIA_CHANGE") == "1" || Value(properties, "DISK_EJECT_REQUEST") == "1" ||
         properties.count("ID_CDROM_MEDIA") != 0;
}

MediaMonitor::MediaMonitor() {
  udev_ = udev_new();
  if (udev_ == nullptr) return;
  // Events reach "udev" listeners only through a running udev daemon.
  const char* source = ::access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
  // The filter is set before receiving is enabled, so events of other subsystems do not queue up
  // in between.
  monitor_ = udev_monitor_new_from_netlink(udev_, source);
  if (monitor_ != nullptr && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk") >= 0 &&
      udev_monitor_enable_receiving(monitor_) >= 0)
    return;
  // Reached when any setup step failed. Clearing the pointer makes the object inactive and keeps
  // the destructor from releasing the monitor twice; udev_ stays for the destructor to release.
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  monitor_ = nullptr;
}

MediaMonitor::~MediaMonitor() {
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  if (udev_ != nullptr) udev_unref(udev_);
}

int MediaMonitor::Descriptor() const { return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1; }

bool MediaMonitor::TakeOpticalEvents() {
  if (monitor_ == nullptr) return false;
  bool optical = false;
  // The socket is non-blocking: receive_device gives nullptr once the queue is empty.
  while (udev_device* device = udev_monitor_receive_device(monitor_)) {
    // Once one event has matched, the rest skip the test but are still taken and released, since
    // leftovers would keep the descriptor readable.
    optical = optical || IsOpticalDriveEvent(Text(udev_device_get_action(device)),
                                             Text(udev_device_get_sysname(device)), Properties(device));
    udev_device_unref(device);
  }
  return optical;
}

}  // namespace voluminar
