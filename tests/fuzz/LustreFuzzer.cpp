// Lustre text through the whole compile, the deep check and the preparation
// for simulation.

#include "CompileSupport.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    fuzzing::expectClearErrors([&] {
        Compiler compiler;
        fuzzing::prepareEveryNode(compiler.compileLustre(input, "/fuzz/input.lus"));
    });
    return 0;
}
