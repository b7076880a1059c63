/*
 * Passes the requests of the editor tabs and the properties window on to the controller. Results
 * such as the reach of a rename go back unchanged, and exceptions pass through to the caller. The
 * adapter holds just a reference, so the controller must outlive it; error texts go to the global
 * error box instead.
 */
#include "shell/ui/TEditorHost.h"

#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"

Options& TEditorHost::getOptions() {
    return m_controller.getOptions();
}

void TEditorHost::openBlockSource(const std::string& blockName, const std::string& contextPath,
                                  const std::string& parentFile) {
    m_controller.openBlockSource(blockName, contextPath, parentFile);
}

void TEditorHost::openFile(const std::string& name) {
    m_controller.openFile(name);
}

RenameReach TEditorHost::renamePort(const std::string& file, const std::string& blockName,
                                    const std::string& oldName, const std::string& newName) {
    return m_controller.renamePortIn(file, blockName, oldName, newName);
}

void TEditorHost::editBlockSymbol(Schematic& schematic) {
    m_controller.editBlockSymbol(schematic);
}

std::shared_ptr<Block> TEditorHost::getSelectedLibraryBlock() {
    return m_controller.getSelectedLibraryBlock();
}

// The leading "::" picks the free function; without it the method would call itself without end.
void TEditorHost::showError(const std::string& text) {
    ::showError(text);
}

void TEditorHost::showSimulationValues(Schematic& schematic, const std::string& contextPath) {
    m_controller.showSimulationValues(schematic, contextPath);
}

RenameReach TEditorHost::renameBlock(const std::string& file, const std::string& oldName,
                                     const std::string& newName) {
    return m_controller.renameBlockIn(file, oldName, newName);
}
