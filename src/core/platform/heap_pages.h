#pragma once
// Large trees are hundreds of thousands of small allocations. On 4 KiB pages the first touch
// of every page is a fault, and those faults cost more than building the tree itself.

namespace voluminar {

// Grows the heap in 64 MiB steps and asks the kernel to back the first step (room for a
// tree of about 100,000 files) with huge pages where transparent huge pages are offered on
// request. Call once at the start of main; harmless where huge pages or the heap layout it
// expects are not there.
void PreferHugeHeapPages();

}  // namespace voluminar
