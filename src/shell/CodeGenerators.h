#pragma once
/// The objects the controller builds at start-up from subsystems of their
/// own: the code generators (the C-family generator first, then the VHDL
/// generator; the order is the order users see them in).

#include "compiler/CodeGenerator.h"

#include <functional>
#include <memory>
#include <vector>

/// How the generators make their settings pages: the window supplies the Qt
/// frames; without a factory a generator keeps a page without widgets.
struct CodeGeneratorPanels {
    std::function<SettingsPanel*(PanelOwner)> cFamily;
    std::function<SettingsPanel*(PanelOwner)> vhdl;
};

std::vector<std::unique_ptr<CodeGenerator>> makeCodeGenerators(const CodeGeneratorPanels& panels);
