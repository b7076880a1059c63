/*
 * Creates the code generators, handing each the panel factory meant for it; the caller owns the
 * returned list and its objects.
 */
#include "shell/CodeGenerators.h"

#include "codegen/CGenerator.h"
#include "codegen/VhdlGenerator.h"
std::vector<std::unique_ptr<CodeGenerator>> makeCodeGenerators(const CodeGeneratorPanels& panels) {
    std::vector<std::unique_ptr<CodeGenerator>> generators;
    generators.push_back(std::make_unique<CGenerator>(panels.cFamily));
    generators.push_back(std::make_unique<VhdlGenerator>(panels.vhdl));
    return generators;
}
