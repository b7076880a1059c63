#pragma once
/// The objects the controller builds at start-up from subsystems of their
/// own: the simulator and the code generators (the C-family generator first,
/// then the VHDL generator; the order is the order users see them in).

#include <memory>
#include <vector>

class CodeGenerator;
class SimulatorSeam;

std::unique_ptr<SimulatorSeam> makeSimulator();
std::vector<std::unique_ptr<CodeGenerator>> makeCodeGenerators();
