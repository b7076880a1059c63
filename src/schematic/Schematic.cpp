// The schematic document: its sheet, instances, connections and files.

#include "schematic/Schematic.h"
#include "platform/Geometry.h"

#include "compiler/SchematicTranslator.h"

#include "foundation/Options.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "library/Graphic.h"
#include "library/Library.h"
#include "platform/Canvas.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

// Holds the sheet's instances, connections and frame in owning lists and answers lookups,
// free-place searches, hit tests and drawing from them. Elements enter through the append methods
// and leave through the truncate methods or `clear`, which keep the name index `m_names` in step
// with the lists. Elements whose block the library cannot resolve sit apart in `m_kept`; renames,
// name questions and the free-place search consult them beside the shown lists. Selection and
// clipboard calls pass straight on to `m_selection`.
Schematic::Schematic(const std::string& path, Library& library, const Options& options)
    : Source(path), m_library(library), m_options(options), m_width(options.defaultschematicwidth),
      m_height(options.defaultschematicheight), m_gridSize(options.defaultgridsize),
      m_alignPorts(options.defaultalignports), m_autoValue(options.defaultautovalue) {
    // Set before any step can be recorded, as the snapshots the history is made of carry the
    // sheet's name.
    m_history.setLabels(sheetNameLabels());
}

// Delegating first gives size, grid and switches the options' values before the element is read.
// It also makes the object count as constructed, so an exception from `readXml` runs the
// destructor and frees what was built.
Schematic::Schematic(const std::string& path, Library& library, const Options& options,
                     const XmlElement& element)
    : Schematic(path, library, options) {
    // Nothing read is selected, and unknown blocks are kept, so that a file opened without its
    // project still holds them when it is saved.
    readXml(element, false, UnknownBlocks::Keep);
    // Opened from a file: no longer new, and the name is the stored one. The
    // read may already have changed the content (the automation), which
    // keeps the document modified.
    const bool modified = isModified();
    markSaved();
    if (modified) {
        setModified();
    }
    setName(getName());
}

// Clearing here, rather than leaving it to the members' destructors, takes the elements away while
// the name index and the kept elements are still alive.
Schematic::~Schematic() {
    clear(SchematicPart::All);
}

// ---- Source ----

void Schematic::clearSelection() {
    m_selection.clear();
}

// Adds to the present selection instead of replacing it. The port part counts only when the
// element part is empty, and is then read as a connection's name. Several elements may bear one
// name, so the whole match is selected; a locator with neither part selects nothing.
void Schematic::selectLocation(const std::string& locator) {
    std::string file;
    std::string element;
    std::string port;
    splitLocator(locator, file, element, port);
    if (!element.empty()) {
        for (BlockInstance* instance : m_names.instancesNamed(element)) {
            instance->setSelected(true);
        }
    } else if (!port.empty()) {
        for (Connection* connection : m_names.connectionsNamed(port)) {
            connection->setSelected(true);
        }
    }
}

void Schematic::blockRenamed(const std::string& oldName, const std::string& newName) {
    // Kept instances name their block in their text (the library learnt it
    // after the file was read).
    m_kept.renameBlock(oldName, newName);
    // Moves on both the count that `keptLookup` hands out and the naming stamp, so that results
    // held under the earlier count no longer pass as current.
    ++m_partsRenamed;
    setModified();
    // The steps' texts name the block by its old name, which no longer exists.
    clearUndo();
}

void Schematic::portRenamed(const std::string& blockName, const std::string& oldName,
                            const std::string& newName) {
    // Collects the shown instances of the block even when they have no port `oldName`: a kept wire
    // may end on just such a missing port and must follow the rename too.
    std::set<std::string> instancesOfBlock;
    bool changed = false;
    for (const auto& instance : m_instances) {
        if (instance->getBlock().getName() != blockName) {
            continue;
        }
        instancesOfBlock.insert(instance->getName());
        // The call stands left of `||` so that it runs for every instance; with `changed` first,
        // the short circuit would skip it after the first change.
        changed = instance->renameKeptPorts(oldName, newName) || changed;
        if (PortInstance* port = instance->findPort(oldName)) {
            // The new name goes on first, since the kept record taken below is the one filed under
            // the port's new name.
            port->setName(newName);
            ++m_partsRenamed;
            // The file's record of a port of that name, kept while the block lacked it.
            instance->takeKeptPort(*port);
            changed = true;
        }
    }
    // A kept wire reaches the port by its name: it follows, or reopened with
    // the project it would end on a port the block no longer has.
    changed = m_kept.renamePort(instancesOfBlock, blockName, oldName, newName) || changed;
    // A sheet that the rename does not touch stays unmodified and keeps its undo steps.
    if (changed) {
        setModified();
        // The steps' texts name the port by its old name, which the block
        // no longer has.
        clearUndo();
    }
}

// ---- Lookups ----

BlockInstance* Schematic::findBlockInstance(const std::string& name) const {
    return m_names.findInstance(name);
}

Connection* Schematic::findConnection(const std::string& name) const {
    return m_names.findConnection(name);
}

bool Schematic::hasElementNamed(const std::string& name) const {
    return m_names.contains(name);
}

// Shown wires are matched by the instance's address, kept wires by its name, because their ends
// are only text. `instance` must not be null.
bool Schematic::isInstanceConnected(const BlockInstance* instance) const {
    return std::any_of(
               m_connections.begin(), m_connections.end(),
               [instance](const auto& connection) { return connection->touchesInstance(instance); }) ||
           m_kept.touchesInstance(instance->getName());
}

// Asks in turn for a kept instance whose block name (`second`) the library now finds, a kept wire
// with both ends on shown ports, and a kept port or constant of a shown instance, stopping at the
// first success.
bool Schematic::hasKeptToShow() const {
    const auto instances = m_kept.instances();
    return std::any_of(instances.begin(), instances.end(),
                       [this](const auto& instance) { return m_library.findBlock(instance.second) != nullptr; }) ||
           m_kept.anyWireBetween([this](const std::string& end) {
               // The instance gains the port its block gained when it is read.
               std::string instanceName;
               std::string portName;
               // An end that does not split into instance and port gives null here, so its wire
               // counts as one that cannot be shown.
               const BlockInstance* instance = SchematicTranslator::splitPortReference(end, instanceName, portName)
                                                   ? findBlockInstance(instanceName)
                                                   : nullptr;
               return instance != nullptr && instance->getBlock().findPort(portName) != nullptr;
           }) ||
           std::any_of(m_instances.begin(), m_instances.end(), [](const auto& instance) {
               return instance->hasKeptPortToShow() || instance->hasKeptConstantToShow();
           });
}

// Must follow each change to the set of names the kept elements use; otherwise `makeUniqueName`
// could give out a name that a kept element bears.
void Schematic::keptChanged() {
    m_names.setKeptNames(m_kept.nameViews());
}

// Matches by name, so it must run while the instances still exist. It neither marks the document
// modified nor records a step; the result tells the caller whether anything went.
bool Schematic::removeKeptConnectionsTouching(const std::vector<const BlockInstance*>& instances) {
    if (m_kept.empty() || instances.empty()) {
        return false;
    }
    std::set<std::string> names;
    for (const BlockInstance* instance : instances) {
        names.insert(instance->getName());
    }
    if (m_kept.removeConnectionsTouching(names) == 0) {
        return false;
    }
    keptChanged();
    return true;
}

void Schematic::getIoInstances(std::vector<BlockInstance*>& list) const {
    for (const auto& instance : m_instances) {
        if (instance->isInput() || instance->isOutput()) {
            list.push_back(instance.get());
        }
    }
}

std::string Schematic::makeUniqueName(const std::string& base, bool forceNumber) const {
    return m_names.makeUniqueName(base, forceNumber);
}

// Collects the ports of the element's net and lets `makeUniqueName` treat a name as free when only
// kept wires of that net use it. If a kept wire of the net is called Speed, renaming the net's
// shown wire to Speed gives Speed, not Speed1. For an element that is neither a wire nor an input
// or output block the net stays empty and the exception never applies.
std::string Schematic::nameForRename(const SchematicElement& element, const std::string& text) const {
    std::vector<const PortInstance*> ports;
    if (const auto* connection = dynamic_cast<const Connection*>(&element)) {
        ports = {connection->getPort1(), connection->getPort2()};
    } else if (const auto* instance = dynamic_cast<const BlockInstance*>(&element);
               instance != nullptr && (instance->isInput() || instance->isOutput())) {
        // The block's net bears its name.
        for (const auto& port : instance->getPorts()) {
            ports.push_back(port.get());
        }
    }
    // A kept wire of the net keeps the name it was read with while the shown
    // wires are renamed: taken for the net, that name could never come back.
    std::unordered_set<const PortInstance*> net;
    // Without kept elements no name can be held by a kept wire, so the walk over the net is saved.
    if (!ports.empty() && !m_kept.empty()) {
        // The starting ports go in themselves: an input block without a shown wire has no
        // connection to find, yet a kept wire may end on its port.
        net.insert(ports.begin(), ports.end());
        for (const Connection* connection : netConnections(ports)) {
            net.insert(connection->getPort1());
            net.insert(connection->getPort2());
        }
    }
    return m_names.makeUniqueName(makeIdentifier(text), [&](const std::string& name) {
        return !net.empty() &&
               isKeptNameOfNet(name, [&net](const PortInstance& port) { return net.count(&port) != 0; });
    });
}

bool Schematic::isKeptNameOfNet(const std::string& name, const std::function<bool(const PortInstance&)>& inNet,
                                const std::function<bool(const PortInstance&)>& named) const {
    // Turns a test of port instances into one of kept wire ends; an end that reaches no shown port
    // is never accepted. The result refers to `test` without copying it, so it must not outlive
    // this call's arguments.
    const auto accepts = [](const std::function<bool(const PortInstance&)>& test) {
        return [&test](const KeptElements::End& end) { return end.shown.port != nullptr && test(*end.shown.port); };
    };
    // An unset `named` is passed on as an empty function. Wrapped by `accepts` it would look set,
    // and calling it would throw.
    return m_kept.isNetNameAt(name, keptLookup(), accepts(inNet),
                              named ? accepts(named) : std::function<bool(const KeptElements::End&)>());
}

// Pairs a change count with a function that resolves a reference. The function captures the
// document, so it must not outlive it.
KeptElements::Lookup Schematic::keptLookup() const {
    // Both counts only grow, so their sum changes whenever either does.
    return {m_names.instanceGeneration() + m_partsRenamed, [this](const std::string& reference) {
                KeptElements::Shown shown;
                std::string instanceName;
                std::string portName;
                if (SchematicTranslator::splitPortReference(reference, instanceName, portName)) {
                    // A reference may resolve halfway: when the instance is shown but lacks the
                    // port, the instance is still reported.
                    shown.instance = findBlockInstance(instanceName);
                    if (shown.instance != nullptr) {
                        shown.port = shown.instance->findPort(portName);
                    }
                }
                return shown;
            }};
}

// ---- Placement and hit test ----

bool Schematic::findFreePosition(int32_t w, int32_t h, int32_t& x, int32_t& y) const {
    // The search runs in 64 bits so that sums such as `px + w` cannot overflow; values are
    // narrowed only where they leave it.
    const int64_t grid = m_gridSize > 0 ? m_gridSize : 1;
    // Integer division rounds down to the grid: a grid of 10 gives 4 * 10 = 40, one of 64 gives 0.
    const int64_t margin = (48 / grid) * grid;
    const int64_t step = w > 0 ? w : grid;
    // A block the sheet keeps without showing it takes its room as well.
    const std::vector<Rect> hidden = hiddenBodies();
    int64_t px = margin;
    int64_t py = margin;
    // With a width of 1000, a margin of 40 and w = 100 the columns are 40, 140 and so on while
    // below 860, so the last one tried is 840.
    for (; px < int64_t{m_width} - margin - w; px += step) {
        py = margin;
        while (py < int64_t{m_height} - margin - h) {
            const int64_t y0 = py;
            std::optional<int64_t> below;
            for (const auto& instance : m_instances) {
                if (instance->intersects(saturateToInt(px), saturateToInt(py), saturateToInt(px + w),
                                         saturateToInt(py + h))) {
                    // The search jumps to the lower edge of the block in the way instead of trying
                    // each grid row beside it.
                    below = instance->getBottom();
                    break;
                }
            }
            // Hidden bodies are looked at only when no shown instance is in the way.
            for (auto it = hidden.begin(); !below && it != hidden.end(); ++it) {
                // Touching edges count, as for `BlockInstance::intersects`.
                if (std::min<int64_t>(it->right, px + w) >= std::max<int64_t>(it->left, px) &&
                    std::min<int64_t>(it->bottom, py + h) >= std::max<int64_t>(it->top, py)) {
                    below = it->bottom;
                }
            }
            if (!below) {
                x = saturateToInt(px);
                y = saturateToInt(py);
                return true;
            }
            py = *below;
            // Touching counts as overlap, so a place right at a block's bottom is still taken.
            // With a bottom of 120 and a grid of 10, py becomes 120, meets the same block again,
            // gets 120 once more and goes on to 130. Without this step the loop would never end.
            if (py <= y0) {
                py = y0 + grid;
            }
        }
    }
    // On a sheet too small for a single column the loop never runs, and both values are the
    // margin.
    x = saturateToInt(px);
    y = saturateToInt(py);
    return false;
}

// Each list is walked from its end, where the elements drawn later stand. For wires A, B and C in
// list order, all hit, the answer is A when none is selected, but B when B is.
SchematicElement* Schematic::elementAt(int32_t x, int32_t y) {
    SchematicElement* remembered = nullptr;
    for (auto it = m_connections.rbegin(); it != m_connections.rend(); ++it) {
        if (SchematicElement* hit = (*it)->hitTest(x, y)) {
            if (hit->isSelected()) {
                return hit;
            }
            remembered = hit;
        }
    }
    if (remembered != nullptr) {
        return remembered;
    }
    for (auto it = m_instances.rbegin(); it != m_instances.rend(); ++it) {
        if (SchematicElement* hit = (*it)->hitTest(x, y)) {
            return hit;
        }
    }
    for (auto it = m_frameTexts.rbegin(); it != m_frameTexts.rend(); ++it) {
        if (SchematicElement* hit = (*it)->hitTest(x, y)) {
            return hit;
        }
    }
    return nullptr;
}

// ---- Lists ----

BlockInstance* Schematic::appendInstance(std::unique_ptr<BlockInstance> instance) {
    // The address is taken before the move, which leaves `instance` null.
    BlockInstance* added = instance.get();
    m_instances.push_back(std::move(instance));
    // Indexed only once the list owns it: if `push_back` throws, the index holds no entry for an
    // instance that is gone.
    m_names.addInstance(added);
    return added;
}

Connection* Schematic::appendConnection(std::unique_ptr<Connection> connection) {
    Connection* added = connection.get();
    m_connections.push_back(std::move(connection));
    m_names.addConnection(added);
    return added;
}

// Connections that end on these instances must be gone already. A call that deletes something
// raises the element generation by one however many go: with 5 instances and `first` 3, two go and
// the count rises by 1. A `first` at or past the end changes nothing.
void Schematic::truncateInstances(size_t first) {
    m_elementGeneration += m_instances.size() > first ? 1 : 0;
    while (m_instances.size() > first) {
        // Taken from the index while the instance still exists; `pop_back` destroys it.
        m_names.removeInstance(m_instances.back().get());
        m_instances.pop_back();
    }
}

void Schematic::truncateConnections(size_t first) {
    m_elementGeneration += m_connections.size() > first ? 1 : 0;
    while (m_connections.size() > first) {
        m_names.removeConnection(m_connections.back().get());
        m_connections.pop_back();
    }
}

void Schematic::clear(SchematicPart part) {
    // Counted even if the lists turn out to be empty, so that no pointer taken before a clear
    // passes as current.
    ++m_elementGeneration;
    if (part != SchematicPart::Frame) {
        // Connections end on port instances of the instances: they go first.
        m_connections.clear();
        m_instances.clear();
        // The kept names go below with the kept elements when all goes.
        m_names.clear(part == SchematicPart::All);
    }
    if (part == SchematicPart::Frame || part == SchematicPart::All) {
        m_frameGraphics.clear();
    }
    // Kept elements go only when everything goes; the other parts leave them and their names in
    // place.
    if (part == SchematicPart::All) {
        m_kept.clear();
        keptChanged();
    }
    // Frame texts stay only for `Elements`, as a reload replaces the instances and connections but
    // not the frame.
    if (part != SchematicPart::Elements) {
        m_frameTexts.clear();
    }
}

// ---- Drawing ----

void Schematic::clearHighlights() {
    // Every element `elementAt` can return.
    const auto clearText = [](EditableText* text) {
        // A constant may have no label, so null is let through here instead of being tested by
        // each caller.
        if (text != nullptr) {
            text->setHighlighted(false);
        }
    };
    for (const auto& instance : m_instances) {
        instance->setHighlighted(false);
        clearText(&instance->getNameLabel());
        if (SizeBox* box = instance->getSizeBox()) {
            box->setHighlighted(false);
        }
        for (const auto& port : instance->getPorts()) {
            port->setHighlighted(false);
            port->setHint(false, "", 0);
        }
        for (const auto& constant : instance->getConstants()) {
            clearText(constant->getLabel());
        }
    }
    for (const auto& connection : m_connections) {
        connection->setHighlighted(false);
        clearText(&connection->getLabel());
    }
    for (const auto& text : m_frameTexts) {
        clearText(text.get());
    }
}

void Schematic::draw(Canvas& canvas, const SchematicDrawParams& params) {
    drawElements(canvas, params, nullptr);
}

void Schematic::draw(Canvas& canvas, const SchematicDrawParams& params, const Rect& visible) {
    // Labels reach beyond their element's body: a long name centred above a
    // block, a wire's name beside it. The margin keeps every label that can
    // show inside the rectangle.
    constexpr int32_t margin = 256;
    const Rect area{visible.left - margin, visible.top - margin, visible.right + margin,
                    visible.bottom + margin};
    drawElements(canvas, params, &area);
}

// A null `area` means no clipping. What is drawn later lies on top: frame, instances, junction
// dots, wires, and last the highlighted wire.
void Schematic::drawElements(Canvas& canvas, const SchematicDrawParams& params, const Rect* area) {
    if (params.showFrame) {
        // Only the frame is placed against the sheet's size, so the size goes into a copy and the
        // other elements get the caller's parameters unchanged.
        SchematicDrawParams sheet = params;
        sheet.width = m_width;
        sheet.height = m_height;
        for (const auto& graphic : m_frameGraphics) {
            graphic->paint(canvas, sheet);
        }
        for (const auto& text : m_frameTexts) {
            text->draw(canvas, sheet);
        }
    }
    // Boxes that merely touch the area count as shown.
    const auto shown = [area](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        return area == nullptr ||
               (left <= area->right && right >= area->left && top <= area->bottom && bottom >= area->top);
    };
    // A label keeps the box of its last draw for hit tests; the labels of an
    // element left out are hidden, so that a box left behind by a move out of
    // the rectangle is never hit. The next draw shows them again.
    for (const auto& instance : m_instances) {
        // Tests the body alone; room for labels that reach beyond it is already in the widened
        // area.
        if (shown(instance->getX(), instance->getY(), instance->getRight(), instance->getBottom())) {
            instance->draw(canvas, params);
        } else {
            instance->getNameLabel().setVisible(false);
            for (const auto& constant : instance->getConstants()) {
                if (constant->getLabel() != nullptr) {
                    constant->getLabel()->setVisible(false);
                }
            }
        }
    }
    if (!m_junctions.empty()) {
        canvas.setPenStyle(PenStyle::Solid);
        canvas.setPenColor(schematicBlack);
        canvas.setPenWidth(1);
        canvas.setBrushStyle(BrushStyle::Solid);
        canvas.setBrushColor(schematicBlack);
        const double u = params.unitScale;
        for (const Point& junction : m_junctions) {
            if (!shown(junction.x, junction.y, junction.x, junction.y)) {
                continue;
            }
            const double sx = params.toScreenX(junction.x);
            const double sy = params.toScreenY(junction.y);
            // The dot reaches 2 units to each side and grows with the zoom. Around 100 it runs
            // from 98 to 103 at scale 1 and from 96 to 105 at scale 2; thanks to the added pixel
            // it still runs from 99 to 101 at scale 0.1.
            canvas.ellipse(truncateToInt(sx - 2 * u), truncateToInt(sy - 2 * u),
                           truncateToInt(sx + 2 * u + 1), truncateToInt(sy + 2 * u + 1));
        }
    }
    const auto connectionShown = [&shown](const Connection& connection) {
        // A wire without points has no point 0 to start a box from, so it is handed to `draw`
        // rather than tested.
        if (connection.getCount() == 0) {
            return true;
        }
        // The box grows from the first point over all the others. It may meet the area where no
        // segment does, which only costs a needless draw; a wire that crosses the area is never
        // missed.
        Rect box{connection.getPointX(0), connection.getPointY(0), connection.getPointX(0),
                 connection.getPointY(0)};
        for (int i = 1; i < connection.getCount(); ++i) {
            box.left = std::min(box.left, connection.getPointX(i));
            box.top = std::min(box.top, connection.getPointY(i));
            box.right = std::max(box.right, connection.getPointX(i));
            box.bottom = std::max(box.bottom, connection.getPointY(i));
        }
        return shown(box.left, box.top, box.right, box.bottom);
    };
    Connection* highlighted = nullptr;
    for (const auto& connection : m_connections) {
        // The first highlighted wire is held back to be drawn over the others; a further
        // highlighted one is drawn in its turn. Whether the held one is in the area is tested
        // after the loop.
        if (connection->isHighlighted() && highlighted == nullptr) {
            highlighted = connection.get();
            continue;
        }
        if (connectionShown(*connection)) {
            connection->draw(canvas, params);
        } else {
            connection->getLabel().setVisible(false);
        }
    }
    if (highlighted != nullptr && connectionShown(*highlighted)) {
        highlighted->draw(canvas, params);
    } else if (highlighted != nullptr) {
        highlighted->getLabel().setVisible(false);
    }
}

// ---- Selection and clipboard ----

void Schematic::selectAll() {
    // `m_selection` is made from this document and is a friend of it, so it works on the element
    // lists directly. As the last member declared, it is constructed after them and destroyed
    // before them.
    m_selection.selectAll();
}

void Schematic::selectInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    m_selection.selectInRect(x1, y1, x2, y2);
}

bool Schematic::hasSelection() const {
    return m_selection.hasSelection();
}

SchematicElement* Schematic::getFirstSelected() const {
    return m_selection.getFirstSelected();
}

void Schematic::writeSelection(std::ostream& out, const std::string& indent) const {
    m_selection.writeSelection(out, indent);
}

void Schematic::copy(Clipboard& clipboard) {
    m_selection.copy(clipboard);
}

void Schematic::cut(Clipboard& clipboard) {
    // Deletes elements, so pointers taken before the call must not be used after it.
    m_selection.cut(clipboard);
}

void Schematic::paste(Clipboard& clipboard) {
    m_selection.paste(clipboard);
}
