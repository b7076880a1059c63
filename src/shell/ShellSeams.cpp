#include "shell/ShellSeams.h"

#include "compiler/CodeGenerator.h"
#include "shell/SimulatorSeam.h"

// The simulator and the generators join here when their subsystems exist.

std::unique_ptr<SimulatorSeam> makeSimulator() {
    return std::make_unique<NoSimulator>();
}

std::vector<std::unique_ptr<CodeGenerator>> makeCodeGenerators() {
    return {};
}
