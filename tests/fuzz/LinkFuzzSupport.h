#pragma once
/// What the target link's fuzz targets share: a folder of their own for the
/// files a download writes, a log receiver for which an internal error is a
/// finding, and the splitting of an input into its fields.

#include "FuzzSupport.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzzing {

/// A folder that lives as long as the process, in memory where the system
/// offers a memory file system (a download syncs each file it writes, which
/// a disk makes slow); `clear` empties it before each input.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : m_root((std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                            : std::filesystem::temp_directory_path()) /
                 ("quenta-fuzz-" + name + "-" + std::to_string(::getpid()))) {
        clear();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    void clear() const {
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    const std::filesystem::path& root() const { return m_root; }
    std::string path(const std::string& name) const { return (m_root / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    /// The names in the folder, sorted; symbolic links and folders count too.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_root)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::filesystem::path m_root;
};

/// Log entries go nowhere, except that an internal error is a finding.
class InternalErrorsFail : public LogListener {
public:
    void receive(int level, const std::string& text) override {
        if (level == LOG_INTERNAL) {
            fail("internal error logged: " + text);
        }
    }
};

/// `text` cut at each `separator`, into at most `maxParts` parts (the last
/// keeps the rest).
inline std::vector<std::string> split(const std::string& text, char separator, std::size_t maxParts) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() + 1 < maxParts) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

inline bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

} // namespace fuzzing
