#pragma once
/// What the schematic editor tab asks of the application: the services of the
/// controller it calls by name. The shell's controller implements it; tests
/// answer with a scripted double. The host outlives every tab that uses it.

#include "foundation/RenameReach.h"

#include <memory>
#include <string>

class Block;
class Options;
class Schematic;

class SchematicEditorHost {
public:
    virtual ~SchematicEditorHost() = default;

    /// The options record whose view switches every schematic tab shares.
    virtual Options& getOptions() = 0;
    /// Opens the source of a block in a tab that shows it at `contextPath`
    /// inside the simulated node, with `parentFile` as where Pop Context returns.
    virtual void openBlockSource(const std::string& blockName, const std::string& contextPath,
                                 const std::string& parentFile) = 0;
    /// Opens a file as File > Open does.
    virtual void openFile(const std::string& name) = 0;
    /// Renames the port of the block the schematic `file` defines before
    /// the schematic renames the interface block that makes it; `Refused`
    /// when refused (the host has then said why), `Sheet` when the port is
    /// the sheet's own and the rename an edit of the sheet alone.
    virtual RenameReach renamePort(const std::string& file, const std::string& blockName,
                                   const std::string& oldName, const std::string& newName) = 0;
    /// Opens the symbol editor for the block the schematic defines.
    virtual void editBlockSymbol(Schematic& schematic) = 0;
    /// The block chosen in the main window's blocks tree, or null.
    virtual std::shared_ptr<Block> getSelectedLibraryBlock() = 0;
    /// Shows the error box with the text.
    virtual void showError(const std::string& text) = 0;
    /// While a simulation runs, the schematic's wires show the values the
    /// program shows, for the instances under `contextPath`; nothing otherwise.
    virtual void showSimulationValues(Schematic& schematic, const std::string& contextPath) = 0;
};
