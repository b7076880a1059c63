#include "shell/FileWriter.h"

#include "foundation/Utilities.h"

#include <unistd.h>

namespace {

class SystemFileWriter : public FileWriter {
public:
    bool isReadOnly(const std::string& path) override {
        return fileExists(path) && ::access(path.c_str(), W_OK) != 0;
    }
    bool write(const std::string& path, const std::string& content, std::string& reason) override {
        return tryWriteFileSafely(path, content, reason);
    }
};

} // namespace

FileWriter& systemFileWriter() {
    static SystemFileWriter writer;
    return writer;
}
