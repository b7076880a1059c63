#include "platform/LargePages.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

constexpr const char* setting = "glibc.malloc.hugetlb";

std::string systemThpMode() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

std::string largePageTunables(const char* current, const std::string& thpMode) {
    // With "[always]" every heap has them already; with "[never]" none can.
    if (thpMode.find("[madvise]") == std::string::npos) {
        return {};
    }
    const std::string tunables = current ? current : "";
    if (tunables.find(setting) != std::string::npos) {
        return {};
    }
    return tunables + (tunables.empty() ? "" : ":") + setting + "=1";
}

void restartWithLargePages(char** argv) {
    const char* current = std::getenv("GLIBC_TUNABLES");
    const std::string previous = current ? current : "";
    const bool wasSet = current != nullptr;
    const std::string tunables = largePageTunables(current, systemThpMode());
    if (tunables.empty() || !argv || !argv[0]) {
        return;
    }
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) {
        return;
    }
    execv("/proc/self/exe", argv);
    // The program could not be started again: it goes on with small pages,
    // and what it starts sees the environment it was given.
    if (wasSet) {
        setenv("GLIBC_TUNABLES", previous.c_str(), 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
}
