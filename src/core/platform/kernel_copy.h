#pragma once
// Copying a run of one file into another without passing the bytes through our memory.

#include <cstdint>
#include <string>

namespace voluminar {

// Copies up to size bytes of `from`, starting at fromOffset, to `to` at its file position,
// inside the kernel. Returns the bytes copied, fewer only when `from` ends. When the kernel
// cannot copy between these two files it copies nothing, returns 0 and sets *unsupported,
// and the caller copies through memory. Other failures throw std::system_error naming
// `blamed`.
uint64_t KernelCopy(int from, uint64_t fromOffset, int to, uint64_t size, bool* unsupported,
                    const std::string& blamed);

}  // namespace voluminar
