#pragma once
// The timed runs of a benchmark should find the memory that the untimed
// first run touched: on some virtual machines a page fault costs about 15 µs,
// and a model of a million equations touches a hundred thousand pages. By
// default the C library gives freed memory back to the system (the top of
// the heap, and every large block, which it maps on its own), so that each
// run would fault all of its memory in again and measure the machine rather
// than the code. The first run's figures, faults included, are reported on
// their own where they matter.

#include <malloc.h>

inline void keepFreedMemory() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_MAX, 0);
}
