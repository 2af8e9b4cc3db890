#pragma once
// The folders where the kernel shows devices and its own state as files. Nothing written
// there is a file a person keeps: /dev/null.bin would be made in a memory file system that is
// gone at the next start, and a name there may be a device that takes the bytes.

#include <string>

namespace voluminar {

// Why nothing of ours may be written at path: it lies in /dev, /proc or /sys once links are
// followed (/dev/shm, shared memory for files, excepted), as the message says it. "" when
// it does not.
std::string DeviceFolderProblem(const std::string& path);

}  // namespace voluminar
