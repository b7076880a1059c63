#pragma once
// Helpers shared by the test programs: the text of what an action throws,
// the element of an XML text, and a fresh folder on disk for one test.

#include "foundation/Log.h"
#include "foundation/Xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

/// The message of the ApplicationException that `action` throws, or
/// "(nothing thrown)", so that one EXPECT_EQ checks the user's exact text.
inline std::string thrownText(const std::function<void()>& action) {
    try {
        action();
    } catch (const ApplicationException& e) {
        return e.message;
    }
    return "(nothing thrown)";
}

/// The root element of an XML text, or null when the text holds none (a
/// text that does not parse throws the reader's error).
inline std::unique_ptr<XmlElement> parseXmlElement(std::string_view text) {
    std::unique_ptr<XmlNode> root = XmlParser(text).parse();
    if (root == nullptr || !root->isElement()) {
        return nullptr;
    }
    return std::unique_ptr<XmlElement>(static_cast<XmlElement*>(root.release()));
}

/// Every entry of `folder`, hidden ones too, sorted.
inline std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// An empty folder below the system's temporary folder, named after the
/// process and the running test, removed again when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
        : m_dir(std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& dir() const { return m_dir; }
    /// The folder's path with a closing "/".
    std::string folder() const { return m_dir.string() + "/"; }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    /// Writes `content` byte for byte to the file `name` in the folder.
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }

private:
    std::filesystem::path m_dir;
};
