/*
 * Binds the FileWriter interface to the file helpers of the real file system. Two checks can be
 * asked before a save: canWrite looks at permissions, sizeBeyondReader at the length of the text.
 * Both only answer and change nothing on disk.
 */
#include "shell/FileWriter.h"

#include "foundation/Files.h"
#include "foundation/Project.h"
#include "foundation/Text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

class SystemFileWriter : public FileWriter {
public:
    bool isReadOnly(const std::string& path) override { return isReadOnlyFile(path); }
    bool write(const std::string& path, const std::string& content, std::string& reason) override {
        return tryWriteFileSafely(path, content, reason);
    }
    bool save(const std::string& path, const std::string& content, SaveFailure& failure) override {
        return tryWriteFileSafely(path, content, failure);
    }
    bool saveUnderChosenName(const std::string& path, const std::string& content,
                             SaveFailure& failure) override {
        return tryWriteUserFile(path, content, failure);
    }
};

} // namespace

bool FileWriter::canWrite(const std::string& path, std::string& reason) {
    if (isReadOnly(path)) {
        reason = "the file is read-only";
        return false;
    }
    // Through links, as the save goes: its new file sits beside the file a link names.
    std::error_code error;
    // The file need not exist yet: links are resolved in the part of the path that does, and the
    // path is taken as given if that fails.
    std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    if (error) {
        target = path;
    }
    std::string folder = target.parent_path().string();
    // A bare name such as "a.lus" can leave an empty parent, which access would reject; "." means
    // the current folder.
    if (folder.empty()) {
        folder = ".";
    }
    // Creating an entry in a folder takes both write and search permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = "its folder " + folder + " takes no new file: " + std::strerror(errno);
        return false;
    }
    return true;
}

FileWriter& systemFileWriter() {
    // Made on the first call and shared by every caller, so the reference stays valid until the
    // program exits.
    static SystemFileWriter writer;
    return writer;
}

std::string sizeBeyondReader(const std::string& path, std::size_t size) {
    const std::string extension = Project::getExtension(path);
    const std::size_t limit =
        extension == "lus" || extension == "vhd" ? FileLimit::source : FileLimit::document;
    // The limit is inclusive: a text of exactly that many bytes passes, one byte more gives a
    // reason.
    if (size <= limit) {
        return "";
    }
    return "its text would be " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
           " bytes the program opens of such a file";
}
