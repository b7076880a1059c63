#pragma once
/// Readers that take a path: one scratch folder per fuzzing process, created
/// at the first use and removed when the process ends.

#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzzing {

inline const std::string& scratchFolder() {
    // Kept in a plain array too: the removal at exit runs after the string's
    // own destructor.
    static char removeAtExit[4096];
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenta-fuzz-XXXXXX").string();
        if (pattern.size() >= sizeof removeAtExit || !mkdtemp(pattern.data())) {
            fail("no scratch folder");
        }
        pattern.copy(removeAtExit, pattern.size());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return pattern + "/";
    }();
    return folder;
}

/// Writes `content` to NAME in the scratch folder and gives its path.
inline std::string writeScratchFile(const std::string& name, const std::string& content) {
    const std::string path = scratchFolder() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    if (!out.flush()) {
        fail("cannot write " + path);
    }
    return path;
}

} // namespace fuzzing
