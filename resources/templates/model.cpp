// A stand-alone C++ program around a generated model, to start a template from.
//
// Every signal lives in one of three arrays: b (bool), i (int) and r (real),
// inputs first. Each line read from standard input holds the inputs of one
// instant: the bool inputs as 0 or 1, the int inputs in decimal, the real
// inputs as the hexadecimal bits of the float. For each instant the program
// updates the outputs, prints every signal on one line (bools, ints, then
// reals as bits, in array order) and updates the state.
//
// Every generated statement has a defined result without special compiler
// flags: the simulator's, or a fixed one where the simulator stops with a
// math error. int +, -, * (Gain and unary minus too) and << wrap around at 32
// bits through unsigned arithmetic; a shift count is taken modulo 32; a real
// remainder by 0 gives 0; int() of a real keeps the low 32 bits of its
// truncation to 64 bits. Where the simulator stops: an int division or
// remainder by 0 gives 0, -2147483648 / -1 gives -2147483648 (and its
// remainder 0), and int() of NaN or of a magnitude of 2^63 or more gives 0.
//
// Build: g++ -std=c++17 -O2 -ffp-contract=off model.cpp
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The generated statements name the fixed-width types without "std::".
using std::int32_t;
using std::int64_t;
using std::uint32_t;
%CPLUSPLUS_DECLARATIONS%
namespace {

%IF_HAS_BOOL%bool b[%NUMBER_BOOL%];
%IF_HAS_INT%std::int32_t i[%NUMBER_INT%];
%IF_HAS_REAL%float r[%NUMBER_REAL%];

// The signals' names in array order.
const char* const names[] = {
    "%BOOL_NAMES%",
    "%INT_NAMES%",
    "%REAL_NAMES%",
    nullptr,
};

void initialize() {
    %INITIAL_EQUATIONS%
}

void updateOutputs() {
    %OUTPUT_UPDATE_EQUATIONS%
}

void updateState() {
    %STATE_UPDATE_EQUATIONS%
}

// A float from its bits and back: written only for a model with reals.
%IF_HAS_REAL%float realFromBits(std::uint32_t bits) { float value; std::memcpy(&value, &bits, sizeof value); return value; }
%IF_HAS_REAL%std::uint32_t bitsOfReal(float value) { std::uint32_t bits; std::memcpy(&bits, &value, sizeof bits); return bits; }

// Reads one instant's inputs; false at the end of the input.
bool readInputs() {
    static char line[1 << 16];
    if (!std::fgets(line, sizeof line, stdin)) {
        return false;
    }
    char* p = line;
    (void)p;
    %IF_HAS_BOOL%for (int k = 0; k < %NUMBER_BOOL_INPUT%; ++k) b[%OFFSET_BOOL_INPUT% + k] = std::strtol(p, &p, 10) != 0;
    %IF_HAS_INT%for (int k = 0; k < %NUMBER_INT_INPUT%; ++k) i[%OFFSET_INT_INPUT% + k] = std::int32_t(std::strtol(p, &p, 10));
    %IF_HAS_REAL%for (int k = 0; k < %NUMBER_REAL_INPUT%; ++k) r[%OFFSET_REAL_INPUT% + k] = realFromBits(std::uint32_t(std::strtoul(p, &p, 16)));
    return true;
}

void printSignals() {
    %IF_HAS_BOOL%for (int k = 0; k < %NUMBER_BOOL%; ++k) std::printf(" %d", b[k] ? 1 : 0);
    %IF_HAS_INT%for (int k = 0; k < %NUMBER_INT%; ++k) std::printf(" %ld", long(i[k]));
    %IF_HAS_REAL%for (int k = 0; k < %NUMBER_REAL%; ++k) std::printf(" %08lx", (unsigned long)bitsOfReal(r[k]));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--names") == 0) {
        for (const char* const* name = names; *name; ++name) {
            std::puts(*name);
        }
        return 0;
    }
    initialize();
    while (readInputs()) {
        updateOutputs();
        printSignals();
        updateState();
    }
    return 0;
}
