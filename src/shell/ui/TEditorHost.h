#pragma once
/// What the editor tabs and the properties window ask of the application,
/// answered by the controller. The editors name these services as the
/// controller's own; the controller's signatures differ in small ways (it
/// reports success where a tab needs none), so this adapter sits between.

#include "editors/PropertiesHost.h"
#include "editors/SchematicEditorHost.h"
#include "editors/SymbolEditorHost.h"

#include <functional>

class Controller;

class TEditorHost : public SchematicEditorHost, public PropertiesHost, public SymbolEditorHost {
public:
    explicit TEditorHost(Controller& controller) : m_controller(controller) {}

    // ---- SchematicEditorHost ----
    Options& getOptions() override;
    void openBlockSource(const std::string& blockName, const std::string& contextPath,
                         const std::string& parentFile) override;
    void openFile(const std::string& name) override;
    RenameReach renamePort(const std::string& file, const std::string& blockName, const std::string& oldName,
                           const std::string& newName) override;
    void editBlockSymbol(Schematic& schematic) override;
    std::shared_ptr<Block> getSelectedLibraryBlock() override;
    void showError(const std::string& text) override;
    void showSimulationValues(Schematic& schematic, const std::string& contextPath) override;

    // ---- PropertiesHost ----
    RenameReach renameBlock(const std::string& file, const std::string& oldName,
                            const std::string& newName) override;

    // ---- SymbolEditorHost ----
    /// The window's one symbol properties window, made when first asked for.
    void setSymbolPropertiesWindow(std::function<SymbolPropertiesWindow*()> window) {
        m_symbolWindow = std::move(window);
    }
    SymbolPropertiesWindow* symbolPropertiesWindow() override {
        return m_symbolWindow ? m_symbolWindow() : nullptr;
    }

private:
    Controller& m_controller;
    std::function<SymbolPropertiesWindow*()> m_symbolWindow;
};
