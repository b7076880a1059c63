// VHDL entity text through the compile.

#include "CompileSupport.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    // The compiler is created inside the guarded callback, so each input gets a fresh one and its
    // construction is guarded too.
    fuzzing::expectClearErrors([&] {
        Compiler compiler;
        fuzzing::prepareEveryNode(compiler.compileVhdl(input, "/fuzz/input.vhd"));
    });
    return 0;
}
