#pragma once
/// What the schematic properties window asks of the two objects around it:
/// the controller, which renames blocks and ports across the project, and the
/// schematic tab whose selection the window shows.
///
/// The controller and the schematic tab implement these; tests use doubles.
/// Neither is owned by the window: the tab tells the window when it closes
/// (`SchematicProperties::frameClosed`), and the controller outlives it.

#include "foundation/RenameReach.h"

#include <string>

class PropertiesHost {
public:
    virtual ~PropertiesHost() = default;

    /// Renames the block that the sheet `file` defines, and every use of
    /// it; may ask the user. `Refused` when refused (with the controller's
    /// own message) or cancelled; `Sheet` when the name is the sheet's own
    /// and the window is to rename it as an edit of the sheet alone.
    virtual RenameReach renameBlock(const std::string& file, const std::string& oldName,
                                    const std::string& newName) = 0;
    /// Renames a port of the block the sheet `file` defines and every use of
    /// it; may ask the user. Answers as `renameBlock`.
    virtual RenameReach renamePort(const std::string& file, const std::string& blockName,
                                   const std::string& oldName, const std::string& newName) = 0;
};

/// The schematic tab as the properties window sees it.
class PropertiesFrame {
public:
    virtual ~PropertiesFrame() = default;

    /// Repaints the tab after the window changed the document.
    virtual void refresh() = 0;
    /// The sheet size changed: the tab resizes its drawing area.
    virtual void updateCanvasSize() = 0;
};
