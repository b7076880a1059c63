#pragma once
/// The rules of the symbol properties window, without its widgets: what its
/// controls show for a block or a port of a symbol editor tab, and how the
/// entries are written back. The window (`TSymbolPropertiesForm`) copies
/// `values` into its controls after a set-up that refilled them, reports each
/// user change here, and calls `apply` for OK and Apply.
///
/// Sizes are shown in steps of 16 units: a step count p stands for
/// (p + 1) x 16 units, so 16 units show as 0 and 64 as 3.
///
/// The window is one for all symbol tabs; `editorClosed` makes it let go of a
/// tab that goes away, so that it never writes into a closed tab's block.

#include "library/Port.h"

#include <array>
#include <string>

class Block;
class Canvas;
class SymbolEditor;

/// What the controls show.
struct SymbolPropertiesValues {
    bool portPage = false;
    std::string name;
    // Block page.
    int gridIndex = -1;
    std::string gridText;
    bool allowResize = true;
    bool constrainEnabled = true;
    bool constrainProportions = false;
    int widthSteps = 0;
    int heightSteps = 0;
    bool showName = true;
    bool nameBelow = false;
    bool showBlockName = false;
    bool blockNameAbove = false;
    bool showPortNames = true;
    bool portNamesInside = false;
    // Port page.
    int insideIndex = -1;
    int outsideIndex = -1;
    std::string description;
};

class SymbolPropertiesState {
public:
    static constexpr std::array<const char*, 9> outsideItems = {"No Symbol",
                                                                "Active Low Input",
                                                                "Active Low Output",
                                                                "Analog Signal",
                                                                "Arrow In",
                                                                "Arrow Out",
                                                                "Digital Signal",
                                                                "Dot",
                                                                "Not Logic Connection"};
    static constexpr std::array<const char*, 13> insideItems = {"No Symbol",      "Clock",
                                                                "High Current",   "Hiz",
                                                                "Open Collector", "Open Collector Pull",
                                                                "Open Emitter",   "Opem Emitter Pull",
                                                                "Open Output",    "Postponed Output",
                                                                "Pulse",          "Schmitt",
                                                                "Shift"};
    static constexpr std::array<int, 5> gridSizes = {2, 4, 8, 16, 32};

    static PortSymbol outsideSymbol(int index);
    static PortSymbol insideSymbol(int index);
    /// The item of the symbol in its box; -1 when that box does not list it.
    static int outsideIndex(PortSymbol symbol);
    static int insideIndex(PortSymbol symbol);

    /// Shows the block, or the port when not null, of the editor's tab. False
    /// (and nothing changes) for the same three unless a refresh was requested.
    bool setup(Block* block, Port* port, SymbolEditor* editor);
    void requestRefresh() { m_refreshPending = true; }
    void editorClosed(SymbolEditor* editor);

    /// A control was changed by the user.
    void controlChanged() { m_changed = true; }
    /// The width or height was changed by the user.
    void sizeEdited() { m_sizeChanged = m_changed = true; }
    /// Writes the entries back (only after a change); true.
    bool apply();
    /// The window is hidden without applying: the next set-up shows the real values.
    void cancel();

    /// The pin drawing on a 160 x 160 image for the shown port with these symbols.
    void drawPortPreview(Canvas& canvas, PortSymbol inside, PortSymbol outside) const;

    SymbolPropertiesValues values;

    Block* getBlock() const { return m_block; }
    Port* getPort() const { return m_port; }
    SymbolEditor* getEditor() const { return m_editor; }
    bool isChanged() const { return m_changed; }

private:
    Block* m_block = nullptr;
    Port* m_port = nullptr;
    SymbolEditor* m_editor = nullptr;
    bool m_changed = false;
    bool m_sizeChanged = true;
    bool m_refreshPending = false;
};
