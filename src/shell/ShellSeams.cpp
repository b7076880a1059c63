#include "shell/ShellSeams.h"

#include "codegen/CGenerator.h"
#include "shell/SimulatorSeam.h"

// The simulator and the VHDL generator join here when their subsystems exist.

std::unique_ptr<SimulatorSeam> makeSimulator() {
    return std::make_unique<NoSimulator>();
}

std::vector<std::unique_ptr<CodeGenerator>> makeCodeGenerators(const CodeGeneratorPanels& panels) {
    std::vector<std::unique_ptr<CodeGenerator>> generators;
    generators.push_back(std::make_unique<CGenerator>(panels.cFamily));
    return generators;
}
