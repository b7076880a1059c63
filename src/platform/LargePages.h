#pragma once
/// Backing the heap with large pages where the system offers them on request.
///
/// A model of a million equations takes about half a gigabyte. In pages of
/// 4 KB that is over a hundred thousand page faults when the memory is first
/// touched, which on some virtual machines cost more than the compiler's
/// passes themselves. Linux offers pages of 2 MB to programs that ask for
/// them ("madvise" in /sys/kernel/mm/transparent_hugepage/enabled); the C
/// library asks for its heap when its setting glibc.malloc.hugetlb is 1. That
/// setting is read only when a program starts, so the program starts itself
/// again with it, before it does anything else.
///
/// The setting is the program's own: once started again, the program puts
/// GLIBC_TUNABLES back as it found it, so that the compilers and commands it
/// runs start as the user would start them. It does not start itself again
/// under a tool that runs it on a core of its own (valgrind), which the new
/// start would leave, nor when the user set glibc.malloc.hugetlb themselves
/// (glibc.malloc.hugetlb=0 turns the large pages off).

#include <string>

/// The value of GLIBC_TUNABLES that asks for large pages: `current` (the
/// variable's value, or null when unset) with the setting added; empty when
/// nothing needs to change: the system does not offer large pages on
/// request (`thpMode`, the text of the system's setting), or the setting is
/// there already, set by the user or by an earlier start.
std::string largePageTunables(const char* current, const std::string& thpMode);

/// Whether the program runs under a tool that cannot follow it into a new
/// start: `preload` is LD_PRELOAD (null when unset).
bool underForeignCore(const char* preload);

/// Starts the program again with large pages for its heap when that changes
/// anything; returns when the program should go on as it is. After the new
/// start it puts GLIBC_TUNABLES back as it was before the first. `argv` is
/// main's.
void restartWithLargePages(char** argv);
