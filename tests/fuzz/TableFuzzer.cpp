// Delimited text tables (".csv" and the like). The table is read as it is,
// and again behind blank lines that put the reader's block boundary inside
// it, at a place the input's first byte chooses: blank lines before the
// header change nothing, so both reads must agree on every name and every
// value, and on whether the table reads at all. A byte-order mark counts only
// as the file's first bytes, so the blank lines go after it. A table that
// reads is shown in a data tab (see DataTabSupport.h).

#include "DataTabSupport.h"
#include "FileSupport.h"
#include "FuzzSupport.h"
#include "foundation/Text.h"
#include "simulation/DatafileModel.h"

#include <cstring>
#include <memory>

namespace {

/// The reader fills a block of this many bytes at a time.
constexpr std::size_t readerBlock = 1 << 16;

std::unique_ptr<DatafileModel> readTable(const std::string& path) {
    auto model = std::make_unique<DatafileModel>();
    bool read = false;
    fuzzing::expectClearErrors([&] { read = model->readTextFile(path); });
    return read ? std::move(model) : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    std::unique_ptr<DatafileModel> plain = readTable(fuzzing::writeScratchFile("plain.csv", input));

    // The boundary falls after `split` bytes of the input.
    const std::size_t split = size == 0 ? 0 : data[0] % (std::min<std::size_t>(size, 255) + 1);
    const std::size_t mark = byteOrderMarkLength(input);
    const std::string shifted =
        input.substr(0, mark) + std::string(readerBlock - split, '\n') + input.substr(mark);
    std::unique_ptr<DatafileModel> behind = readTable(fuzzing::writeScratchFile("split.csv", shifted));

    if (!plain != !behind) {
        fuzzing::fail("the table reads differently across a block boundary");
    }
    if (!plain) {
        return 0;
    }
    if (plain->getSignalCount() != behind->getSignalCount() ||
        plain->getInstantCount() != behind->getInstantCount()) {
        fuzzing::fail("another shape across a block boundary");
    }
    for (int32_t i = 0; i < plain->getSignalCount(); ++i) {
        if (plain->getName(i) != behind->getName(i)) {
            fuzzing::fail("another name across a block boundary");
        }
        for (int32_t n = 0; n < plain->getInstantCount(); ++n) {
            const float a = plain->getFloatValueAt(i, n);
            const float b = behind->getFloatValueAt(i, n);
            if (std::memcmp(&a, &b, sizeof a) != 0) {
                fuzzing::fail("another value across a block boundary");
            }
        }
    }
    fuzzing::exerciseDataTab(*plain, false);
    return 0;
}
