/* A stand-alone C program around a generated model, to start a template from.
 *
 * Every signal lives in one of three arrays: b (bool), i (int) and r (real),
 * inputs first. Each line read from standard input holds the inputs of one
 * instant: the bool inputs as 0 or 1, the int inputs in decimal, the real
 * inputs as the hexadecimal bits of the float. For each instant the program
 * updates the outputs, prints every signal on one line (bools, ints, then
 * reals as bits, in array order) and updates the state.
 *
 * Every generated statement has a defined result without special compiler
 * flags: the simulator's, or a fixed one where the simulator stops with a
 * math error. int +, -, * (Gain and unary minus too) and << wrap around at 32
 * bits through unsigned arithmetic; a shift count is taken modulo 32; a real
 * remainder by 0 gives 0; int() of a real keeps the low 32 bits of its
 * truncation to 64 bits. Where the simulator stops: an int division or
 * remainder by 0 gives 0, -2147483648 / -1 gives -2147483648 (and its
 * remainder 0), and int() of NaN or of a magnitude of 2^63 or more gives 0.
 *
 * Build: gcc -std=c11 -O2 -ffp-contract=off model.c -lm
 */
#include <math.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
%C_DECLARATIONS%
%IF_HAS_BOOL%static bool b[%NUMBER_BOOL%];
%IF_HAS_INT%static int32_t i[%NUMBER_INT%];
%IF_HAS_REAL%static float r[%NUMBER_REAL%];

/* The signals' names in array order. */
static const char* const names[] = {
    "%BOOL_NAMES%",
    "%INT_NAMES%",
    "%REAL_NAMES%",
    NULL,
};

static void initialize(void) {
    %INITIAL_EQUATIONS%
}

static void updateOutputs(void) {
    %OUTPUT_UPDATE_EQUATIONS%
}

static void updateState(void) {
    %STATE_UPDATE_EQUATIONS%
}

/* A float from its bits and back: written only for a model with reals. */
%IF_HAS_REAL%static float realFromBits(uint32_t bits) { float value; memcpy(&value, &bits, sizeof value); return value; }
%IF_HAS_REAL%static uint32_t bitsOfReal(float value) { uint32_t bits; memcpy(&bits, &value, sizeof bits); return bits; }

/* Reads one instant's inputs; 0 at the end of the input. */
static int readInputs(void) {
    static char line[1 << 16];
    char* p = line;
    int k;
    if (!fgets(line, sizeof line, stdin)) {
        return 0;
    }
    (void)p;
    (void)k;
    %IF_HAS_BOOL%for (k = 0; k < %NUMBER_BOOL_INPUT%; ++k) b[%OFFSET_BOOL_INPUT% + k] = strtol(p, &p, 10) != 0;
    %IF_HAS_INT%for (k = 0; k < %NUMBER_INT_INPUT%; ++k) i[%OFFSET_INT_INPUT% + k] = (int32_t)strtol(p, &p, 10);
    %IF_HAS_REAL%for (k = 0; k < %NUMBER_REAL_INPUT%; ++k) r[%OFFSET_REAL_INPUT% + k] = realFromBits((uint32_t)strtoul(p, &p, 16));
    return 1;
}

static void printSignals(void) {
    int k;
    (void)k;
    %IF_HAS_BOOL%for (k = 0; k < %NUMBER_BOOL%; ++k) printf(" %d", b[k] ? 1 : 0);
    %IF_HAS_INT%for (k = 0; k < %NUMBER_INT%; ++k) printf(" %ld", (long)i[k]);
    %IF_HAS_REAL%for (k = 0; k < %NUMBER_REAL%; ++k) printf(" %08lx", (unsigned long)bitsOfReal(r[k]));
    printf("\n");
}

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--names") == 0) {
        for (const char* const* name = names; *name; ++name) {
            puts(*name);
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
