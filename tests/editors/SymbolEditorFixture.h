/*
 * Gives tests a working symbol editor with no real window. `open` parses a block from XML, builds
 * an editor over the fakes and settles zoom and scroll; the mouse helpers then pass events
 * straight to that editor. Results are read from the public fields of the fakes or as text through
 * `symbolXml`. `open` has to run before a mouse helper, since `editor` and `block` are null until
 * then. The parsing and text functions are free functions, so tests without an editor can use them
 * too.
 */
#pragma once
// A symbol editor over a small block, driven through a fake view that
// records what the core asks of the screen and answers the dialogs from
// scripted values. Mouse helpers take symbol points at zoom 1 (20 pixels of
// margin), so tests read in symbol units.

#include "editors/SymbolEditor.h"
#include "editors/SymbolEditorHost.h"
#include "foundation/CommandAction.h"
#include "foundation/Source.h"
#include "foundation/Xml.h"
#include "library/Block.h"
#include "platform/Clipboard.h"
#include "platform/MemoryClipboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Setters keep only the latest value, so a test sees the final state and not the sequence;
// repaints alone are counted.
class FakeSymbolView : public SymbolEditorView {
public:
    void repaint() override { ++repaints; }
    void setCursor(SymbolCursor c) override { cursor = c; }
    // Focus going to the canvas counts as the text editor closing; its box and text stay readable
    // afterwards.
    void focusCanvas() override { editorShown = false; }
    Size viewportOuterSize() override { return outer; }
    Size viewportClientSize() override { return client; }
    Point scrollPosition() override { return scroll; }
    void setScrollPosition(Point p) override { scroll = p; }
    void setCanvasSize(Size s) override { canvas = s; }
    void setPreviewSize(Size s) override { preview = s; }
    void zoomChanged(const std::string& text, bool in, bool out) override {
        zoomText = text;
        canZoomIn = in;
        canZoomOut = out;
    }
    void showTextEditor(const Rect& box, const std::string& text) override {
        editorShown = true;
        editorBox = box;
        editorText = text;
    }
    std::optional<Color> chooseColor(Color) override { return colorAnswer; }
    // With no scripted answer, `name` and `size` are left untouched and false is returned, as for
    // a cancelled dialog.
    bool chooseFont(std::string& name, int32_t& size) override {
        if (!fontAnswer) {
            return false;
        }
        name = fontAnswer->first;
        size = fontAnswer->second;
        return true;
    }
    std::optional<std::string> choosePictureFile() override { return pictureAnswer; }

    int repaints = 0;
    SymbolCursor cursor = SymbolCursor::Default;
    Size outer{200, 200}, client{196, 196}, canvas, preview;
    Point scroll;
    std::string zoomText;
    bool canZoomIn = false, canZoomOut = false;
    bool editorShown = false;
    Rect editorBox;
    std::string editorText;
    // An empty answer plays a cancelled dialog. A set answer is not used up: it is given again
    // until the test changes it.
    std::optional<Color> colorAnswer;
    std::optional<std::pair<std::string, int32_t>> fontAnswer;
    std::optional<std::string> pictureAnswer;
};

class FakePropertiesWindow : public SymbolPropertiesWindow {
public:
    void setup(Block* b, Port* p, SymbolEditor* e) override {
        block = b;
        port = p;
        editor = e;
        ++setups;
    }
    void requestRefresh() override { ++refreshes; }
    void showWindow() override { shown = true; }
    void editorClosed(SymbolEditor* e) override {
        // Only the editor now shown is let go: after a `setup` for editor B, a late close from
        // editor A leaves B in place.
        if (editor == e) {
            editor = nullptr;
        }
    }
    Block* block = nullptr;
    Port* port = nullptr;
    SymbolEditor* editor = nullptr;
    int setups = 0, refreshes = 0;
    bool shown = false;
};

class FixtureSource : public Source {
public:
    FixtureSource() : Source("/tmp/Fixture.tvs") {}
    bool isCompilable() const override { return true; }
    void clearSelection() override {}
    void selectLocation(const std::string&) override {}
    void blockRenamed(const std::string&, const std::string&) override {}
    void portRenamed(const std::string&, const std::string&, const std::string&) override {}
};

// The text must parse to a root that is an element, as the result is dereferenced unchecked. The
// parsed tree is freed on return, while the block lives on.
inline std::shared_ptr<Block> readSymbolBlock(const std::string& xml) {
    XmlParser parser(xml);
    const std::unique_ptr<XmlNode> root = parser.parse();
    return std::make_shared<Block>(*root->asElement(), BlockKind::User);
}

/// The block's graphics and ports as written: the element without its
/// opening and display lines and its end tag, unindented by one level.
inline std::string symbolXml(const Block& block) {
    std::ostringstream out;
    block.writeXml(out, "");
    std::istringstream in(out.str());
    std::string line, result;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n >= 5 && line != "</block>") {
            result += line.substr(3) + "\n";
        }
    }
    return result;
}

// Tests pick graphics and ports by index, so the order in `defaultBlock` matters: graphic 0 is the
// frame, graphic 1 the line in front of it, port 0 is a. The frame fills the block and so has no
// room to move.
class SymbolEditorTest : public ::testing::Test {
public:
    /// A 64 x 48 block with a frame rectangle, a line, input a at (0, 16) and output o at (64, 16).
    static constexpr const char* defaultBlock = R"(<block name="B" width="64" height="48">
        <graphic class="rect" x1="0" y1="0" x2="64" y2="48"/>
        <graphic class="line" x1="10" y1="20" x2="30" y2="20"/>
        <port name="a" type="int" x="0" y="16" kind="input" dir="left"/>
        <port name="o" type="int" x="64" y="16" kind="output" dir="right"/>
    </block>)";

    void open(const std::string& xml = defaultBlock) {
        block = readSymbolBlock(xml);
        editor = std::make_unique<SymbolEditor>(view, &properties);
        editor->setup(block, source, &clipboard);
        // The fixtures work at zoom 1 with the view unscrolled.
        editor->setZoom(1.0f, -1, -1);
        // Comes last because `setScrollPosition` writes to this same field, so an offset left by
        // the calls above is dropped.
        view.scroll = {};
    }

    // The margin is the same on both axes: symbol point (0, 16) becomes pixel (20, 36). This holds
    // only at zoom 1 and unscrolled.
    static int32_t px(int32_t units) { return units + 20; }
    void press(int32_t x, int32_t y, unsigned mods = 0) { editor->mouseDown(px(x), px(y), mods); }
    void move(int32_t x, int32_t y, unsigned mods = 0) { editor->mouseMove(px(x), px(y), mods); }
    void release(int32_t x, int32_t y, unsigned mods = 0) { editor->mouseUp(px(x), px(y), mods); }
    void click(int32_t x, int32_t y, unsigned mods = 0) {
        press(x, y, mods);
        release(x, y, mods);
    }
    // The whole distance arrives in a single move event, with the same modifiers from press to
    // release.
    void drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2, unsigned mods = 0) {
        press(x1, y1, mods);
        move(x2, y2, mods);
        release(x2, y2, mods);
    }
    std::string xml() const { return symbolXml(*block); }

    FakeSymbolView view;
    FakePropertiesWindow properties;
    std::shared_ptr<FixtureSource> source = std::make_shared<FixtureSource>();
    Clipboard clipboard{std::make_unique<MemoryClipboardStore>()};
    std::shared_ptr<Block> block;
    // Declared last so that it is destroyed first, while the view and properties window it was
    // given still exist.
    std::unique_ptr<SymbolEditor> editor;
};
