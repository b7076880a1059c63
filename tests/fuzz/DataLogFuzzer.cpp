// Binary data logs: the log description (".ms") text up to the input's first
// NUL byte, the binary log (".dat") after it. The description names the
// columns; the log is read with it and with a fixed signal count, and each
// model that reads is shown in a data tab (see DataTabSupport.h).

#include "DataTabSupport.h"
#include "FileSupport.h"
#include "FuzzSupport.h"
#include "simulation/DatafileModel.h"
#include "simulation/MsParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    const std::size_t nul = input.find('\0');
    const std::string description = input.substr(0, nul);
    const std::string log = nul == std::string::npos ? std::string() : input.substr(nul + 1);

    MsParser parser;
    parser.parseText(description);
    for (const auto& [key, value] : parser.getValues()) {
        if (key.empty()) {
            fuzzing::fail("a statement stored under an empty key");
        }
    }
    const std::string msPath = fuzzing::writeScratchFile("input.ms", description);
    const std::string logPath = fuzzing::writeScratchFile("input.dat", log);
    fuzzing::expectClearErrors([&] {
        DatafileModel model;
        if (model.readWithMsFile(msPath, logPath)) {
            fuzzing::exerciseDataTab(model, true);
        }
    });
    fuzzing::expectClearErrors([&] {
        DatafileModel model;
        if (model.readWithSignalCount(logPath, uint32_t(1 + log.size() % 3))) {
            fuzzing::exerciseDataTab(model, true);
        }
    });
    return 0;
}
