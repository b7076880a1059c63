#pragma once
/// What a symbol editor tab needs from the program around it, without
/// knowing the window behind it: the one symbol properties window that all
/// symbol tabs share. The controller implements it (the window is made once
/// at program start); tests answer with a double.
///
/// The properties window is a plain interface as well, so that the editing
/// core that sets it up after every gesture and command stays free of widgets.

#include <memory>

class Block;
class Port;
class SymbolEditor;

/// The symbol properties window as its callers see it.
class SymbolPropertiesWindow {
public:
    virtual ~SymbolPropertiesWindow() = default;
    /// Shows the block, or `port` when not null, of `editor`'s tab; does
    /// nothing for the same three unless a refresh was requested.
    virtual void setup(Block* block, Port* port, SymbolEditor* editor) = 0;
    /// The next set-up re-reads everything (the block changed behind the window).
    virtual void requestRefresh() = 0;
    /// Brings the window up.
    virtual void showWindow() = 0;
    /// The editor goes away: the window must not use it, its block or its ports again.
    virtual void editorClosed(SymbolEditor* editor) = 0;
};

/// A document tab that edits a block's symbol: the controller finds the open
/// symbol tab of a block through it (`dynamic_cast` of its `DocumentFrame`).
class SymbolEditorFrame {
public:
    virtual ~SymbolEditorFrame() = default;
    virtual Block* getBlock() const = 0;
};

class SymbolEditorHost {
public:
    virtual ~SymbolEditorHost() = default;
    /// The program's one symbol properties window; may be null (no window).
    virtual SymbolPropertiesWindow* symbolPropertiesWindow() = 0;
};
