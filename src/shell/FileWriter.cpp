#include "shell/FileWriter.h"

#include "foundation/Files.h"
#include "foundation/Text.h"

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
};

} // namespace

FileWriter& systemFileWriter() {
    static SystemFileWriter writer;
    return writer;
}
