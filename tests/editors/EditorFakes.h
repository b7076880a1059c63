/*
 * Stands in for the surroundings of the schematic editor so that its state machine can run without
 * a window. The fake view keeps what the editor last told it in plain fields and counters; the
 * fake host logs requests such as renames as strings and answers from its fields. The fixture ties
 * both to one editor, document and clipboard. Tests change the document directly or send the
 * editor mouse events and commands, then read the fields, the logs or the document.
 */
#pragma once
// A recording view and a scripted host for the schematic editor's state
// machine, and a fixture holding a small document to edit.

#include "editors/SchematicEditor.h"
#include "editors/SchematicEditorHost.h"
#include "editors/SchematicEditorView.h"
#include "platform/Clipboard.h"
#include "platform/MemoryClipboard.h"
#include "platform/RecordingCanvas.h"
#include "schematic/SchematicFixtures.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace editfix {

class FakeView : public SchematicEditorView {
public:
    void takeFocus() override { ++focusCount; }
    void invalidate() override { ++invalidations; }
    void setCursor(EditorCursor c) override { cursor = c; }
    int getScrollX() override { return scrollX; }
    int getScrollY() override { return scrollY; }
    // Clamps to the canvas given by the last setCanvasSize, so the editor must pass a new size
    // before it scrolls: with a canvas 903 wide and a client 800 wide, x stops at 103. The inner
    // max keeps the upper bound from falling below 0, which std::clamp does not allow, when the
    // canvas is the smaller one.
    void setScroll(int x, int y) override {
        scrollX = std::clamp(x, 0, std::max(canvasWidth - clientWidth, 0));
        scrollY = std::clamp(y, 0, std::max(canvasHeight - clientHeight, 0));
    }
    int getClientWidth() override { return clientWidth; }
    int getClientHeight() override { return clientHeight; }
    void setCanvasSize(int w, int h) override {
        canvasWidth = w;
        canvasHeight = h;
    }
    // The text comes from the editor's own formatter and replaces whatever a test has put into
    // zoomText as typed input. The index is -1 for a factor that is not in the table.
    void showZoom(float zoom, int index) override {
        zoomText = SchematicEditor::zoomText(zoom);
        zoomIndex = index;
    }
    // Nothing in this class sets editorVisible back to false, so a test that needs the box closed
    // has to clear the field itself.
    void showTextEditor(int x, int y, const std::string& text) override {
        editorVisible = true;
        editorX = x;
        editorY = y;
        editorText = text;
    }
    bool isTextEditorVisible() override { return editorVisible; }
    void refreshProperties(SchematicElement* element) override {
        ++propertiesRefreshes;
        propertiesElement = element;
    }
    void showProperties() override { ++propertiesShown; }
    void schematicReloaded() override { ++reloadsShown; }

    int reloadsShown = 0;
    int focusCount = 0;
    int invalidations = 0;
    EditorCursor cursor = EditorCursor::Default;
    int scrollX = 0;
    int scrollY = 0;
    int clientWidth = 800;
    int clientHeight = 600;
    int canvasWidth = 0;
    int canvasHeight = 0;
    std::string zoomText = "100%";
    int zoomIndex = 3;
    bool editorVisible = false;
    int editorX = 0;
    int editorY = 0;
    std::string editorText;
    int propertiesRefreshes = 0;
    // Not owned, and left pointing at the old element if the document deletes it; compare it, but
    // do not follow it after such an edit.
    SchematicElement* propertiesElement = nullptr;
    int propertiesShown = 0;
};

class FakeHost : public SchematicEditorHost {
public:
    Options& getOptions() override { return options; }
    void openBlockSource(const std::string& block, const std::string& context,
                         const std::string& parent) override {
        calls.push_back("openBlockSource " + block + " " + context + " " + parent);
    }
    void openFile(const std::string& name) override { calls.push_back("openFile " + name); }
    RenameReach renamePort(const std::string&, const std::string& block, const std::string& oldName,
                           const std::string& newName) override {
        calls.push_back("renamePort " + block + " " + oldName + " " + newName);
        // renameAnswer is looked at first, so sheetOnly has an effect only while it is true; the
        // defaults give Project.
        return !renameAnswer ? RenameReach::Refused : sheetOnly ? RenameReach::Sheet : RenameReach::Project;
    }
    void editBlockSymbol(Schematic&) override { calls.push_back("editBlockSymbol"); }
    std::shared_ptr<Block> getSelectedLibraryBlock() override { return selectedBlock; }
    void showError(const std::string& text) override { errors.push_back(text); }
    void showSimulationValues(Schematic&, const std::string& context) override {
        calls.push_back("showSimulationValues " + context);
    }

    Options options = docfix::quietOptions();
    std::vector<std::string> calls;
    std::vector<std::string> errors;
    bool renameAnswer = true;
    /// The port is the sheet's own: the editor renames it alone.
    bool sheetOnly = false;
    std::shared_ptr<Block> selectedBlock;
};

/// An editor on an empty 903 x 602 sheet with grid 16, snap on.
struct EditorFixture {
    // The order of the members matters: view and host must exist before the editor built from
    // them, and as members are destroyed in reverse, the editor goes before everything it was
    // given.
    docfix::Document doc;
    FakeView view;
    FakeHost host;
    Clipboard clipboard{std::make_unique<MemoryClipboardStore>()};
    SchematicEditor editor{view, host};

    EditorFixture() { editor.setup(*doc, clipboard); }

    // Adds to the document directly, not through the editor, yet still leaves a step for Undo. The
    // result is looked up by name, so give each instance its own name.
    BlockInstance* place(const std::string& block, const std::string& name, int32_t x, int32_t y) {
        doc->addBlock(std::make_unique<BlockInstance>(name, doc.library->findBlock(block), x, y));
        return doc->findBlockInstance(name);
    }
    Connection* wire(PortInstance* from, PortInstance* to) {
        doc->addConnection(std::make_unique<Connection>(from->getInstanceName() + "_w", from, to));
        return doc->getConnections().back().get();
    }
    /// Draws once, so that labels have their boxes for hit tests.
    void layOut() {
        RecordingCanvas canvas;
        editor.paint(canvas, {0, 0, 903, 602}, 0xFFFFFF);
    }
    void drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool ctrl = false) {
        editor.mouseDown(x1, y1, ctrl);
        // One stop halfway and one at the end, so the editor sees a drag in progress before the
        // release: from 0,0 to 100,50 it passes 50,25.
        editor.mouseMove((x1 + x2) / 2, (y1 + y2) / 2, ctrl);
        editor.mouseMove(x2, y2, ctrl);
        editor.mouseUp(x2, y2, ctrl);
    }
    /// Lays the labels out and clicks the name label of the instance, which
    /// opens the in-place editor on it.
    const EditableText& clickNameOf(const std::string& instance) {
        layOut();
        const EditableText& label = doc->findBlockInstance(instance)->getNameLabel();
        // One unit inside the corner, since a point on the edge may miss. Label positions are
        // sheet units and mouse positions are pixels; the two agree at 100% zoom without
        // scrolling.
        click(label.getLeft() + 1, label.getTop() + 1);
        return label;
    }
    void click(int32_t x, int32_t y, bool ctrl = false) {
        editor.mouseDown(x, y, ctrl);
        editor.mouseUp(x, y, ctrl);
    }
    std::string text() const { return docfix::written(*doc, SchematicPart::Snapshot); }
};

/// A block of the user's own, "Filter", whose source a double click opens.
inline std::shared_ptr<Block> userBlock() {
    return std::make_shared<Block>(
        *parseXmlElement(R"(<block name="Filter" folder="User\" width="32" height="32">
        <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/></block>)"),
        BlockKind::User);
}

inline int32_t conX(const PortInstance* port) {
    return port->getConnectionX();
}
inline int32_t conY(const PortInstance* port) {
    return port->getConnectionY();
}

} // namespace editfix
