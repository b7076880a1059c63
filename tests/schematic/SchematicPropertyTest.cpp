// Seeded random sequences of every edit a user can make on a schematic, in
// all four combinations of Align Ports and Auto Value Blocks. The sheets are
// opened without their project, which has a block the library lacks: an
// instance of it and its wires are kept, not shown. After each step: Undo
// gives back exactly the text before it, Redo exactly the text after it, the
// text read back as a saved file would be gives the same text, and read back
// with the project's library it is the whole sheet, every instance and wire
// of the text in place under the name it has on the sheet. A compile leaves
// the sheet as it was, and a rename there and back gives the old name back.
// Every edit is one undo step at most: a paste with its offset move, and the
// properties window's OK with all it changes; an edit records a step only
// when the sheet's text changed, and a paste leaves everything it pasted on
// the sheet. Port alignment never moves a block onto another, also onto a
// Value block that the same edit placed. At the end of a run, Undo all the
// way and then Redo all the way give back, step by step, the text each
// step had.
//
// The properties window stays open across the edits, refreshed as the tab
// refreshes it: after each edit it shows what a window opened afresh on the
// same element shows, and an OK changes only what the user changed in it,
// in one step named for that, however stale what it showed before the edit.
//
// A short run (200 sequences of 8 steps) belongs to the test command.
// QUENTA_LONG_PROPERTY=N runs N sequences of 25 steps per combination instead
// (QUENTA_LONG_PROPERTY=1 means 20000);
// QUENTA_PROPERTY_SEED=S starts the seeds at S. A failure names its seed and
// its steps, so that it can be run again alone.

#include "SchematicFixtures.h"

#include "editors/PropertiesHost.h"
#include "editors/SchematicProperties.h"
#include "platform/MemoryClipboard.h"
#include "support/PropertyRuns.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

using docfix::written;

namespace {

constexpr const char* blockNames[] = {"Add", "Gain", "Input", "Output", "IntInput",
                                      "IntOutput", "Value", "Bus", "Sink"};

/// Names typed by the user: free, taken, clashing with a wire, a block or a
/// kept element, not identifiers, blanks.
constexpr const char* typedNames[] = {"x",          "speed",  "speed1", "Gain1", "Add1", "Input1", "Output1",
                                      "a b",        "3x",     "",       " ",     "U1",   "k",      "Gain1_o_",
                                      "Value1_o_1", "Add_o_", "in",     "out",   "k2"};

constexpr const char* typedTexts[] = {"Title", " ", "  ", " x ", "<a & \"b\">", "EDITABLE TEXT NOT SET",
                                      "1.5", "<2>", "'q'", "tab\there"};

std::string sheetFor(bool align, bool autoValue) {
    return std::string(R"(<schematic name="P" width="640" height="480">
   <editor gridsize="16" alignports=")") +
           (align ? "true" : "false") + R"(" autovalue=")" + (autoValue ? "true" : "false") + R"("/>
   <binstance name="in" block="Input" x="32" y="104"/>
   <binstance name="Gain1" block="Gain" x="128" y="96"/>
   <binstance name="Add1" block="Add" x="240" y="104"/>
   <binstance name="out" block="Output" x="384" y="112"/>
   <binstance name="b1" block="Bus" x="400" y="200"/>
   <binstance name="b2" block="Bus" x="400" y="260"/>
   <binstance name="Gain2" block="Gain" x="128" y="200"/>
   <binstance name="b3" block="Bus" x="240" y="260"/>
   <connection name="in" port1="in.o" port2="Gain1.i"/>
   <connection name="Gain1_o_" port1="Gain1.o" port2="Add1.i0"/>
   <connection name="out" port1="Add1.o" port2="out.i"/>
   <connection name="bus" port1="b1.io" port2="b2.io"/>
   <binstance name="U1" block="Mystery" x="300" y="300"/>
   <binstance name="U2" block="Mystery" x="100" y="300"/>
   <connection name="k" port1="U1.o" port2="Add1.i1"/>
   <connection name="Gain1_o_" port1="Gain1.o" port2="U1.i"/>
   <connection name="in" port1="in.o" port2="U2.i"/>
   <frame>
      <editable x="10" y="-20" height="10">Title</editable>
   </frame>
</schematic>)";
}

/// The controller refuses every rename across the project: such a rename
/// ends the history, and nothing could be checked by undoing it.
struct RefusingHost : PropertiesHost {
    RenameReach renameBlock(const std::string&, const std::string&, const std::string&) override {
        return RenameReach::Refused;
    }
    RenameReach renamePort(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return RenameReach::Refused;
    }
};

/// Where each instance lies, by name.
using Places = std::map<std::string, std::pair<int32_t, int32_t>>;

/// One run of random edits over two sheets that share a clipboard, with the
/// properties window open on one of them.
class EditRun {
public:
    EditRun(uint32_t seed, bool align, bool autoValue)
        : m_random(seed), m_first(open(sheetFor(align, autoValue))), m_second(open(sheetFor(!align, autoValue))),
          m_clipboard(std::make_unique<MemoryClipboardStore>()) {
        m_window.setup(&m_host, m_first.get(), nullptr, nullptr);
    }

    /// Runs `steps` edits; false at the first that breaks the rule, with `report` saying how.
    bool run(int steps, std::string& report) {
        m_states[m_first.get()] = {written(*m_first)};
        m_states[m_second.get()] = {written(*m_second)};
        for (int step = 0; step < steps; ++step) {
            const bool second = pick(5) == 0;
            Schematic& doc = second ? *m_second : *m_first;
            const std::string before = written(doc);
            const size_t position = doc.getUndoPosition();
            m_leavesSheet = false;
            m_steps = 1;
            m_wrong.clear();
            const Places places = instancePlaces(doc);
            const std::string what = edit(doc, second);
            m_log += std::to_string(step) + ": " + (second ? "[second] " : "") + what + "\n";
            doc.endGesture();
            if (m_leavesSheet && written(doc) != before) {
                m_wrong = "changed the sheet:\n" + before + "----\n" + written(doc);
            }
            if (m_wrong.empty() && doc.getAlignPorts()) {
                m_wrong = alignedOntoAnother(doc, places);
            }
            if (m_wrong.empty()) {
                m_wrong = refreshWindow(doc);
            }
            if (!m_wrong.empty()) {
                report = m_log + m_wrong;
                return false;
            }
            if (joinsTwoInterfaceBlocks(doc)) {
                // Left out: a net that inout ports join to two interface
                // blocks has two names by the naming rule (the later wire in
                // the list decides, one neighbour at a time), and which one
                // each wire bears depends on the list's order, so the text
                // read back may name it otherwise.
                return checkWholeHistories(report);
            }
            if (!check(doc, before, position, m_steps, report)) {
                report = m_log + report;
                return false;
            }
            noteState(doc, position);
            // The undo and redo of the check made the elements anew, as
            // Undo and Redo in the tab do.
            m_window.schematicReloaded(&doc);
        }
        return checkWholeHistories(report);
    }

    /// Notes the text at the history's position after an edit made at
    /// `position`: the redo steps it dropped go, the texts between the steps
    /// of an edit of several are not known.
    void noteState(const Schematic& doc, size_t position) {
        std::vector<std::string>& states = m_states[&doc];
        if (doc.getUndoPosition() < position) {
            states.clear(); // the history ended
        }
        states.resize(std::min(states.size(), position + 1));
        states.resize(doc.getUndoPosition());
        states.push_back(written(doc));
    }

    /// Undo all the way, then redo all the way, on both sheets: each step
    /// gives back the text noted at it.
    bool checkWholeHistories(std::string& report) {
        for (Schematic* doc : {m_first.get(), m_second.get()}) {
            const std::vector<std::string>& states = m_states[doc];
            const auto matches = [&](const char* way) {
                const size_t at = doc->getUndoPosition();
                if (at < states.size() && !states[at].empty() && written(*doc) != states[at]) {
                    report = m_log + way + " to step " + std::to_string(at) + " differs:\n" + states[at] +
                             "----\n" + written(*doc);
                    return false;
                }
                return true;
            };
            while (doc->canUndo()) {
                doc->undo();
                if (!matches("undo")) {
                    return false;
                }
            }
            while (doc->canRedo()) {
                doc->redo();
                if (!matches("redo")) {
                    return false;
                }
            }
        }
        m_window.schematicReloaded(m_first.get());
        return true;
    }

    static Places instancePlaces(const Schematic& doc) {
        Places places;
        for (const auto& instance : doc.getInstances()) {
            places[instance->getName()] = {instance->getX(), instance->getY()};
        }
        return places;
    }

    /// An unselected interface block that moved in the edit (by alignment)
    /// and now lies on a block that stood still or that the edit placed
    /// unselected (a Value block); "" when none. A block the user dragged
    /// or pasted (selected) may come to lie on anything.
    static std::string alignedOntoAnother(const Schematic& doc, const Places& before) {
        const auto stayed = [&before](const BlockInstance& instance) {
            const auto was = before.find(instance.getName());
            return was != before.end() && was->second == std::make_pair(instance.getX(), instance.getY());
        };
        for (const auto& instance : doc.getInstances()) {
            if ((!instance->isInput() && !instance->isOutput()) || instance->isSelected() ||
                before.count(instance->getName()) == 0 || stayed(*instance)) {
                continue;
            }
            for (const auto& other : doc.getInstances()) {
                const bool stood = stayed(*other) || before.count(other->getName()) == 0;
                const bool across = std::min(instance->getRight(), other->getRight()) >
                                    std::max(instance->getX(), other->getX());
                const bool down = std::min(instance->getBottom(), other->getBottom()) >
                                  std::max(instance->getY(), other->getY());
                if (other != instance && !other->isSelected() && stood && across && down) {
                    return "alignment moved " + instance->getName() + " onto " + other->getName() + ":\n" +
                           written(doc);
                }
            }
        }
        return {};
    }

    /// The tab's refresh after an edit: the window reads the sheet again, or
    /// (as after a command) shows the first selected element. It must then
    /// show what a window opened afresh shows; "" when it does.
    std::string refreshWindow(Schematic& doc) {
        if (pick(2) == 0) {
            m_window.refresh();
        } else {
            m_window.setup(&m_host, &doc, nullptr, doc.getFirstSelected());
        }
        SchematicProperties fresh;
        fresh.setup(&m_host, m_window.shownSource(), nullptr, m_window.shownElement());
        if (m_window.values() != fresh.values() || m_window.isModified()) {
            return "the window shows\n" + shownText(m_window.values()) + "not as a fresh one does:\n" +
                   shownText(fresh.values());
        }
        return {};
    }

    static std::string shownText(const PropertiesValues& v) {
        std::ostringstream out;
        out << v.caption << " '" << v.name << "' display " << v.overrideDisplay << v.showName << v.nameAbove
            << v.nameBelow << v.showBlockName << v.blockNameAbove << v.blockNameBelow << v.showPortNames
            << v.portNamesInside << v.portNamesOutside << " constants";
        for (const auto& [name, value] : v.constants) {
            out << " " << name << "=" << value;
        }
        out << (v.constantsEnabled ? "" : " (off)") << "\ntype '" << v.typeText << "' " << v.typeControlsShown
            << " " << v.typeIndex << " " << int(v.dimensions) << " " << v.vectorSize << " " << v.matrixRows
            << "x" << v.matrixColumns << "\nsheet " << v.width << "x" << v.height << " grid " << v.gridSize
            << " " << v.frameText << " " << v.alignPorts << v.autoValue << " inputs";
        for (const std::string& name : v.inputs) {
            out << " " << name;
        }
        out << " outputs";
        for (const std::string& name : v.outputs) {
            out << " " << name;
        }
        out << "\n";
        return out.str();
    }

    /// Some net reaches two different input or output blocks.
    static bool joinsTwoInterfaceBlocks(const Schematic& doc) {
        const auto& connections = doc.getConnections();
        std::vector<size_t> parent(connections.size());
        for (size_t i = 0; i < parent.size(); ++i) {
            parent[i] = i;
        }
        const auto root = [&parent](size_t i) {
            while (parent[i] != i) {
                i = parent[i] = parent[parent[i]];
            }
            return i;
        };
        std::map<const PortInstance*, size_t> firstAt;
        for (size_t i = 0; i < connections.size(); ++i) {
            for (const PortInstance* port : {connections[i]->getPort1(), connections[i]->getPort2()}) {
                const auto [found, added] = firstAt.emplace(port, i);
                if (!added) {
                    parent[root(i)] = root(found->second);
                }
            }
        }
        std::map<size_t, const BlockInstance*> interfaceOf;
        for (size_t i = 0; i < connections.size(); ++i) {
            for (const PortInstance* port : {connections[i]->getPort1(), connections[i]->getPort2()}) {
                const BlockInstance* owner = port->getInstance();
                if (!owner->isInput() && !owner->isOutput()) {
                    continue;
                }
                const auto [found, added] = interfaceOf.emplace(root(i), owner);
                if (!added && found->second != owner) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    /// One library and one set of options for every run: the blocks never change.
    static Library& library() {
        static const std::unique_ptr<Library> shared = docfix::makeLibrary();
        return *shared;
    }
    static const Options& options() {
        static const Options shared = docfix::quietOptions();
        return shared;
    }
    /// The library of the sheets' project, which knows every block they name.
    static Library& projectLibrary() {
        static const std::unique_ptr<Library> shared = docfix::makeProjectLibrary();
        return *shared;
    }
    static std::unique_ptr<Schematic> open(const std::string& text) {
        return std::make_unique<Schematic>("/p/sheet.tvs", library(), options(), *parseXmlElement(text));
    }

    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(m_random); }
    int32_t between(int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(m_random);
    }
    template <typename T, size_t N> const T& oneOf(const T (&items)[N]) { return items[pick(N)]; }

    /// "instance.port" of some port of some shown instance, or "" when there is none.
    std::string anyPortReference(Schematic& doc) {
        const BlockInstance* instance = anyInstance(doc);
        if (instance == nullptr || instance->getPorts().empty()) {
            return {};
        }
        return instance->getName() + "." + instance->getPorts()[pick(instance->getPorts().size())]->getName();
    }

    BlockInstance* anyInstance(Schematic& doc) {
        const auto& instances = doc.getInstances();
        return instances.empty() ? nullptr : instances[pick(instances.size())].get();
    }
    Connection* anyConnection(Schematic& doc) {
        const auto& connections = doc.getConnections();
        return connections.empty() ? nullptr : connections[pick(connections.size())].get();
    }
    void selectSome(Schematic& doc) {
        doc.clearSelection();
        for (const auto& instance : doc.getInstances()) {
            instance->setSelected(pick(3) == 0);
        }
        for (const auto& connection : doc.getConnections()) {
            connection->setSelected(pick(3) == 0);
        }
    }

    /// One random edit, as the editor makes it; what it was.
    std::string edit(Schematic& doc, bool second) {
        switch (pick(24)) {
        case 0: {
            const char* block = oneOf(blockNames);
            const std::string name = doc.makeUniqueName(block, pick(2) == 0);
            const int32_t x = between(0, 38) * 16;
            const int32_t y = between(0, 28) * 16;
            doc.addBlock(std::make_unique<BlockInstance>(name, doc.getLibrary().findBlock(block), x, y));
            return "add " + std::string(block) + " " + name + " at " + std::to_string(x) + "," + std::to_string(y);
        }
        case 1: {
            BlockInstance* from = anyInstance(doc);
            BlockInstance* to = anyInstance(doc);
            if (from == nullptr || from->getPorts().empty() || to->getPorts().empty()) {
                return "no wire";
            }
            PortInstance* start = from->getPorts()[pick(from->getPorts().size())].get();
            PortInstance* end = to->getPorts()[pick(to->getPorts().size())].get();
            if (!end->canConnect(*start)) {
                return "no wire between " + start->getInstanceName() + "." + start->getName() + " and " +
                       end->getInstanceName() + "." + end->getName();
            }
            const std::string name = doc.makeUniqueName(start->getDefaultConnectionName(), false);
            doc.addConnection(std::make_unique<Connection>(name, start, end));
            return "wire " + name + " " + start->getInstanceName() + "." + start->getName() + " -> " +
                   end->getInstanceName() + "." + end->getName();
        }
        case 2:
            selectSome(doc);
            doc.deleteSelection();
            return "delete";
        case 3: {
            selectSome(doc);
            const int32_t dx = between(-5, 5) * 8;
            const int32_t dy = between(-5, 5) * 8;
            for (int i = 0; i < 3; ++i) {
                doc.moveSelection(dx, dy);
            }
            return "move by " + std::to_string(dx) + "," + std::to_string(dy) + " three times";
        }
        case 4: {
            BlockInstance* instance = anyInstance(doc);
            if (instance == nullptr || !instance->getBlock().getAllowResize()) {
                return "no resize";
            }
            const int32_t right = instance->getX() + between(8, 200);
            const int32_t bottom = instance->getY() + between(8, 200);
            doc.resizeBlock(instance, right, bottom);
            return "resize " + instance->getName() + " to " + std::to_string(right) + "," +
                   std::to_string(bottom);
        }
        case 5: {
            Connection* connection = anyConnection(doc);
            if (connection == nullptr) {
                return "no segment";
            }
            const int segment = between(0, connection->getCount());
            const int32_t x = between(0, 600);
            const int32_t y = between(0, 460);
            doc.moveConnectionSegment(connection, segment, x, y);
            return "slide segment " + std::to_string(segment) + " of " + connection->getName();
        }
        case 6: {
            BlockInstance* instance = anyInstance(doc);
            if (instance == nullptr) {
                return "no rename";
            }
            const std::string name = oneOf(typedNames);
            const std::string old = instance->getName();
            doc.rename(instance, name);
            return "rename block " + old + " to '" + name + "'";
        }
        case 7: {
            Connection* connection = anyConnection(doc);
            if (connection == nullptr) {
                return "no rename";
            }
            const std::string name = oneOf(typedNames);
            const std::string old = connection->getName();
            if (pick(2) == 0) {
                doc.rename(connection, name);
            } else {
                doc.setText(connection, name);
            }
            return "rename wire " + old + " to '" + name + "'";
        }
        case 8: {
            BlockInstance* instance = anyInstance(doc);
            if (instance == nullptr || instance->getConstants().empty()) {
                return "no constant";
            }
            const Constant& constant = *instance->getConstants()[pick(instance->getConstants().size())];
            const std::string value = oneOf(typedTexts);
            doc.setConstant(instance, constant.getLabel(), value);
            return "constant of " + instance->getName() + " to '" + value + "'";
        }
        case 9: {
            const std::string text = oneOf(typedTexts);
            doc.setText(doc.getFrameTexts()[0].get(), text);
            return "frame text '" + text + "'";
        }
        case 10: {
            const int32_t width = between(20, 900);
            const int32_t height = between(20, 700);
            doc.setSize(width, height);
            return "size " + std::to_string(width) + "x" + std::to_string(height);
        }
        case 11: {
            const int32_t grid = between(0, 40);
            doc.setGridSize(grid);
            return "grid " + std::to_string(grid);
        }
        case 12:
            doc.setAlignPorts(!doc.getAlignPorts());
            return "align ports switched";
        case 13:
            doc.setAutoValue(!doc.getAutoValue());
            return "auto value switched";
        case 14:
            selectSome(doc);
            doc.cut(m_clipboard);
            return "cut";
        case 15:
            selectSome(doc);
            doc.copy(m_clipboard);
            return "copy";
        case 16:
            // What a compile does to an open sheet once a block changed.
            doc.reload();
            m_leavesSheet = true;
            return "compile";
        case 17: {
            const bool wire = pick(2) == 0;
            SchematicElement* element = wire ? static_cast<SchematicElement*>(anyConnection(doc))
                                             : static_cast<SchematicElement*>(anyInstance(doc));
            if (element == nullptr) {
                return "nothing to rename";
            }
            const std::string old = element->getName();
            const std::string name = oneOf(typedNames);
            doc.rename(element, name);
            const std::string between = element->getName();
            doc.rename(element, old);
            // Two renames, two steps.
            m_steps = 2;
            if (element->getName() != old) {
                m_wrong = "renamed back as " + element->getName();
            }
            return std::string("rename ") + (wire ? "wire " : "block ") + old + " to '" + name + "' (" +
                   between + ") and back";
        }
        case 18:
        case 19: {
            // Wires named like the kept ones, into any port: those into an
            // input that has a driver are dropped, after joining nets.
            constexpr const char* pastedNames[] = {"k", "Gain1_o_", "in", "U1", "U2", "p"};
            // Shown ends of the sheet's kept wires (Add1.i1 has its driver),
            // and ports no wire of the sheet ends on.
            constexpr const char* keptEnds[] = {"Add1.i1", "Gain1.o"};
            constexpr const char* freeEnds[] = {"Gain2.o", "b3.io"};
            std::ostringstream text;
            std::string what = "paste wires";
            std::vector<std::string> ends;
            text << "<schematic partial=\"true\">\n";
            for (size_t i = 1 + pick(3); i > 0; --i) {
                const std::string name = oneOf(pastedNames);
                // Mostly from a port of an earlier wire to where a kept wire
                // ends, so that the wires join nets for as long as they last.
                const bool joins = !ends.empty() && pick(4) != 0;
                const auto anyEnd = [&] {
                    return pick(2) == 0 ? std::string(oneOf(freeEnds)) : anyPortReference(doc);
                };
                const std::string port1 = joins ? ends[pick(ends.size())] : anyEnd();
                const std::string port2 = joins || pick(2) == 0 ? std::string(oneOf(keptEnds)) : anyEnd();
                ends.push_back(port1);
                ends.push_back(port2);
                text << "<connection name=\"" << name << "\" port1=\"" << port1 << "\" port2=\"" << port2
                     << "\"/>\n";
                what += " " + name + " " + port1 + " -> " + port2 + ";";
            }
            text << "</schematic>\n";
            Clipboard clipboard(std::make_unique<MemoryClipboardStore>());
            clipboard.putText(CLIPBOARD_SCHEMATIC, text.str());
            doc.paste(clipboard);
            return what;
        }
        case 20:
        case 21:
            return propertiesOk(doc);
        default:
            if (!m_clipboard.hasFormat(CLIPBOARD_SCHEMATIC)) {
                return "nothing to paste";
            }
            {
                const size_t position = doc.getUndoPosition();
                doc.paste(m_clipboard);
                // A paste of nothing leaves the selection the user had, wherever it lies.
                if (doc.getUndoPosition() != position) {
                    checkPastedOnSheet(doc);
                }
            }
            return second ? "paste into the second sheet" : "paste";
        }
    }

    /// What an OK may change of the shown instance, and of the sheet.
    struct Facts {
        std::string name;
        std::vector<std::string> constants;
        std::string display;
        std::string portType;
        int32_t width = 0, height = 0, grid = 0;
        bool align = false, autoValue = false;
        std::vector<std::string> order; ///< instance names in list order

        static Facts of(const Schematic& doc, const SchematicElement* shown) {
            Facts facts;
            if (const auto* instance = dynamic_cast<const BlockInstance*>(shown)) {
                for (const auto& constant : instance->getConstants()) {
                    facts.constants.push_back(constant->getValue());
                }
                facts.display = std::to_string(instance->usesBlockDisplay()) +
                                std::to_string(instance->getShowName()) +
                                std::to_string(int(instance->getNamePosition())) +
                                std::to_string(instance->getShowBlockName()) +
                                std::to_string(int(instance->getBlockNamePosition())) +
                                std::to_string(instance->getShowPortNames()) +
                                std::to_string(instance->getPortNamesInside());
                facts.portType = instance->getPortType();
            }
            facts.name = shown != nullptr ? shown->getName() : doc.getName();
            facts.width = doc.getWidth();
            facts.height = doc.getHeight();
            facts.grid = doc.getGridSize();
            facts.align = doc.getAlignPorts();
            facts.autoValue = doc.getAutoValue();
            for (const auto& instance : doc.getInstances()) {
                facts.order.push_back(instance->getName());
            }
            return facts;
        }
    };

    /// The properties window, open since earlier edits, shows an instance, a
    /// wire or the sheet (what it showed, or a new choice); some of its
    /// controls change, then OK.
    std::string propertiesOk(Schematic& doc) {
        if (m_window.shownSource() != &doc || pick(2) == 0) {
            SchematicElement* shown = nullptr;
            if (const size_t which = pick(4); which == 0) {
                shown = anyInstance(doc);
            } else if (which == 1) {
                shown = anyConnection(doc);
            }
            m_window.setup(&m_host, &doc, nullptr, shown);
        }
        SchematicProperties& window = m_window;
        SchematicElement* shown = window.shownElement();
        const PropertiesValues& values = window.values();
        std::string what =
            "OK in the properties of " + (shown != nullptr ? shown->getName() : "the sheet") + ":";
        // What the user changed, as the step may name it.
        std::set<std::string> changed;
        std::set<size_t> constantRows;
        const auto rename = [&] {
            const std::string name = oneOf(typedNames);
            window.setName(name);
            what += " name '" + name + "'";
            changed.insert("Rename");
        };
        switch (values.page) {
        case PropertiesPage::Port:
            if (pick(4) == 0) {
                rename();
            }
            if (values.typeControlsShown && pick(2) == 0) {
                constexpr const char* sizes[] = {"1", "2", "16"};
                const int type = int(pick(SchematicProperties::typeItems().size()));
                const auto dimensions = TypeDimensions(pick(3));
                window.setTypeIndex(type);
                window.setDimensions(dimensions);
                window.setVectorSize(oneOf(sizes));
                window.setMatrixRows(oneOf(sizes));
                window.setMatrixColumns(oneOf(sizes));
                what += " type " + std::to_string(type) + " dimensions " + std::to_string(int(dimensions));
                changed.insert("Port Type");
            }
            break;
        case PropertiesPage::Instance:
            if (pick(3) == 0) {
                rename();
            }
            if (pick(2) == 0) {
                window.setOverrideDisplay(pick(2) == 0);
                window.setShowName(pick(2) == 0);
                window.setNameAbove(pick(2) == 0);
                window.setShowBlockName(pick(2) == 0);
                window.setBlockNameAbove(pick(2) == 0);
                window.setShowPortNames(pick(2) == 0);
                window.setPortNamesInside(pick(2) == 0);
                what += " display";
                changed.insert("Display Properties");
            }
            for (size_t row = 0; row < values.constants.size(); ++row) {
                if (pick(2) == 0) {
                    const std::string value = oneOf(typedTexts);
                    window.setConstantValue(row, value);
                    what += " constant " + std::to_string(row) + " '" + value + "'";
                    changed.insert("Set Constant");
                    constantRows.insert(row);
                }
            }
            break;
        case PropertiesPage::Connection:
            rename();
            break;
        default:
            if (pick(3) == 0) {
                window.setWidth(std::to_string(between(20, 900)));
                what += " width " + values.width;
                changed.insert("Size");
            }
            if (pick(3) == 0) {
                window.setHeight(std::to_string(between(20, 700)));
                what += " height " + values.height;
                changed.insert("Size");
            }
            if (pick(3) == 0) {
                window.setGridSize(std::to_string(between(0, 40)));
                what += " grid " + values.gridSize;
                changed.insert("Grid Size");
            }
            if (pick(4) == 0) {
                window.setAlignPorts(!values.alignPorts);
                what += " align ports switched";
                changed.insert("Align Ports");
            }
            if (pick(4) == 0) {
                window.setAutoValue(!values.autoValue);
                what += " auto value switched";
                changed.insert("Auto Value Blocks");
            }
            if (pick(2) == 0 && !values.inputs.empty()) {
                window.moveInputDown(int(pick(values.inputs.size())));
                what += " inputs " + std::to_string(values.inputs.size()) + " reordered";
                changed.insert("Port Order");
            }
            if (pick(2) == 0 && !values.outputs.empty()) {
                window.moveOutputUp(int(pick(values.outputs.size())));
                what += " outputs " + std::to_string(values.outputs.size()) + " reordered";
                changed.insert("Port Order");
            }
            break;
        }
        const std::string before = written(doc);
        const size_t position = doc.getUndoPosition();
        const Facts was = Facts::of(doc, shown);
        if (!window.apply()) {
            // Only a rename across the project, which the controller refused.
            if (written(doc) != before) {
                m_wrong = "a refused OK changed the sheet";
            }
            // The window stays open with the user's other changes; the user cancels.
            window.revert();
            return what + " (refused, cancelled)";
        }
        if (doc.getUndoPosition() != position && written(doc) == before) {
            m_wrong = "the OK recorded \"" + doc.getUndoText() + "\" but changed nothing";
        } else if (doc.getUndoPosition() != position) {
            std::string step = doc.getUndoText();
            for (size_t start = 0; start <= step.size();) {
                const size_t end = std::min(step.find(", ", start), step.size());
                if (changed.count(step.substr(start, end - start)) == 0) {
                    m_wrong = "the OK's step \"" + step + "\" names what the user did not change";
                }
                start = end + 2;
            }
        }
        if (m_wrong.empty()) {
            m_wrong = changedOnly(doc, shown, was, changed, constantRows);
        }
        return what;
    }

    /// What the OK changed that the user did not change in the window; ""
    /// when nothing. `shown` is still the element (OK renames in place).
    static std::string changedOnly(const Schematic& doc, const SchematicElement* shown, const Facts& was,
                                   const std::set<std::string>& changed, const std::set<size_t>& rows) {
        const bool stillShown =
            shown == nullptr || std::any_of(doc.getInstances().begin(), doc.getInstances().end(),
                                            [shown](const auto& i) { return i.get() == shown; }) ||
            std::any_of(doc.getConnections().begin(), doc.getConnections().end(),
                        [shown](const auto& c) { return c.get() == shown; });
        if (!stillShown) {
            return {};
        }
        const Facts now = Facts::of(doc, shown);
        const auto unchanged = [&changed](const char* what, bool same) {
            return same || changed.count(what) != 0 ? std::string() : std::string("the OK changed ") + what;
        };
        std::string wrong = unchanged("Rename", now.name == was.name);
        if (wrong.empty()) {
            wrong = unchanged("Display Properties", now.display == was.display);
        }
        if (wrong.empty()) {
            wrong = unchanged("Port Type", now.portType == was.portType);
        }
        if (wrong.empty()) {
            // With Auto Value on, the sheet grows for the Value blocks the OK placed, as for a paste.
            wrong =
                unchanged("Size", (now.width == was.width && now.height == was.height) ||
                                      (now.autoValue && now.width >= was.width && now.height >= was.height));
        }
        if (wrong.empty()) {
            wrong = unchanged("Grid Size", now.grid == was.grid);
        }
        if (wrong.empty()) {
            wrong = unchanged("Align Ports", now.align == was.align);
        }
        if (wrong.empty()) {
            wrong = unchanged("Auto Value Blocks", now.autoValue == was.autoValue);
        }
        const size_t rowsBoth = std::min(was.constants.size(), now.constants.size());
        for (size_t row = 0; wrong.empty() && row < rowsBoth; ++row) {
            if (now.constants[row] != was.constants[row] && rows.count(row) == 0) {
                wrong = "the OK changed constant " + std::to_string(row);
            }
        }
        if (wrong.empty() && changed.count("Port Order") == 0 && changed.count("Rename") == 0) {
            // The instances that stay keep their order; Value blocks may come and go.
            std::vector<std::string> kept;
            for (const std::string& name : now.order) {
                if (std::find(was.order.begin(), was.order.end(), name) != was.order.end()) {
                    kept.push_back(name);
                }
            }
            std::vector<std::string> before;
            for (const std::string& name : was.order) {
                if (std::find(now.order.begin(), now.order.end(), name) != now.order.end()) {
                    before.push_back(name);
                }
            }
            if (kept != before) {
                wrong = "the OK reordered the instances";
            }
        }
        return wrong;
    }

    /// Everything a paste added, selected, lies on the sheet, as far as it can grow.
    void checkPastedOnSheet(const Schematic& doc) {
        const auto off = [&doc](int64_t x, int64_t y) {
            return (x > doc.getWidth() && doc.getWidth() < 8191) ||
                   (y > doc.getHeight() && doc.getHeight() < 8191);
        };
        for (const auto& instance : doc.getInstances()) {
            if (instance->isSelected() && off(instance->getRight(), instance->getBottom())) {
                m_wrong = "pasted " + instance->getName() + " lies beyond the sheet";
            }
        }
        for (const auto& connection : doc.getConnections()) {
            for (int i = 0; connection->isSelected() && i < connection->getCount(); ++i) {
                if (off(connection->getPointX(i), connection->getPointY(i))) {
                    m_wrong = "pasted wire " + connection->getName() + " reaches beyond the sheet";
                }
            }
        }
    }

    /// The rule for the step just made.
    static bool check(Schematic& doc, const std::string& before, size_t position, size_t mostSteps,
                      std::string& report) {
        const std::string after = written(doc);
        const size_t steps = doc.getUndoPosition() - position;
        if (steps == 0 && after != before) {
            report = "changed without an undo step:\n" + before + "----\n" + after;
            return false;
        }
        if (steps > 0 && after == before && mostSteps == 1) {
            report = "recorded \"" + doc.getUndoText() + "\" but changed nothing";
            return false;
        }
        if (steps > mostSteps) {
            report = "one edit, " + std::to_string(steps) + " undo steps";
            return false;
        }
        for (size_t i = 0; i < steps; ++i) {
            doc.undo();
        }
        if (const std::string undone = written(doc); undone != before) {
            report = "undo differs:\n" + before + "----\n" + undone;
            return false;
        }
        for (size_t i = 0; i < steps; ++i) {
            doc.redo();
        }
        if (const std::string redone = written(doc); redone != after) {
            report = "redo differs:\n" + after + "----\n" + redone;
            return false;
        }
        if (const std::string reopened = docfix::reopened(doc, options()); reopened != after) {
            report = "reopened differs:\n" + after + "----\n" + reopened;
            return false;
        }
        if (const std::string missing = docfix::missingWhenReopened(after, projectLibrary(), options());
            !missing.empty()) {
            report = "reopened with the project, missing:\n" + missing + "----\n" + after;
            return false;
        }
        if (const std::string renamed = renamedWhenReopened(doc, after); !renamed.empty()) {
            report = "reopened with the project, renamed:\n" + renamed + "----\n" + after;
            return false;
        }
        return true;
    }

    /// The wires that, opened with the project, come back under another name
    /// than the one they have on the sheet, one line each; "" when none. A
    /// kept wire may take the name its net bears on the sheet (its wires' or
    /// its input or output block's).
    static std::string renamedWhenReopened(const Schematic& doc, const std::string& text) {
        const std::unique_ptr<XmlElement> root = parseXmlElement(text);
        const Schematic reopened("/p/sheet.tvs", projectLibrary(), options(), *root);
        const std::vector<const XmlElement*> wires = root->getChildElements("connection");
        if (reopened.getConnections().size() != wires.size()) {
            return {}; // what went missing is reported as such
        }
        std::set<std::string> netNames;
        for (const auto& connection : doc.getConnections()) {
            netNames.insert(connection->getName());
        }
        for (const auto& instance : doc.getInstances()) {
            if (instance->isInput() || instance->isOutput()) {
                netNames.insert(instance->getName());
            }
        }
        // The wires come back in the order of the text: the shown ones,
        // then the kept ones.
        std::string renamed;
        for (size_t i = 0; i < wires.size(); ++i) {
            const bool kept = i >= doc.getConnections().size();
            const std::string name = wires[i]->getValue("@name");
            const std::string& now = reopened.getConnections()[i]->getName();
            if (now != name && !(kept && netNames.count(now) != 0)) {
                renamed += std::string(kept ? "kept " : "") + "connection " + name + " " +
                           wires[i]->getValue("@port1") + " -> " + wires[i]->getValue("@port2") + " as " +
                           now + "\n";
            }
        }
        return renamed;
    }

    std::mt19937 m_random;
    std::unique_ptr<Schematic> m_first;
    std::unique_ptr<Schematic> m_second;
    Clipboard m_clipboard;
    RefusingHost m_host;
    SchematicProperties m_window;
    std::string m_log;
    /// Each sheet's text at each position of its history ("" where not known).
    std::map<const Schematic*, std::vector<std::string>> m_states;
    /// The edit just made must leave the sheet's text as it was.
    bool m_leavesSheet = false;
    /// How many undo steps the edit just made may record.
    size_t m_steps = 1;
    /// What the edit just made did wrong by itself; "" when nothing.
    std::string m_wrong;
};

} // namespace

TEST(SchematicProperty, EveryEditUndoesRedoesAndReopensExactly) {
    // Short sequences for the test command, long ones for a long run.
    const int sequences = property_runs::sequences(50);
    const uint32_t first = property_runs::firstSeed();
    for (const bool align : {false, true}) {
        for (const bool autoValue : {false, true}) {
            for (int i = 0; i < sequences; ++i) {
                const uint32_t seed = first + static_cast<uint32_t>(i);
                EditRun run(seed, align, autoValue);
                std::string report;
                if (!run.run(property_runs::isLong() ? 25 : 8, report)) {
                    FAIL() << "seed " << seed << " (QUENTA_PROPERTY_SEED=" << seed
                           << " QUENTA_LONG_PROPERTY=2 runs it first), align " << align << ", auto value "
                           << autoValue << ":\n"
                           << report;
                }
            }
        }
    }
}
