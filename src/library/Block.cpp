// Block definitions: their ports, constants and graphics, built from nodes and read and written as XML.

#include "library/Block.h"

#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Xml.h"

#include <algorithm>
#include <ostream>

namespace {

// Fills the frame of a native node's symbol and also serves as a marker: syncPorts compares
// against this exact value to decide whether to recolour. If it changed, frames already filled
// with the old value would no longer be recognised.
constexpr Color nativeFrameColor = 0xCCDDDD;
constexpr Color frameColor = 0xBBFFFF;

/// Folders are logical names: "\" separates and ends every level. A folder
/// written with "/" or without its closing "\" would break the blocks tree,
/// so it is read as the folder it plainly means.
std::string repairFolder(std::string folder) {
    // An empty folder stays empty instead of becoming a lone "\", and writeXml then leaves the
    // attribute out. Otherwise "User/Filters" becomes "User\Filters\".
    if (folder.empty()) {
        return folder;
    }
    std::replace(folder.begin(), folder.end(), '/', '\\');
    if (folder.back() != '\\') {
        folder += '\\';
    }
    return folder;
}

/// A block label's position: a missing or unknown word reads as free.
Position labelPosition(const XmlElement& element) {
    return positionFromWord(element.getValue("@position"));
}

} // namespace

// The expected kind has to be in m_kind before readXml runs, since readXml checks the file's own
// kind against it. An exception from there means that no block comes into being.
Block::Block(const XmlElement& element, BlockKind kind) : m_kind(kind) {
    readXml(element);
}

// The folder and the doc stay empty here; the node supplies the name, the ports and the symbol's
// size.
Block::Block(const Node& node, BlockKind kind) : m_name(node.getName()), m_kind(kind) {
    fromNode(node);
}

Block::~Block() = default;

const char* Block::kindFolder(BlockKind kind) {
    switch (kind) {
    case BlockKind::Primitive:
        return "Primitive\\";
    case BlockKind::Standard:
        return "Standard\\";
    default:
        return "User\\";
    }
}

void Block::setFolder(const std::string& folder) {
    const std::string kind = getKindFolder();
    // The kind folder ends in "\", so the comparison covers a whole folder level: for a user block
    // "User\Filters\" passes, while "Users\" differs at the fifth character and is refused.
    if (folder.compare(0, kind.size(), kind) != 0) {
        throw ApplicationException("Illegal folder " + folder + " for block " + m_name +
                                   "; it must be placed under " + kind + ".");
    }
    m_folder = folder;
}

void Block::setInstanceNameLabel(Position position, bool show) {
    m_instanceNamePosition = position;
    m_showInstanceName = show;
}

void Block::setBlockNameLabel(Position position, bool show) {
    m_blockNamePosition = position;
    m_showBlockName = show;
}

void Block::setPortNames(bool inside, bool show) {
    m_portNamesInside = inside;
    m_showPortNames = show;
}

// Takes over ownership. The graphic goes to the end of the list, so drawGraphics paints it over
// the earlier ones.
void Block::addGraphic(std::unique_ptr<Graphic> graphic) {
    m_graphics.push_back(std::move(graphic));
}

void Block::addPort(std::shared_ptr<Port> port) {
    m_ports.push_back(std::move(port));
}

void Block::addConstant(std::unique_ptr<Constant> constant) {
    m_constants.push_back(std::move(constant));
}

std::shared_ptr<Port> Block::findPort(const std::string& name) const {
    for (const auto& port : m_ports) {
        if (port->getName() == name) {
            return port;
        }
    }
    return nullptr;
}

Constant* Block::findConstant(const std::string& name) const {
    for (const auto& constant : m_constants) {
        if (constant->getName() == name) {
            return constant.get();
        }
    }
    return nullptr;
}

int Block::countInputs() const {
    return static_cast<int>(std::count_if(m_ports.begin(), m_ports.end(),
                                          [](const auto& p) { return p->getKind() == PortKind::Input; }));
}

int Block::countOutputs() const {
    return static_cast<int>(std::count_if(m_ports.begin(), m_ports.end(),
                                          [](const auto& p) { return p->getKind() == PortKind::Output; }));
}

bool Block::isInputName(const std::string& name) {
    return name == "Input" || name == "BoolInput" || name == "IntInput" || name == "RealInput";
}

bool Block::isOutputName(const std::string& name) {
    return name == "Output" || name == "BoolOutput" || name == "IntOutput" || name == "RealOutput";
}

void Block::drawGraphics(Canvas& canvas, const DrawParams& params) const {
    for (const auto& graphic : m_graphics) {
        graphic->paint(canvas, params);
    }
}

void Block::drawPorts(Canvas& canvas, const DrawParams& params) const {
    for (const auto& port : m_ports) {
        port->draw(canvas, params);
    }
}

// ---- XML ----

void Block::writeXml(std::ostream& out, const std::string& indent) const {
    const std::string inner = indent + "   ";
    out << indent << "<block name=\"" << xmlEscape(m_name) << '"';
    if (!m_folder.empty()) {
        out << " folder=\"" << xmlEscape(m_folder) << '"';
    }
    out << " width=\"" << m_width << "\" height=\"" << m_height << "\">\n";
    out << inner << "<resize constrainprop=\"" << xmlBool(m_constrainProportions) << "\" allow=\""
        << xmlBool(m_allowResize) << "\"/>\n";
    out << inner << "<instancename show=\"" << xmlBool(m_showInstanceName) << "\" position=\""
        << positionName(m_instanceNamePosition) << "\"/>\n";
    out << inner << "<blockname show=\"" << xmlBool(m_showBlockName) << "\" position=\""
        << positionName(m_blockNamePosition) << "\"/>\n";
    out << inner << "<portnames show=\"" << xmlBool(m_showPortNames) << "\" inside=\""
        << xmlBool(m_portNamesInside) << "\"/>\n";
    // Written in list order, which is the drawing order; readXml appends in the order it meets the
    // elements, so the stacking survives saving and loading. The same holds for the order of the
    // ports, which syncPorts relies on.
    for (const auto& graphic : m_graphics) {
        graphic->writeXml(out, inner);
    }
    if (!m_doc.empty()) {
        out << inner << "<doc>" << xmlEscape(m_doc) << "</doc>\n";
    }
    for (const auto& port : m_ports) {
        port->writeXml(out, inner);
    }
    for (const auto& constant : m_constants) {
        constant->writeXml(out, inner);
    }
    out << indent << "</block>\n";
}

void Block::readXml(const XmlElement& element) {
    // The name is read first because the error messages below quote it.
    m_name = element.getValue("@name");
    m_folder = repairFolder(element.getValue("@folder"));
    m_width = element.getInt("@width");
    m_height = element.getInt("@height");
    if (m_width < 1 || m_height < 1) {
        throw ApplicationException("Illegal width or height for block " + m_name + ".");
    }

    // A missing or unknown kind word leaves fileKind unspecified, which is not an error: the
    // caller's kind then stands. As writeXml writes no kind, the elements it produces take this
    // path.
    const std::string kindWord = element.getValue("@kind");
    BlockKind fileKind = BlockKind::Unspecified;
    if (kindWord == "primitive") {
        fileKind = BlockKind::Primitive;
    } else if (kindWord == "standard") {
        fileKind = BlockKind::Standard;
    } else if (kindWord == "user") {
        fileKind = BlockKind::User;
    }
    // With no expectation from the caller the file decides, and the check below then cannot fail.
    // If the caller expects User, a file that says "standard" throws, and one that says nothing is
    // read as User. If neither names a kind, it stays unspecified and getKindFolder gives "User\".
    if (m_kind == BlockKind::Unspecified) {
        m_kind = fileKind;
    }
    if (fileKind != BlockKind::Unspecified && fileKind != m_kind) {
        throw ApplicationException("Illegal kind for block " + m_name + ".");
    }

    // Children may come in any order, and elements with other names are passed over without an
    // error. Graphics, ports and constants add up, while for the remaining settings a repeated
    // element replaces the earlier one.
    for (const auto& node : element.children()) {
        const XmlElement* child = node->asElement();
        if (child == nullptr) {
            continue;
        }
        const std::string& name = child->getName();
        // The fallbacks here apply when the element is there but lacks the attribute. They can
        // differ from the member defaults, which hold when the whole element is missing: without
        // "resize" the block may be resized, but a "resize" without "allow" forbids it.
        if (name == "resize") {
            m_constrainProportions = child->getBool("@constrainprop", false);
            m_allowResize = child->getBool("@allow", false);
        } else if (name == "instancename") {
            m_showInstanceName = child->getBool("@show", false);
            m_instanceNamePosition = labelPosition(*child);
        } else if (name == "blockname" || name == "componentname") {
            m_showBlockName = child->getBool("@show", false);
            m_blockNamePosition = labelPosition(*child);
        } else if (name == "portnames") {
            m_showPortNames = child->getBool("@show", true);
            m_portNamesInside = child->getBool("@inside", false);
        } else if (name == "graphic") {
            std::unique_ptr<Graphic> graphic = Graphic::fromXml(*child);
            // Refusing the block keeps a graphic that cannot be read from silently vanishing at
            // the next save.
            if (!graphic) {
                throw ApplicationException("Unknown graphic class in block " + m_name + ".");
            }
            m_graphics.push_back(std::move(graphic));
        } else if (name == "port") {
            m_ports.push_back(std::make_shared<Port>(*child));
        } else if (name == "constant") {
            m_constants.push_back(std::make_unique<Constant>(*child));
        } else if (name == "doc") {
            m_doc = child->getText();
        }
    }
}

// ---- Compiled nodes ----

void Block::fromNode(const Node& node) {
    const auto inputs = static_cast<int32_t>(node.getInputCount());
    const auto outputs = static_cast<int32_t>(node.getOutputCount());
    // One 16-unit row for each port on the fuller side, plus 16 so that the last port keeps its
    // distance from the bottom edge. With 5 inputs and 2 outputs the height is 5 × 16 + 16 = 96
    // and the width is capped at 64; without ports the symbol is 16 by 16.
    m_height = std::max(inputs, outputs) * 16 + 16;
    m_width = std::min(m_height, 64);
    // The width must be set by now, because rebuildPorts puts the outputs at x = m_width.
    rebuildPorts(node);
    // The rectangle spans the block exactly, which is how findFrameRect recognises it later.
    auto frame = std::make_unique<GRect>(0, 0, m_width, m_height);
    frame->setFill(true, node.isNative() ? nativeFrameColor : frameColor);
    m_graphics.push_back(std::move(frame));
}

// Replaces the whole list: inputs first on the left edge, then outputs on the right edge, each
// side counting its rows from y = 16. Positions that ports had before are lost. It leaves the
// height alone, so callers have to make room first.
void Block::rebuildPorts(const Node& node) {
    m_ports.clear();
    for (std::size_t k = 0; k < node.getInputCount(); ++k) {
        const Variable* signal = node.getInput(k);
        m_ports.push_back(std::make_shared<Port>(std::string(signal->getName()), signal->getType(),
                                                 PortKind::Input, 0, static_cast<int32_t>(16 * k + 16)));
    }
    for (std::size_t k = 0; k < node.getOutputCount(); ++k) {
        const Variable* signal = node.getOutput(k);
        m_ports.push_back(std::make_shared<Port>(std::string(signal->getName()), signal->getType(),
                                                 PortKind::Output, m_width,
                                                 static_cast<int32_t>(16 * k + 16)));
    }
}

GRect* Block::findFrameRect() const {
    // The corners must equal the block's current size, so the search depends on m_width and
    // m_height: a rectangle that was moved or resized on its own no longer counts as the frame.
    for (const auto& graphic : m_graphics) {
        auto* rect = dynamic_cast<GRect*>(graphic.get());
        if (rect != nullptr && rect->getX1() == 0 && rect->getY1() == 0 && rect->getX2() == m_width &&
            rect->getY2() == m_height) {
            return rect;
        }
    }
    return nullptr;
}

void Block::syncPorts(const Node& node) {
    // The name follows the node even when the ports turn out to match and the method returns
    // early.
    m_name = node.getName();

    // Must be looked up before m_height changes below, because the search compares against the old
    // height.
    GRect* frame = findFrameRect();
    // Only a frame still in the native colour is switched, once the node is no longer native; any
    // other fill is left as it is. There is no switch in the opposite direction.
    if (frame != nullptr && frame->getFill() && frame->getFillColor() == nativeFrameColor &&
        !node.isNative()) {
        frame->setFill(true, frameColor);
    }

    // Inputs and outputs have counters of their own, so only the order within each kind matters:
    // ports listed as a, o, b match a node with inputs a, b and output o.
    std::size_t nextInput = 0;
    std::size_t nextOutput = 0;
    bool matches = true;
    for (const auto& port : m_ports) {
        const Variable* signal = nullptr;
        if (port->getKind() == PortKind::Input && nextInput < node.getInputCount()) {
            signal = node.getInput(nextInput++);
        } else if (port->getKind() == PortKind::Output && nextOutput < node.getOutputCount()) {
            signal = node.getOutput(nextOutput++);
        }
        // The signal is null when the node has run out of inputs or outputs, and also for a port
        // that is neither kind. Both count as a mismatch.
        if (signal == nullptr || signal->getName() != port->getName() ||
            signal->getType() != port->getType()) {
            matches = false;
            break;
        }
    }
    // The counters catch signals that the node has gained: with ports a and b against inputs a, b,
    // c the loop finds no difference, but nextInput ends at 2, not 3. Returning here keeps port
    // positions that were arranged by hand.
    if (matches && nextInput == node.getInputCount() && nextOutput == node.getOutputCount()) {
        return;
    }

    const auto inputs = static_cast<int32_t>(node.getInputCount());
    const auto outputs = static_cast<int32_t>(node.getOutputCount());
    const int32_t needed = std::max(inputs, outputs) * 16 + 16;
    // Growing is always allowed, as the new rows need the space. Shrinking could cut off other
    // graphics, so it needs the frame to be the only one. Going from 2 to 3 inputs raises a height
    // of 48 to 64; going back lowers it again only for a bare frame. The width stays as it is.
    if (needed > m_height || (needed < m_height && frame != nullptr && m_graphics.size() == 1)) {
        m_height = needed;
        if (frame != nullptr) {
            // Keeps the rectangle equal to the block's size, so that the next call finds it as the
            // frame again.
            frame->setY2(needed);
        }
    }
    // Port instances of open schematics may still hold the old ports; the
    // shared pointers keep those alive until the last holder lets go.
    rebuildPorts(node);
}
