#pragma once
// How the benchmarks of large models set up the heap.
//
// They run as the program does: with large pages for the heap where the
// system offers them on request (platform/LargePages.h).
//
// The timed runs should find the memory that the untimed first run touched:
// on some virtual machines a page fault costs about 15 µs, and a model of a
// million equations touches a great many pages. By default the C library
// gives freed memory back to the system (the top of the heap, and every large
// block, which it maps on its own), so that each run would fault all of its
// memory in again and measure the machine rather than the code. The first
// run's figures, faults included, are reported on their own where they matter.

#include "platform/LargePages.h"

#include <malloc.h>

inline void keepFreedMemory() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_MAX, 0);
}
