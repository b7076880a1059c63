// Backing the heap with large pages where the system offers them.

#include "platform/LargePages.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

constexpr const char* setting = "glibc.malloc.hugetlb";
/// Set for the new start only: what GLIBC_TUNABLES held before it, behind a
/// "=" so that an empty value and an unset variable differ ("=" alone is
/// empty, no "=" was unset).
constexpr const char* savedVariable = "QUENTA_SAVED_GLIBC_TUNABLES";

/// Puts GLIBC_TUNABLES back as the program found it, once the new start has
/// read it.
bool restoreAfterRestart() {
    const char* saved = std::getenv(savedVariable);
    if (saved == nullptr) {
        return false;
    }
    const std::string value = saved;
    if (!value.empty() && value[0] == '=') {
        setenv("GLIBC_TUNABLES", value.c_str() + 1, 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
    unsetenv(savedVariable);
    return true;
}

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

bool underForeignCore(const char* preload) {
    return preload != nullptr && std::string(preload).find("vgpreload") != std::string::npos;
}

void restartWithLargePages(char** argv) {
    if (restoreAfterRestart() || underForeignCore(std::getenv("LD_PRELOAD"))) {
        return;
    }
    const char* current = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = largePageTunables(current, systemThpMode());
    if (tunables.empty() || !argv || !argv[0]) {
        return;
    }
    const std::string saved = current ? "=" + std::string(current) : std::string();
    if (setenv(savedVariable, saved.c_str(), 1) != 0) {
        return;
    }
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) == 0) {
        execv("/proc/self/exe", argv);
    }
    // The program could not be started again: it goes on with small pages,
    // and what it starts sees the environment it was given.
    restoreAfterRestart();
}
