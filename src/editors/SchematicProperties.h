#pragma once
/// The state and rules of the schematic editor's properties window, without
/// widgets: what the window shows for the selected element (an input or
/// output block, another block instance, a wire, or else the schematic
/// itself), which controls are enabled, the unit conversions of the sheet
/// size, the port-order lists, and what Apply writes back.
///
/// The window shows one element of one schematic of one tab at a time
/// (`setup`). It owns nothing: the schematic, the element, the tab and the
/// controller are borrowed. Element pointers die with undo, redo, paste,
/// reload and any edit that deletes elements, and the tab with its close, so
/// the tab reports both (`schematicReloaded`, `frameClosed`) and the window
/// forgets what it held; `refresh` and `apply` also check the sheet's
/// element generation and that the element still belongs to the schematic.
///
/// The window keeps what it last read from the document beside what it
/// shows: a value the user changed is one that differs from what was read.
/// Whenever the document changes by another path the window reads it again
/// (`refresh`) and keeps only the user's changes, and `apply` writes only
/// those, so that a value shown before another edit is never written back
/// over it. Every control change marks the values modified, except the unit
/// boxes and the frame-file choice; `apply` writes only when something was
/// modified or a frame file was chosen.

#include "foundation/RenameReach.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class BlockInstance;
class Connection;
class PropertiesFrame;
class PropertiesHost;
class Schematic;
class SchematicElement;

/// The page the window shows; `None` before the first set-up and after the
/// shown tab went away.
enum class PropertiesPage { None, Port, Instance, Connection, Schematic };

/// Sheet size units, in the order of the unit boxes.
enum class SizeUnit : int { Pixels = 0, Inches = 1, Centimetres = 2 };

/// Dimension choice of a generic input or output's type.
enum class TypeDimensions { Single, Vector, Matrix };

/// What the controls show; the window copies it into its widgets.
struct PropertiesValues {
    std::string caption = "Properties";
    PropertiesPage page = PropertiesPage::None;
    std::string name;

    // Block instance: label display and constants (name, value).
    bool overrideDisplay = false;
    bool showName = false;
    bool nameAbove = false;
    bool nameBelow = false;
    bool showBlockName = false;
    bool blockNameAbove = false;
    bool blockNameBelow = false;
    bool showPortNames = false;
    bool portNamesInside = false;
    bool portNamesOutside = false;
    std::vector<std::pair<std::string, std::string>> constants;
    bool constantsEnabled = false;

    // Input or output block: its type.
    std::string typeText = "Base Type";
    bool typeControlsShown = true;
    int typeIndex = -1; ///< into `typeItems`; -1 selects nothing
    TypeDimensions dimensions = TypeDimensions::Single;
    std::string vectorSize = "1";
    std::string matrixRows = "1";
    std::string matrixColumns = "1";

    // Schematic: sheet, automation and the port order of its block.
    std::string width;
    std::string height;
    SizeUnit widthUnit = SizeUnit::Pixels;
    SizeUnit heightUnit = SizeUnit::Pixels;
    std::string gridSize;
    std::string frameText;
    bool alignPorts = false;
    bool autoValue = false;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;

    bool operator==(const PropertiesValues&) const = default;
};

class SchematicProperties {
public:
    /// The base types the type box offers, in its order.
    static const std::vector<std::string>& typeItems();
    static constexpr const char* noFrameText = "No frame";

    const PropertiesValues& values() const { return m_values; }
    bool isModified() const { return m_modified; }
    bool isFrameChanged() const { return m_frameChanged; }

    /// The folder frame files are taken against, ending in a separator.
    void setProjectDirectory(const std::string& folder) { m_projectDirectory = folder; }
    const std::string& getProjectDirectory() const { return m_projectDirectory; }

    /// Shows the element, or the schematic when it is neither a block
    /// instance nor a wire; when all four equal what is shown, the window is
    /// refreshed (`refresh`). An input block of an unknown base type shows
    /// the error box.
    void setup(PropertiesHost* controller, Schematic* source, PropertiesFrame* frame,
               SchematicElement* element);
    /// The document changed by another path (an edit on the sheet, undo, a
    /// rename across the project, a compile): the window reads it again and
    /// keeps the values the user changed since it last read them. When the
    /// shown element went, or its elements were made anew, the schematic is
    /// shown and the user's changes to the element are dropped. Ignored while
    /// `apply` runs, which reads the document again when it is done.
    void refresh();
    /// Cancel: the user's changes go, and the window shows the document as
    /// it is.
    void revert();
    /// The tab closed: when it is the shown one, the window forgets the tab,
    /// its schematic and element, and shows nothing.
    void frameClosed(PropertiesFrame* frame);
    /// The schematic made its elements anew: the shown element is forgotten
    /// (the schematic stays shown) until the tab sets the window up again.
    void schematicReloaded(Schematic* source);

    PropertiesHost* shownController() const { return m_controller; }
    Schematic* shownSource() const { return m_source; }
    PropertiesFrame* shownFrame() const { return m_frame; }
    SchematicElement* shownElement() const { return m_element; }

    // ---- Control changes ----
    void setName(const std::string& text);
    void setOverrideDisplay(bool checked);
    void setShowName(bool checked);
    void setNameAbove(bool above);
    void setShowBlockName(bool checked);
    void setBlockNameAbove(bool above);
    void setShowPortNames(bool checked);
    void setPortNamesInside(bool inside);
    /// Row 0 is the first constant (the grid's header row not counted).
    void setConstantValue(std::size_t row, const std::string& value);
    void setTypeIndex(int index);
    void setDimensions(TypeDimensions dimensions);
    void setVectorSize(const std::string& text);
    void setMatrixRows(const std::string& text);
    void setMatrixColumns(const std::string& text);
    void setWidth(const std::string& text);
    void setHeight(const std::string& text);
    void setGridSize(const std::string& text);
    void setAlignPorts(bool checked);
    void setAutoValue(bool checked);
    /// Converts the box's value to the new unit; does not mark modified.
    void setWidthUnit(SizeUnit unit);
    void setHeightUnit(SizeUnit unit);
    /// Asks for a frame file; true when one was chosen (then shown below the
    /// project folder relative to it).
    bool browseFrame();
    /// Moves the item at `index` of a port-order list one place up (down);
    /// the item's new index, or `index` when it cannot move (-1: none selected).
    int moveInputUp(int index) { return moveItem(m_values.inputs, index, -1); }
    int moveInputDown(int index) { return moveItem(m_values.inputs, index, 1); }
    int moveOutputUp(int index) { return moveItem(m_values.outputs, index, -1); }
    int moveOutputDown(int index) { return moveItem(m_values.outputs, index, 1); }

    // ---- Enabling ----
    bool labelBoxesEnabled() const { return m_values.overrideDisplay; }
    bool nameButtonsEnabled() const { return m_values.overrideDisplay && m_values.showName; }
    bool blockNameButtonsEnabled() const { return m_values.overrideDisplay && m_values.showBlockName; }
    bool portNamesButtonsEnabled() const { return m_values.overrideDisplay && m_values.showPortNames; }
    bool vectorEditEnabled() const { return m_values.dimensions == TypeDimensions::Vector; }
    bool matrixEditsEnabled() const { return m_values.dimensions == TypeDimensions::Matrix; }

    /// Writes back the values the user changed since the window last read
    /// the document, and reads it again; false when the user cancelled a
    /// question or the controller refused a new name (the shown name is then
    /// restored and the other changes stay pending).
    /// What it changes on the sheet is one undo step named for what changed
    /// ("Set Constant", "Size, Port Order"); nothing is recorded for values
    /// that stayed as they were. A new frame and a rename across the project
    /// end the history instead. ApplicationExceptions pass on; a new frame or
    /// a project-wide rename made before them stays, the step is taken back.
    bool apply();

    /// Hides (false) and shows again (true) the window around a controller
    /// call that may ask the user something; empty in tests.
    std::function<void(bool)> showWindow;

    /// A size in pixels as the box shows it in `unit`, at `ppi`.
    static std::string sizeText(int pixels, SizeUnit unit, int ppi);
    /// The box's text `text`, read in `from`, as shown in `to`.
    static std::string convertSize(const std::string& text, SizeUnit from, SizeUnit to, int ppi);
    /// The box's text read in `unit`, in whole pixels (saturated to 32 bits).
    static int sizeInPixels(const std::string& text, SizeUnit unit, int ppi);

private:
    /// Reads the shown element (or the schematic) into the values and into
    /// what was read; the user's changes are dropped.
    void fill();
    /// After `fill`: takes back each value the user had changed from what
    /// was read before (`edited` against `read`).
    void keepEdits(const PropertiesValues& read, const PropertiesValues& edited);
    /// Drops the shown element when the schematic no longer holds it.
    void forgetGoneElement();
    /// `fill` of what is shown now, once what the user changed is written.
    void reread();
    /// The page's values the user changed, against what was read.
    bool typeEdited() const;
    bool displayEdited() const;
    void fillPort(const BlockInstance& instance);
    void fillInstance(const BlockInstance& instance);
    void fillSchematic();
    void clearShown();
    /// The shown element when it is still one of the schematic's instances
    /// (connections) and of that kind; null otherwise.
    BlockInstance* shownInstance() const;
    Connection* shownConnection() const;
    void applyFrame();
    bool applyPort(BlockInstance& shown);
    void applyInstance(BlockInstance& instance);
    bool applySchematic();
    std::string portTypeText() const;
    /// The port-order lists differ from the order of the schematic's input
    /// and output blocks.
    bool portOrderChanged() const;
    /// Runs a controller call with the window hidden.
    RenameReach askController(const std::function<RenameReach()>& call);
    int moveItem(std::vector<std::string>& list, int index, int step);
    void change() { m_modified = true; }
    /// After a rename across the project: the sheet's text when the rename
    /// left it as saved (its file took the rename and it had no other edits).
    void noteSavedByRename();

    PropertiesValues m_values;
    /// The values as the window last read them from the document.
    PropertiesValues m_read;
    /// The schematic's element generation when the element was shown.
    uint64_t m_generation = 0;
    bool m_applying = false;
    PropertiesHost* m_controller = nullptr;
    Schematic* m_source = nullptr;
    PropertiesFrame* m_frame = nullptr;
    SchematicElement* m_element = nullptr;
    std::string m_projectDirectory;
    bool m_modified = false;
    bool m_frameChanged = false;
    /// The text `noteSavedByRename` found during this OK, if any.
    std::optional<std::string> m_savedByRename;
};
