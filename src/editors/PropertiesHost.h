#pragma once
/// What the schematic properties window asks of the two objects around it:
/// the controller, which renames blocks and ports across the project, and the
/// schematic tab whose selection the window shows.
///
/// The controller and the schematic tab implement these; tests use doubles.
/// Neither is owned by the window: the tab tells the window when it closes
/// (`SchematicProperties::frameClosed`), and the controller outlives it.

#include <string>

class PropertiesHost {
public:
    virtual ~PropertiesHost() = default;

    /// Renames a library block and every use of it; may ask the user. False
    /// when refused (with the controller's own message) or cancelled.
    virtual bool renameBlock(const std::string& oldName, const std::string& newName) = 0;
    /// Renames a port of a block and every use of it; may ask the user. False
    /// when refused or cancelled.
    virtual bool renamePort(const std::string& blockName, const std::string& oldName,
                            const std::string& newName) = 0;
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
