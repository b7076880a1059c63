#pragma once
/// What the editor tabs and the properties window ask of the application,
/// answered by the controller. The editors name these services as the
/// controller's own; the controller's signatures differ in small ways (it
/// reports success where a tab needs none), so this adapter sits between.

#include "editors/PropertiesHost.h"
#include "editors/SchematicEditorHost.h"

class Controller;

class TEditorHost : public SchematicEditorHost, public PropertiesHost {
public:
    explicit TEditorHost(Controller& controller) : m_controller(controller) {}

    // ---- SchematicEditorHost ----
    Options& getOptions() override;
    void openBlockSource(const std::string& blockName, const std::string& contextPath,
                         const std::string& parentFile) override;
    void openFile(const std::string& name) override;
    bool renamePort(const std::string& blockName, const std::string& oldName,
                    const std::string& newName) override;
    void editBlockSymbol(Schematic& schematic) override;
    std::shared_ptr<Block> getSelectedLibraryBlock() override;
    void showError(const std::string& text) override;

    // ---- PropertiesHost ----
    bool renameBlock(const std::string& oldName, const std::string& newName) override;

private:
    Controller& m_controller;
};
