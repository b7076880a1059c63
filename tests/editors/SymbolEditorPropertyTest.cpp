// Random sequences of the symbol editor's actions (every tool, the keys, the
// clipboard, colours, line styles and fonts, ports, handles, the block's
// resize and the drawing order), checked as the user meets them: after each
// step that changes the block, Undo gives back the exact text before it and
// Redo the exact text after it, and that text reads back as itself. Now and
// then a run of steps is undone and redone as a whole, walking back through
// the texts the steps made.
//
// A short seeded run is part of the test command. A long one:
//     QUENTA_PROPERTY_RUNS=20000 editors_tests --gtest_filter='SymbolEditorProperty*'
// and one failing sequence again: QUENTA_PROPERTY_SEED=<the seed it printed>.

#include "SymbolEditorFixture.h"

#include "editors/SymbolPropertiesState.h"

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

/// A block with one graphic of each kind a file holds and three ports.
constexpr const char* startBlock = R"(<block name="P" width="64" height="48">
    <graphic class="rect" x1="0" y1="0" x2="64" y2="48"/>
    <graphic class="line" x1="10" y1="20" x2="30" y2="20" style="solid"/>
    <graphic class="circle" x="40" y="24" r="6"/>
    <graphic class="ellipse" x1="44" y1="4" x2="60" y2="14"/>
    <graphic class="polygon">
        <point x="4" y="36"/>
        <point x="14" y="36"/>
        <point x="9" y="44"/>
    </graphic>
    <graphic class="text" x="20" y="30" height="10" s="Sum" showalways="true" font="Tahoma" dir="right"/>
    <port name="a" type="int" x="0" y="16" kind="input" dir="left"/>
    <port name="b" type="int" x="0" y="32" kind="input" dir="left"/>
    <port name="o" type="int" x="64" y="16" kind="output" dir="right"/>
</block>)";

// An unset or empty variable gives the fallback. Text that does not start with a number reads as
// 0, which the test at the end takes as "no seed chosen" for the seed and as no sequences at all
// for the runs.
unsigned environmentNumber(const char* name, unsigned otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? unsigned(std::strtoul(text, nullptr, 10)) : otherwise;
}

// run() seeds the generator, then lets act() do one random action at a time. checkStep() tests an
// action that changed the block's text, and checkWalk() now and then tests the whole history.
// Random choices must all come from m_random, and in a fixed order, or a printed seed no longer
// repeats its sequence.
class SymbolEditorProperty : public SymbolEditorTest {
public:
    /// Runs one sequence; false after the first failed check.
    bool run(unsigned seed, int steps) {
        m_random.seed(seed);
        m_log.clear();
        m_timeline.clear();
        open(startBlock);
        view.pictureAnswer = std::string(QUENTA_SOURCE_DIR) + "/tests/fuzz/seeds/metafile/placeable.wmf";
        // The opened block is the first entry, so m_timeline is never empty and its last entry is
        // the block's present text.
        m_timeline.push_back(text());
        for (int step = 0; step < steps; ++step) {
            const std::string before = text();
            act();
            const std::string after = text();
            // Actions that leave the text alone, such as a zoom or a selection, are neither
            // checked nor put on the timeline. Neighbouring timeline entries therefore always
            // differ, which checkWalk() relies on. A successful checkStep() has redone the step,
            // so the block again stands at the text pushed here.
            if (after != before) {
                if (!checkStep(before, after)) {
                    return false;
                }
                m_timeline.push_back(after);
            }
            if (pick(25) == 0 && !checkWalk()) {
                return false;
            }
        }
        return true;
    }

    /// The actions of the failed sequence, for the failure message.
    std::string log() const {
        std::string all;
        for (const std::string& line : m_log) {
            all += "  " + line + "\n";
        }
        return all;
    }

private:
    // Undo and redo are judged by this text alone; what the XML does not hold, such as the
    // selection or the zoom, is not compared.
    std::string text() const {
        std::ostringstream out;
        block->writeXml(out, "");
        return out.str();
    }

    // Gives 0 to count - 1, so count must be above zero; callers check for empty lists first. The
    // plain remainder is used because the sequence of std::mt19937 is fixed by the standard while
    // the results of the standard distributions are not.
    int pick(int count) { return int(m_random() % unsigned(count)); }
    // Both ends are included: between(-1, 1) is -1 + pick(3), that is -1, 0 or 1.
    int32_t between(int32_t low, int32_t high) { return low + pick(high - low + 1); }

    /// Canvas pixels of a symbol point at the editor's zoom, which may be any
    /// factor after a zoom box: the pixel the editor reads back as the point.
    Point pixel(Point at) const {
        const DrawParams& p = editor->getDrawParams();
        const double z = editor->getZoom();
        // Rounds away from zero because the editor truncates toward zero when it reads a pixel. At
        // zoom 1.5 unit 3 lies at 4.5; pixel 5 reads back as 3.33, so 3, while pixel 4 would give
        // 2.67, so 2. Negative units need the floor for the same reason.
        auto one = [z](int32_t units, float offset) {
            const double scaled = double(units) * z;
            return int32_t(offset) + int32_t(units >= 0 ? std::ceil(scaled) : std::floor(scaled));
        };
        return {one(at.x, p.offsetX), one(at.y, p.offsetY)};
    }

    /// Mostly a place where something is: a graphic's corner or middle, a port.
    Point somewhere() {
        const auto& graphics = block->getGraphics();
        const auto& ports = block->getPorts();
        // Choices 2 and 3, and choices 0 and 1 when the block has no graphic or port, end at the
        // last return: any point up to 12 units outside the block.
        switch (pick(4)) {
        case 0:
            if (!graphics.empty()) {
                const Rect b = graphics[std::size_t(pick(int(graphics.size())))]->getBounds();
                const int32_t xs[] = {b.left, (b.left + b.right) / 2, b.right};
                const int32_t ys[] = {b.top, (b.top + b.bottom) / 2, b.bottom};
                return {xs[pick(3)] + between(-1, 1), ys[pick(3)] + between(-1, 1)};
            }
            break;
        case 1:
            if (!ports.empty()) {
                const Port& port = *ports[std::size_t(pick(int(ports.size())))];
                return {port.getX() + between(-2, 2), port.getY() + between(-2, 2)};
            }
            break;
        default:
            break;
        }
        return {between(-12, block->getWidth() + 12), between(-12, block->getHeight() + 12)};
    }

    unsigned modifiers() {
        // Three of the seven entries are 0, so a plain pointer action is the likeliest.
        static constexpr unsigned choices[] = {0, 0, 0, ModCtrl, ModShift, ModAlt, ModShift | ModAlt};
        return choices[pick(int(std::size(choices)))];
    }

    void drag(Point from, Point to, unsigned mods) {
        const Point a = pixel(from), b = pixel(to);
        editor->mouseDown(a.x, a.y, mods);
        // Zero to two moves near the halfway point, so that the result is also tested when it
        // builds up over several moves. The count is drawn once, in the loop's initialiser.
        for (int i = pick(3); i > 0; --i) {
            const Point half = pixel({(from.x + to.x) / 2 + between(-3, 3), (from.y + to.y) / 2});
            editor->mouseMove(half.x, half.y, mods);
        }
        editor->mouseMove(b.x, b.y, mods);
        editor->mouseUp(b.x, b.y, mods);
    }

    /// Presses a handle of the selection (found as the pointer finds it) and drags it.
    void dragHandle() {
        const Rect b = editor->selection().getBounds();
        const DrawParams& p = editor->getDrawParams();
        const int32_t l = p.mapX(b.left), t = p.mapY(b.top);
        // These are pixels, not units. The right and bottom handles lie one pixel past the mapped
        // edge: at zoom 1 with a margin of 20, a box (10, 10, 30, 20) gives 30 and 51 across, 30
        // and 41 down. The nine points to pick from include the middle of the box.
        const int32_t r = p.mapX(b.right) + 1, bt = p.mapY(b.bottom) + 1;
        const int32_t xs[] = {l, l + (r - l) / 2, r}, ys[] = {t, t + (bt - t) / 2, bt};
        const Point handle{xs[pick(3)], ys[pick(3)]};
        const Point to{handle.x + between(-30, 30), handle.y + between(-30, 30)};
        const unsigned mods = modifiers();
        editor->mouseMove(handle.x, handle.y, 0);
        editor->mouseDown(handle.x, handle.y, mods);
        editor->mouseMove(to.x, to.y, mods);
        editor->mouseUp(to.x, to.y, mods);
    }

    /// The middle of a graphic, where a click finds it unless one lies over it.
    Point middleOf(const Graphic& graphic) const {
        const Rect b = graphic.getBounds();
        return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    }

    /// Selects as a user does before a command: a few graphics with Ctrl
    /// held, all of them, or a few ports.
    void selectSome() {
        editor->selectTool(SymbolTool::SelectTool);
        const auto& graphics = block->getGraphics();
        const auto& ports = block->getPorts();
        const int how = pick(4);
        if (how == 0) {
            note("select all");
            editor->executeCommand(CA_SELECTALL);
            return;
        }
        // One in four tries for ports and falls back to graphics when there are none.
        const bool onPorts = how == 1 && !ports.empty();
        if (!onPorts && graphics.empty()) {
            return;
        }
        // The first click is plain and replaces the old selection; the others hold Ctrl. The same
        // item can come up twice, and then the second click takes a graphic out again.
        for (int i = 0, count = 1 + pick(3); i < count; ++i) {
            Point p;
            if (onPorts) {
                const Port& port = *ports[std::size_t(pick(int(ports.size())))];
                p = {port.getX(), port.getY()};
            } else {
                p = middleOf(*graphics[std::size_t(pick(int(graphics.size())))]);
            }
            const unsigned mods = i == 0 ? 0u : unsigned(ModCtrl);
            note("select at " + at(p) + (mods != 0 ? " with Ctrl" : ""));
            const Point px = pixel(p);
            editor->mouseDown(px.x, px.y, mods);
            editor->mouseUp(px.x, px.y, mods);
        }
    }

    std::string typedText() {
        // Chosen to strain the XML round trip and the text editor: nothing, blanks only, a double
        // space, characters XML must escape and bytes outside ASCII.
        static const char* const texts[] = {"",  "x", "Sum", " ", "a  b", "A label far wider than the block",
                                            "<&\"'>", "\xC3\xA9t\xC3\xA9"};
        return texts[pick(int(std::size(texts)))];
    }

    Color colour() { return Color(m_random() & 0xFFFFFF); }

    void note(std::string line) { m_log.push_back(std::move(line)); }

    static std::string at(Point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

    void act() {
        // Actions with several labels come up more often: a drag has 3 chances in 24. The numbers
        // 21 to 23 have no label and reach the default, the drag of the selection. Each action is
        // noted before it is done, so the log ends with the one that failed.
        switch (pick(24)) {
        case 0:
        case 1: {
            // Tools are picked by number, 0 to 8, and logged that way. A tool with a higher number
            // is not reached until this bound grows.
            const auto tool = SymbolTool(pick(9));
            note("tool " + std::to_string(int(tool)));
            editor->selectTool(tool);
            break;
        }
        case 2:
            selectSome();
            break;
        case 3:
        case 4: {
            const Point p = somewhere();
            const unsigned mods = modifiers();
            note("click " + at(p) + " mods " + std::to_string(mods));
            const Point px = pixel(p);
            editor->mouseDown(px.x, px.y, mods);
            editor->mouseUp(px.x, px.y, mods);
            break;
        }
        case 5:
        case 6:
        case 7: {
            const Point from = somewhere(), to = somewhere();
            const unsigned mods = modifiers();
            note("drag " + at(from) + " to " + at(to) + " mods " + std::to_string(mods));
            drag(from, to, mods);
            break;
        }
        case 8:
            if (!editor->selection().empty()) {
                note("drag a handle");
                dragHandle();
            }
            break;
        case 9: {
            static constexpr int keys[] = {KeyLeft, KeyRight, KeyUp, KeyDown, KeyDelete};
            const int key = keys[pick(5)];
            note("key " + std::to_string(key));
            editor->keyDown(key);
            break;
        }
        case 10: {
            static constexpr int commands[] = {CA_COPY, CA_CUT, CA_PASTE, CA_SELECTALL, CA_DELETE};
            const int id = commands[pick(5)];
            note(commandActionName(id));
            // The command is noted even when it is disabled and skipped, so a line in the log does
            // not prove that it ran.
            if (editor->isCommandEnabled(id)) {
                editor->executeCommand(id);
            }
            break;
        }
        case 11: {
            const bool left = pick(2) == 0;
            const Color fore = colour(), back = colour();
            note(std::string("colour grid ") + (left ? "left" : "right"));
            editor->colorGridClicked(left, fore, back);
            break;
        }
        case 12:
            // One time in four the view has no colour to answer with, and the click must cope with
            // that.
            view.colorAnswer = pick(4) == 0 ? std::nullopt : std::optional<Color>(colour());
            note("colour dialog");
            if (pick(2) == 0) {
                editor->foregroundClicked();
            } else {
                editor->backgroundClicked();
            }
            break;
        case 13:
            switch (pick(3)) {
            case 0: {
                const auto style = LineStyle(pick(3));
                note("line style " + std::to_string(int(style)));
                editor->setLineStyle(style);
                break;
            }
            case 1:
                note("arrow start");
                editor->toggleArrowStart();
                break;
            default:
                note("arrow end");
                editor->toggleArrowEnd();
                break;
            }
            break;
        case 14: {
            static const char* const fonts[] = {"Tahoma", "Courier New", "Microsoft Sans Serif"};
            view.fontAnswer = pick(4) == 0 ? std::nullopt
                                           : std::optional<std::pair<std::string, int32_t>>(
                                                 {fonts[pick(3)], between(6, 24)});
            note("font");
            if (editor->isCommandEnabled(CA_FONT)) {
                editor->executeCommand(CA_FONT);
            }
            break;
        }
        case 15:
        case 16:
            // The in-place text editor, when a text tool click opened it.
            if (view.editorShown) {
                switch (pick(5)) {
                case 0:
                    note("text editor escape");
                    editor->textEditorEscape();
                    break;
                case 1:
                    note("text editor exit");
                    editor->textEditorExit();
                    // Only this branch clears the flag itself. While it stays set, these two cases
                    // go on feeding the text editor instead of clicking with the text tool.
                    view.editorShown = false;
                    break;
                default: {
                    const std::string typed = typedText();
                    note("text editor enter \"" + typed + "\"");
                    editor->textEditorEnter(typed);
                    break;
                }
                }
            } else {
                // On a text (to edit it) or anywhere (to type a new one).
                Point p = somewhere();
                // Each text has an even chance to replace the point found so far, so later texts
                // win more often: with two texts, the second is taken half the time, the first a
                // quarter, and the random point a quarter.
                for (const auto& graphic : block->getGraphics()) {
                    if (dynamic_cast<const GText*>(graphic.get()) != nullptr && pick(2) == 0) {
                        p = middleOf(*graphic);
                    }
                }
                note("text tool click " + at(p));
                editor->selectTool(SymbolTool::TextTool);
                const Point px = pixel(p);
                editor->mouseDown(px.x, px.y, 0);
                editor->mouseUp(px.x, px.y, 0);
            }
            break;
        case 17: {
            static constexpr int commands[] = {CA_BRINGTOFRONY, CA_BRINGFORWARD, CA_SENDBACKWARD,
                                               CA_SENDTOBACK};
            const int id = commands[pick(4)];
            note(commandActionName(id));
            if (editor->isCommandEnabled(id)) {
                editor->executeCommand(id);
            }
            break;
        }
        case 18: {
            // The properties window's size, in its steps of 16 units.
            if (pick(3) != 0) {
                break;
            }
            SymbolPropertiesState state;
            state.setup(block.get(), nullptr, editor.get());
            state.values.widthSteps = pick(6);
            state.values.heightSteps = pick(6);
            note("block size " + std::to_string(state.values.widthSteps) + " x " +
                 std::to_string(state.values.heightSteps));
            state.sizeEdited();
            state.apply();
            break;
        }
        case 19:
            // One step in 480 on average, about 17 imports in the default 200 sequences of 40
            // steps.
            if (pick(20) == 0) {
                note("import picture");
                editor->importPicture();
            }
            break;
        case 20:
            // These settings matter through later steps: they change which unit a pixel means and
            // where a drag comes to rest.
            switch (pick(3)) {
            case 0: {
                const float level = SymbolEditor::symbolZoomLevels[pick(7)];
                note("zoom " + std::to_string(level));
                editor->setZoom(level, -1, -1);
                break;
            }
            case 1: {
                const int32_t size = SymbolPropertiesState::gridSizes[std::size_t(pick(5))];
                note("grid " + std::to_string(size));
                editor->setGridSize(size);
                break;
            }
            default: {
                const bool snap = pick(2) == 0;
                note(std::string("snap ") + (snap ? "on" : "off"));
                editor->setSnapToGrid(snap);
                break;
            }
            }
            break;
        default: {
            // The selection's own drag: from inside its box, or from a selected port.
            Point from = somewhere();
            // Selected ports come before selected graphics. With nothing selected, the random
            // point stays and the drag starts wherever it falls.
            if (!editor->selectedPorts().empty()) {
                const Port& port = *editor->selectedPorts().front();
                from = {port.getX(), port.getY()};
            } else if (!editor->selection().empty()) {
                const Rect b = editor->selection().getBounds();
                from = {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
            }
            const Point to{from.x + between(-20, 20), from.y + between(-20, 20)};
            note("drag selection " + at(from) + " to " + at(to));
            editor->selectTool(SymbolTool::SelectTool);
            drag(from, to, 0);
            break;
        }
        }
    }

    // Expects the block to stand at `after` and leaves it there on success, as the undo is
    // followed by a redo. The plain comparisons decide the result and EXPECT_EQ only prints the
    // difference: the ASSERT macros return nothing, so they cannot be used in a function that
    // returns bool.
    bool checkStep(const std::string& before, const std::string& after) {
        if (!editor->isCommandEnabled(CA_UNDO)) {
            ADD_FAILURE() << "a change made no undo step";
            return false;
        }
        editor->executeCommand(CA_UNDO);
        if (text() != before) {
            EXPECT_EQ(text(), before) << "undo";
            return false;
        }
        editor->executeCommand(CA_REDO);
        if (text() != after) {
            EXPECT_EQ(text(), after) << "redo";
            return false;
        }
        // Undo and redo can agree on a text the reader does not take back unchanged, so the text
        // is also read into a fresh block and written again.
        const std::shared_ptr<Block> reread = readSymbolBlock(after);
        std::ostringstream out;
        reread->writeXml(out, "");
        if (out.str() != after) {
            EXPECT_EQ(out.str(), after) << "read back";
            return false;
        }
        return true;
    }

    /// Undoes a run of steps and redoes it: the undos walk back through the
    /// texts the steps made (a step that changed nothing gives the same text
    /// again), and the redos forward to where they started.
    bool checkWalk() {
        note("walk");
        const int count = 1 + pick(int(SfActionHandler::maxEntries));
        // seen[0] is the present text and seen[i] the text after i undos. The loop below stops
        // early when the history runs out, so `undone` is always seen.size() - 1.
        std::vector<std::string> seen{text()};
        int undone = 0;
        for (; undone < count && editor->isCommandEnabled(CA_UNDO); ++undone) {
            editor->executeCommand(CA_UNDO);
            seen.push_back(text());
        }
        // Index of the timeline text the block stands at during the walk; it starts at the newest
        // one.
        std::size_t back = m_timeline.size() - 1;
        for (std::size_t i = 1; i < seen.size(); ++i) {
            // Skips history entries that changed nothing. With the timeline A, B, C and the seen
            // texts C, C, B, A, the second C is skipped, B must equal entry 1 and A entry 0. A
            // further change with `back` at 0 would lead to a text from before the block was
            // opened, so it fails.
            if (seen[i] == seen[i - 1]) {
                continue;
            }
            if (back == 0 || seen[i] != m_timeline[back - 1]) {
                EXPECT_EQ(seen[i], back == 0 ? std::string("(nothing before)") : m_timeline[back - 1])
                    << "undo " << i << " of a walk";
                return false;
            }
            --back;
        }
        // The redo numbered from the end of the undos must give the text seen one undo earlier.
        // The last one lands on seen[0], so the sequence can go on and the timeline still fits.
        for (int i = undone; i > 0; --i) {
            editor->executeCommand(CA_REDO);
            if (text() != seen[std::size_t(i - 1)]) {
                EXPECT_EQ(text(), seen[std::size_t(i - 1)]) << "redo " << undone - i + 1 << " of a walk";
                return false;
            }
        }
        return true;
    }

    // Seeded anew by run(), so a sequence does not depend on those before it.
    std::mt19937 m_random;
    std::vector<std::string> m_log;
    /// The texts the changing steps made, oldest first.
    std::vector<std::string> m_timeline;
};

TEST_F(SymbolEditorProperty, EveryStepUndoesAndRedoesToTheExactText) {
    // 0 means that no seed was chosen, which is why the seeds below count from 1. A chosen seed
    // runs alone, whatever the number of runs says.
    const unsigned only = environmentNumber("QUENTA_PROPERTY_SEED", 0);
    const unsigned runs = only != 0 ? 1 : environmentNumber("QUENTA_PROPERTY_RUNS", 200);
    for (unsigned i = 0; i < runs; ++i) {
        const unsigned seed = only != 0 ? only : i + 1;
        // The steps repeat only while act() draws the same numbers in the same order; after a
        // change to its choices an old seed stands for another sequence.
        if (!run(seed, 40)) {
            ADD_FAILURE() << "QUENTA_PROPERTY_SEED=" << seed << " repeats it; its steps:\n" << log();
            return;
        }
    }
}

} // namespace
