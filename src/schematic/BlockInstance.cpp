// Block instances: one use of a block definition on a schematic sheet.

#include "schematic/BlockInstance.h"

#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/Geometry.h"
#include "schematic/KeptElements.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ostream>
#include <unordered_set>

namespace {

/// The shortest text that the reader (a double, then a float) turns back into
/// the same scale: six digits moved a stretched block's pins on reopening.
std::string scaleText(float scale) {
    // The shortest form of a float or a double takes some two dozen characters at most, so the
    // buffer suffices and the result's error code is not looked at.
    char buffer[64];
    const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, scale);
    std::string text(buffer, shortest.ptr);
    // Goes the reader's way, text to double to float, and compares the outcome with the scale
    // itself.
    if (static_cast<float>(parseDouble(text)) != scale) {
        // A float's shortest text can round the other way once read as a double.
        const auto exact = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(scale));
        // The shortest text of the double reads back as that same double, which narrows to the
        // float it was widened from.
        text.assign(buffer, exact.ptr);
    }
    return text;
}

/// The file's record of a port the block lacks, as the port instance shown
/// would write it where that needs nothing of the port: its pin and wire
/// end as whole numbers, the wire end only where it is not the pin. Kept as
/// read, a hand-written record would save otherwise than the sheet shown.
std::unique_ptr<XmlNode> keptPortRecord(const XmlElement& element) {
    // The four coordinates are held back here and added after the other attributes, in the order
    // x, conx, y, cony. A record with x 8, conx 8, y 4 and cony 12 becomes x 8, y 4, cony 12: conx
    // equals the pin and is left out.
    auto record = std::make_unique<XmlElement>(element.getName());
    for (const auto& [name, value] : element.attributes()) {
        if (name != "x" && name != "y" && name != "conx" && name != "cony") {
            record->setAttribute(name, value);
        }
    }
    for (const auto& [pin, end] : {std::pair{"x", "conx"}, std::pair{"y", "cony"}}) {
        const int at = element.getInt(std::string("@") + pin);
        record->setAttribute(pin, std::to_string(at));
        if (element.hasAttribute(end) && element.getInt(std::string("@") + end) != at) {
            record->setAttribute(end, std::to_string(element.getInt(std::string("@") + end)));
        }
    }
    // Only child elements are copied; `asElement` gives null for other nodes, so text between the
    // elements is not kept.
    for (const auto& child : element.children()) {
        if (const XmlElement* inner = child->asElement()) {
            record->addChild(KeptElements::copyOf(*inner));
        }
    }
    return record;
}

} // namespace

// ---- SizeBox ----

SizeBox::SizeBox(BlockInstance* instance)
    : SchematicElement(instance->getName() + ".sizebox"), m_instance(instance) {}

// The handle is a square reaching 4 units to each side of the body's lower right corner. With the
// corner at (100, 60), x from 96 to 104 and y from 56 to 64 hit it. The corner is asked of the
// instance each time, so a move or resize needs no update here. The differences are taken in 64
// bits, where they cannot overflow.
SchematicElement* SizeBox::hitTest(int32_t x, int32_t y) {
    if (std::abs(int64_t{x} - m_instance->getRight()) <= 4 &&
        std::abs(int64_t{y} - m_instance->getBottom()) <= 4) {
        return this;
    }
    return nullptr;
}

// ---- BlockInstance ----

BlockInstance::BlockInstance(std::string name, std::shared_ptr<Block> block, int32_t x, int32_t y)
    : SchematicElement(std::move(name)), m_block(std::move(block)), m_x(x), m_y(y) {
    // Comes before everything that reads the block; the rest of the class uses `m_block` without
    // testing it.
    if (m_block == nullptr) {
        throw internalError("BlockInstance::BlockInstance()", "No block.");
    }
    addPortsFromBlock();
    // Not marked as defaulted: a newly placed instance writes its constants out, and so keeps
    // these values if the block's own change later.
    addMissingConstants(false);
    takeDisplayFromBlock();
    // Instances of input and output blocks hold port records of their own from the start.
    // `writeXml` therefore writes their ports, and `updateInheritedPorts` leaves them alone.
    m_portsInherited = !(m_block->isInput() || m_block->isOutput());
    if (m_block->getAllowResize()) {
        m_sizeBox = std::make_unique<SizeBox>(this);
    }
    m_nameLabel = std::make_unique<EditableText>(this);
}

// Builds the instance from its element in the file. Ports and constants come from `readXml`, which
// fills in from the block what the element does not list.
BlockInstance::BlockInstance(const XmlElement& element, std::string name, std::shared_ptr<Block> block,
                             UnknownPorts unknownPorts)
    : SchematicElement(std::move(name)), m_block(std::move(block)) {
    if (m_block == nullptr) {
        throw internalError("BlockInstance::BlockInstance()", "No block.");
    }
    // Must come before `readXml`, which overrides only the display settings its element names; the
    // others keep the block's values taken here.
    takeDisplayFromBlock();
    readXml(element, unknownPorts);
    if (m_block->getAllowResize()) {
        m_sizeBox = std::make_unique<SizeBox>(this);
    }
    m_nameLabel = std::make_unique<EditableText>(this);
}

BlockInstance::~BlockInstance() = default;

// Copies the block's settings as they are now. A later change in the block does not reach the
// instance until this runs again.
void BlockInstance::takeDisplayFromBlock() {
    m_useBlockDisplay = true;
    m_showName = m_block->getShowInstanceName();
    m_namePosition = m_block->getInstanceNamePosition();
    m_showBlockName = m_block->getShowBlockName();
    m_blockNamePosition = m_block->getBlockNamePosition();
    m_showPortNames = m_block->getShowPortNames();
    m_portNamesInside = m_block->getPortNamesInside();
}

void BlockInstance::addPortsFromBlock() {
    for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
        m_ports.push_back(std::make_unique<PortInstance>(port->getName(), port, this));
    }
}

// Adds a copy of each block constant the instance has none of by name. `defaulted` marks the
// copies as taken from the block, and `writeXml` leaves those out.
void BlockInstance::addMissingConstants(bool defaulted) {
    std::unordered_set<std::string> present;
    for (const auto& constant : m_constants) {
        present.insert(constant->getName());
    }
    for (const auto& constant : m_block->getConstants()) {
        // The insert tells whether the name was new, so a name the block lists twice is added
        // once.
        if (present.insert(constant->getName()).second) {
            auto copy = std::make_unique<Constant>(*constant);
            copy->setDefaulted(defaulted);
            addConstant(std::move(copy));
        }
    }
}

// The half added before the cut rounds to the nearest unit. A block 33 wide at scale 1.5 and x 10
// ends at 59.5, and 60.0 is cut to 60. The lower edge and the two conversions below round the same
// way.
int32_t BlockInstance::getRight() const {
    return truncateToInt(static_cast<double>(m_block->getWidth()) * m_scaleX + m_x + 0.5);
}

int32_t BlockInstance::getBottom() const {
    return truncateToInt(static_cast<double>(m_block->getHeight()) * m_scaleY + m_y + 0.5);
}

int32_t BlockInstance::toSchematicX(int32_t lx) const {
    return truncateToInt(m_x + static_cast<double>(lx) * m_scaleX + 0.5);
}

int32_t BlockInstance::toSchematicY(int32_t ly) const {
    return truncateToInt(m_y + static_cast<double>(ly) * m_scaleY + 0.5);
}

// The first port stands for the whole instance, here and in `setPortType`; without ports the type
// is empty.
std::string BlockInstance::getPortType() const {
    return m_ports.empty() ? std::string() : m_ports.front()->getType();
}

// Gives the first port instance of that name, or null. The instance keeps ownership of it.
PortInstance* BlockInstance::findPort(const std::string& name) const {
    for (const auto& port : m_ports) {
        if (port->getName() == name) {
            return port.get();
        }
    }
    return nullptr;
}

Constant* BlockInstance::findConstant(const std::string& name) const {
    for (const auto& constant : m_constants) {
        if (constant->getName() == name) {
            return constant.get();
        }
    }
    return nullptr;
}

void BlockInstance::setPortType(const std::string& type) {
    if (m_ports.empty()) {
        return;
    }
    PortInstance& port = *m_ports.front();
    // Taken before the change, to tell afterwards whether the type is a new one.
    const std::string old = port.getType();
    port.setType(type);
    // A type of its own is stored with the port instances: ports that still
    // followed the block (a file that listed none) would lose it on saving.
    if (type != old) {
        m_portsInherited = false;
    }
}

// The position stops at 0 on each axis: x 5 moved by -8 becomes 0, not -3. The sum is made in 64
// bits so that a large step saturates instead of overflowing.
void BlockInstance::move(int32_t dx, int32_t dy) {
    m_x = saturateToInt(std::max<int64_t>(0, int64_t{m_x} + dx));
    m_y = saturateToInt(std::max<int64_t>(0, int64_t{m_y} + dy));
}

// Takes the wanted lower right corner and turns it into scales; the upper left corner stays. The
// body keeps at least 16 units each way: at x 100 a right edge of 104 becomes 116, and a block 32
// wide gets scale 0.5.
void BlockInstance::resize(int32_t right, int32_t bottom) {
    const int64_t r = std::max<int64_t>(right, int64_t{m_x} + 16);
    const int64_t b = std::max<int64_t>(bottom, int64_t{m_y} + 16);
    // A block without width has no scale to work out, and the division would be by zero; the old
    // scale stays. The height is treated alike.
    if (m_block->getWidth() != 0) {
        m_scaleX = static_cast<float>(static_cast<double>(r - m_x) / m_block->getWidth());
    }
    if (m_block->getHeight() != 0) {
        m_scaleY = static_cast<float>(static_cast<double>(b - m_y) / m_block->getHeight());
    }
}

// Takes ownership of the constant. Only a shown one gets a label, which `m_constantLabels` owns
// while the constant merely points to it. The labels are held by pointer, so they stay in place
// when that list grows.
void BlockInstance::addConstant(std::unique_ptr<Constant> constant) {
    // A copied constant may still point to the label of the one it was copied from.
    constant->setLabel(nullptr);
    if (constant->getShow()) {
        m_constantLabels.push_back(std::make_unique<EditableText>(this));
        constant->setLabel(m_constantLabels.back().get());
    }
    constant->setDoc("");
    m_constants.push_back(std::move(constant));
}

// Finds the constant by the identity of its label, as a hit on the sheet delivers it. A label of
// no constant here changes nothing.
void BlockInstance::setConstantValue(const EditableText* label, const std::string& value) {
    // Constants that are not shown have a null label, so a null argument would match the first of
    // them.
    if (label == nullptr) {
        return;
    }
    for (const auto& constant : m_constants) {
        if (constant->getLabel() == label) {
            constant->setValue(value);
            return;
        }
    }
}

// Brings position and direction of the ports in line with the block, and tells whether anything
// moved. Instances with port records of their own are left as they are.
bool BlockInstance::updateInheritedPorts() {
    if (!m_portsInherited) {
        return false;
    }
    bool changed = false;
    for (const auto& instance : m_ports) {
        const std::shared_ptr<Port> port = m_block->findPort(instance->getName());
        // Inherited ports were all made from the block's list, so one the block no longer has
        // means that the two fell out of step. Ports before it in the list may already be updated
        // when this throws.
        if (port == nullptr) {
            throw internalError("BlockInstance::updateInheritedPorts()", "Port " + instance->getName() +
                                                                             " not found in block " +
                                                                             m_block->getName() + ".");
        }
        if (port->getX() != instance->getX() || port->getY() != instance->getY() ||
            port->getDir() != instance->getDir()) {
            instance->setPosition(port->getX(), port->getY());
            instance->setDir(port->getDir());
            changed = true;
        }
    }
    return changed;
}

// Gives the names of the block's ports the records refer to, in the order of the file.
// `findKeptPort` searches by the port instance's own name, which is another attribute.
std::vector<std::string> BlockInstance::getKeptPortNames() const {
    std::vector<std::string> names;
    for (const KeptPort& kept : m_keptPorts) {
        names.push_back(kept.node->asElement()->getValue("@port"));
    }
    return names;
}

const XmlElement* BlockInstance::findKeptPort(const std::string& name) const {
    // The wire ends name a port instance as its element's `name` does (`readXml`).
    for (const KeptPort& kept : m_keptPorts) {
        if (kept.node->asElement()->getValue("@name") == name) {
            return kept.node->asElement();
        }
    }
    return nullptr;
}

// A kept record can be shown again once the block has a port of that name. It does not count while
// a port instance of that name already stands on the sheet.
bool BlockInstance::hasKeptPortToShow() const {
    return std::any_of(m_keptPorts.begin(), m_keptPorts.end(), [this](const KeptPort& kept) {
        const std::string port = kept.node->asElement()->getValue("@port");
        return m_block->findPort(port) != nullptr && findPort(port) == nullptr;
    });
}

// The two attributes are compared one by one, so a record whose `name` differs from its `port`
// changes only where the old name stands. Returns whether any record changed.
bool BlockInstance::renameKeptPorts(const std::string& oldName, const std::string& newName) {
    bool changed = false;
    for (const KeptPort& kept : m_keptPorts) {
        XmlElement& element = *kept.node->asElement();
        for (const char* attribute : {"name", "port"}) {
            if (element.hasAttribute(attribute) && element.getValue(std::string("@") + attribute) == oldName) {
                element.setAttribute(attribute, newName);
                changed = true;
            }
        }
    }
    return changed;
}

// Gives a port instance the data of its kept record and the record's place in the order. With A,
// C, B shown and records B and D both read after A, taking B leaves A, B, C shown, and D then
// waits after two ports instead of one, still between B and C.
bool BlockInstance::takeKeptPort(PortInstance& port) {
    const auto taken = std::find_if(m_keptPorts.begin(), m_keptPorts.end(), [&port](const KeptPort& kept) {
        return kept.node->asElement()->getValue("@port") == port.getName();
    });
    const auto shown = std::find_if(m_ports.begin(), m_ports.end(),
                                    [&port](const auto& owned) { return owned.get() == &port; });
    // Without a record for the port, or with a port of another instance, nothing has been changed
    // yet.
    if (taken == m_keptPorts.end() || shown == m_ports.end()) {
        return false;
    }
    port.readStored(*taken->node->asElement());
    // The port instance leaves its place, and the kept ones after that place
    // move up by one; then it takes the kept one's place, before the kept
    // ones that were written after it.
    const std::size_t from = std::size_t(shown - m_ports.begin());
    // Only the owning pointer moves, not the object, so `port` and other pointers to it remain
    // good.
    std::unique_ptr<PortInstance> moved = std::move(*shown);
    m_ports.erase(shown);
    for (KeptPort& kept : m_keptPorts) {
        kept.shownBefore -= kept.shownBefore > from ? 1 : 0;
    }
    // The recorded place may lie past the end of the list as it is now; the port then goes last.
    const std::size_t slot = std::min(taken->shownBefore, m_ports.size());
    m_ports.insert(m_ports.begin() + std::ptrdiff_t(slot), std::move(moved));
    for (auto kept = m_keptPorts.begin(); kept != m_keptPorts.end(); ++kept) {
        // Among records waiting at the same place, list order is file order: those before the
        // taken one stay in front of the port, those after it follow.
        if (kept->shownBefore > slot || (kept->shownBefore == slot && kept > taken)) {
            ++kept->shownBefore;
        }
    }
    // Comes last, because the loop above still compares positions with `taken`.
    m_keptPorts.erase(taken);
    return true;
}

// Kept constants use the same record type as kept ports, with `shownBefore` counting constants.
std::vector<std::string> BlockInstance::getKeptConstantNames() const {
    std::vector<std::string> names;
    for (const KeptPort& kept : m_keptConstants) {
        names.push_back(kept.node->asElement()->getValue("@name"));
    }
    return names;
}

const XmlElement* BlockInstance::findKeptConstant(const std::string& name) const {
    for (const KeptPort& kept : m_keptConstants) {
        if (kept.node->asElement()->getValue("@name") == name) {
            return kept.node->asElement();
        }
    }
    return nullptr;
}

// Needs no look at the constants shown, unlike the test for ports: the block having the name again
// is enough.
bool BlockInstance::hasKeptConstantToShow() const {
    return std::any_of(m_keptConstants.begin(), m_keptConstants.end(), [this](const KeptPort& kept) {
        return m_block->findConstant(kept.node->asElement()->getValue("@name")) != nullptr;
    });
}

// The smaller targets are asked before the body, since they may lie on it and the body would take
// every click inside its bounds. The name comes last, so where it overlaps the body the body is
// hit.
SchematicElement* BlockInstance::hitTest(int32_t x, int32_t y) {
    for (const auto& port : m_ports) {
        if (SchematicElement* hit = port->hitTest(x, y)) {
            return hit;
        }
    }
    if (m_sizeBox != nullptr) {
        if (SchematicElement* hit = m_sizeBox->hitTest(x, y)) {
            return hit;
        }
    }
    for (const auto& constant : m_constants) {
        if (EditableText* label = constant->getLabel()) {
            if (SchematicElement* hit = label->hitTest(x, y)) {
                return hit;
            }
        }
    }
    if (x >= m_x && y >= m_y && x <= getRight() && y <= getBottom()) {
        return this;
    }
    return m_nameLabel->hitTest(x, y);
}

// The whole body must lie within the rectangle; edges that coincide count as inside. The name and
// the constants' labels play no part.
bool BlockInstance::isInsideRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    return m_x >= left && m_y >= top && getRight() <= right && getBottom() <= bottom;
}

// The overlap runs from the larger of the near edges to the smaller of the far ones. Touching is
// enough: a body from 10 to 20 meets a rectangle from 20 to 30, as 20 >= 20.
bool BlockInstance::intersects(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    return std::min(getRight(), right) >= std::max(m_x, left) &&
           std::min(getBottom(), bottom) >= std::max(m_y, top);
}

// Graphics, size box and ports are drawn with the instance's record, in symbol units. The labels
// and names are drawn with the sheet's parameters, so the instance's stretch does not change their
// text height.
void BlockInstance::draw(Canvas& canvas, const SchematicDrawParams& params) {
    // The instance's own record maps symbol units onto the sheet.
    SchematicDrawParams record = params;
    // With a sheet offset of 10 and scale 2, an instance at x 100 gets offset 210; its own scale
    // of 1.5 makes the record's scale 3.
    record.offsetX = static_cast<float>(params.offsetX + static_cast<double>(m_x) * params.scaleX);
    record.offsetY = static_cast<float>(params.offsetY + static_cast<double>(m_y) * params.scaleY);
    record.scaleX = params.scaleX * m_scaleX;
    record.scaleY = params.scaleY * m_scaleY;
    record.lineColor = schematicBlue;
    record.penWidth = 3;
    // Pointing at the size box lights the whole instance, not just the handle.
    const bool lit = m_highlighted || (m_sizeBox != nullptr && m_sizeBox->isHighlighted());
    record.overrideLineColor = params.overrideLineColor || lit;
    record.overridePenWidth = params.overridePenWidth || m_selected;
    // Highlight and selection are marks for the screen; other output such as a printed sheet shows
    // neither.
    if (!params.onScreen) {
        record.overrideLineColor = false;
        record.overridePenWidth = false;
    }

    m_block->drawGraphics(canvas, record);

    for (const auto& constant : m_constants) {
        EditableText* label = constant->getLabel();
        if (label == nullptr) {
            continue;
        }
        // The label outlives a constant that is no longer shown, so it has to be hidden here.
        if (!constant->getShow()) {
            label->setVisible(false);
            continue;
        }
        // The constant's place is in symbol units. The record takes it to the screen, and the
        // sheet's own scale and offset take it back to sheet units, in which the label is drawn.
        label->setPosition(
            screenToSchematic(record.toScreenX(constant->getX()), params.scaleX, params.offsetX),
            screenToSchematic(record.toScreenY(constant->getY()), params.scaleY, params.offsetY));
        label->setVisible(true);
        // The label's text is set anew at each drawing, so a changed value needs no other update.
        label->setName(constant->getValue());
        label->setDir(Position::Middle);
        label->setHeight(params.constantTextHeight);
        label->draw(canvas, params);
    }

    if (m_sizeBox != nullptr) {
        m_sizeBox->draw(canvas, record);
    }
    for (const auto& port : m_ports) {
        port->draw(canvas, record);
    }

    if (m_showName || params.showAllNames) {
        // Held in 64 bits so that the sums for the midpoints cannot overflow.
        const int64_t right = getRight();
        const int64_t bottom = getBottom();
        switch (m_namePosition) {
        case Position::Up:
            m_nameLabel->setPosition(saturateToInt((m_x + right) / 2), m_y);
            break;
        case Position::Left:
            m_nameLabel->setPosition(m_x, saturateToInt((m_y + bottom) / 2));
            break;
        case Position::Right:
            m_nameLabel->setPosition(saturateToInt(right), saturateToInt((m_y + bottom) / 2));
            break;
        case Position::Down:
            m_nameLabel->setPosition(saturateToInt((m_x + right) / 2), saturateToInt(bottom));
            break;
        // Any other position leaves the label where it was last put.
        default:
            break;
        }
        m_nameLabel->setVisible(true);
        m_nameLabel->setName(m_name);
        m_nameLabel->setDir(m_namePosition);
        m_nameLabel->setHeight(params.nameTextHeight);
        m_nameLabel->draw(canvas, params);
    } else {
        m_nameLabel->setVisible(false);
    }

    if (m_showBlockName) {
        drawBlockName(canvas, params);
    }
}

// Works in screen coordinates, unlike the instance name, which is a label placed in sheet units.
void BlockInstance::drawBlockName(Canvas& canvas, const SchematicDrawParams& params) {
    const double u = params.unitScale;
    canvas.setFontHeight(truncateToInt(-static_cast<double>(params.nameTextHeight) * u));
    Color colour = schematicBlack;
    // A colour imposed by the caller comes first, then the highlight, which shows on the screen
    // only.
    if (params.overrideLineColor) {
        colour = params.lineColor;
    } else if (m_highlighted && params.onScreen) {
        colour = schematicBlue;
    }
    canvas.setFontColor(colour);
    const std::string& text = m_block->getName();
    // Measured after the font height is set, since the extent depends on it.
    const Size extent = canvas.textExtent(text);
    const int64_t w = extent.cx;
    const int64_t h = extent.cy;
    const int64_t x1 = params.toScreenX(m_x);
    const int64_t y1 = params.toScreenY(m_y);
    const int64_t x2 = params.toScreenX(getRight());
    const int64_t y2 = params.toScreenY(getBottom());
    const double gap = 2.0 * u;
    double left = 0;
    double top = 0;
    switch (m_blockNamePosition) {
    case Position::Up:
        // With a body from 100 to 200 on the screen and a text 40 wide, the text starts at (300 -
        // 40) / 2 = 130 and ends at 170, centred on the body.
        left = static_cast<double>((x1 + x2 - w) / 2);
        top = static_cast<double>(y1 - h) - gap;
        break;
    case Position::Left:
        left = static_cast<double>(x1 - w) - gap;
        top = static_cast<double>((y1 + y2 - h) / 2);
        break;
    case Position::Right:
        left = static_cast<double>(x2) + gap;
        top = static_cast<double>((y1 + y2 - h) / 2);
        break;
    case Position::Down:
        left = static_cast<double>((x1 + x2 - w) / 2);
        top = static_cast<double>(y2) + gap;
        break;
    default: // No side named: centred on the body.
        left = static_cast<double>((x1 + x2 - w) / 2);
        top = static_cast<double>((y1 + y2 - h) / 2);
        break;
    }
    canvas.textOut(truncateToInt(left), truncateToInt(top), text);
}

void BlockInstance::writeXml(std::ostream& out, const std::string& indent) const {
    // When nothing differs from the block, the element is written without content. Kept constants
    // count as content; kept ports need no test, as `readXml` collects them only when it also
    // clears `m_portsInherited`.
    const bool empty = m_useBlockDisplay && m_portsInherited && m_keptConstants.empty() &&
                       std::all_of(m_constants.begin(), m_constants.end(),
                                   [](const auto& constant) { return constant->isDefaulted(); });
    out << indent << "<binstance name=\"" << xmlEscape(m_name) << "\" block=\""
        << xmlEscape(m_block->getName()) << "\" x=\"" << m_x << "\" y=\"" << m_y << '"';
    // A scale of 1 is left out; `readXml` turns a scale of 0 into 1.
    if (m_scaleX != 1.0f) {
        out << " scalex=\"" << scaleText(m_scaleX) << '"';
    }
    if (m_scaleY != 1.0f) {
        out << " scaley=\"" << scaleText(m_scaleY) << '"';
    }
    if (empty) {
        out << "/>\n";
        return;
    }
    out << ">\n";
    const std::string inner = indent + "   ";
    // The three settings are written together, so an element that named only one of them is saved
    // with all three.
    if (!m_useBlockDisplay) {
        out << inner << "<instancename show=\"" << xmlBool(m_showName) << "\" position=\""
            << positionName(m_namePosition) << "\"/>\n";
        out << inner << "<blockname show=\"" << xmlBool(m_showBlockName) << "\" position=\""
            << positionName(m_blockNamePosition) << "\"/>\n";
        out << inner << "<portnames show=\"" << xmlBool(m_showPortNames) << "\" inside=\""
            << xmlBool(m_portNamesInside) << "\"/>\n";
    }
    if (!m_portsInherited) {
        // Each kept one goes back where it was read among the others.
        std::size_t next = 0;
        // Relies on the kept records being in ascending order of `shownBefore`, as reading and
        // `takeKeptPort` leave them. With A and C shown and B kept after one port, the first round
        // writes A, the second writes B and then C.
        const auto writeKept = [&](std::size_t position, bool last) {
            while (next < m_keptPorts.size() && (last || m_keptPorts[next].shownBefore <= position)) {
                KeptElements::writeElement(out, *m_keptPorts[next].node->asElement(), inner);
                ++next;
            }
        };
        for (std::size_t i = 0; i < m_ports.size(); ++i) {
            writeKept(i, false);
            m_ports[i]->writeXml(out, inner);
        }
        // Writes whatever is left, including records whose place lies past the end of the list.
        writeKept(m_ports.size(), true);
    }
    // A kept constant goes back where it was read among the others; a
    // defaulted one stays unwritten, as the element had it.
    std::size_t nextKept = 0;
    const auto writeKeptConstants = [&](std::size_t position, bool last) {
        while (nextKept < m_keptConstants.size() &&
               (last || m_keptConstants[nextKept].shownBefore <= position)) {
            KeptElements::writeElement(out, *m_keptConstants[nextKept].node->asElement(), inner);
            ++nextKept;
        }
    };
    // Defaulted constants are skipped but still counted, because `shownBefore` is a position in
    // the whole list.
    for (std::size_t i = 0; i < m_constants.size(); ++i) {
        writeKeptConstants(i, false);
        if (!m_constants[i]->isDefaulted()) {
            m_constants[i]->writeXml(out, inner);
        }
    }
    writeKeptConstants(m_constants.size(), true);
    out << indent << "</binstance>\n";
}

// Expects the display settings to be taken from the block already and the lists of ports and
// constants to be empty, since it appends to them.
void BlockInstance::readXml(const XmlElement& element, UnknownPorts unknownPorts) {
    m_x = element.getInt("@x");
    // A position of 0 is looked up again under the other attribute name; if that gives 0 too, the
    // position is 0.
    if (m_x == 0) {
        m_x = element.getInt("@x1");
    }
    m_y = element.getInt("@y");
    if (m_y == 0) {
        m_y = element.getInt("@y1");
    }
    m_scaleX = static_cast<float>(element.getDouble("@scalex"));
    // A scale of 0 would collapse the body to nothing, so it counts as unscaled.
    if (m_scaleX == 0.0f) {
        m_scaleX = 1.0f;
    }
    m_scaleY = static_cast<float>(element.getDouble("@scaley"));
    if (m_scaleY == 0.0f) {
        m_scaleY = 1.0f;
    }

    // Any one of the display elements ends the use of the block's display as a whole, though the
    // settings not named keep the values copied from it.
    if (const XmlElement* child = element.getChildElement("instancename")) {
        m_useBlockDisplay = false;
        m_showName = child->getBool("@show", false);
        m_namePosition = positionFromWord(child->getValue("@position"));
    }
    // The older element name is read after the newer one, so it wins when both stand.
    for (const char* name : {"blockname", "componentname"}) {
        if (const XmlElement* child = element.getChildElement(name)) {
            m_useBlockDisplay = false;
            m_showBlockName = child->getBool("@show", false);
            m_blockNamePosition = positionFromWord(child->getValue("@position"));
        }
    }
    if (const XmlElement* child = element.getChildElement("portnames")) {
        m_useBlockDisplay = false;
        m_showPortNames = child->getBool("@show", false);
        m_portNamesInside = child->getBool("@inside", false);
    }

    // An element that lists no ports follows the block's, and goes on doing so after changes to it
    // through `updateInheritedPorts`.
    if (element.getChildElement("pinstance") == nullptr) {
        m_portsInherited = true;
        addPortsFromBlock();
    } else {
        m_portsInherited = false;
        std::unordered_set<std::string> present;
        // All children are walked in order, because the place of a kept record is the number of
        // ports read before it.
        for (const auto& node : element.children()) {
            const XmlElement* child = node->asElement();
            if (child == nullptr || child->getName() != "pinstance") {
                continue;
            }
            const std::string portName = child->getValue("@port");
            std::shared_ptr<Port> port = m_block->findPort(portName);
            if (port == nullptr && unknownPorts == UnknownPorts::Keep) {
                // The block lost the port since the file was written: the
                // file's record of it waits for the port to return.
                m_keptPorts.push_back({keptPortRecord(*child), m_ports.size()});
                continue;
            }
            // Reached only when the caller did not ask to keep unknown ports: the record is
            // dropped, and the log says so.
            if (port == nullptr) {
                Log::note("Removed unknown port \"" + portName + "\".");
                continue;
            }
            m_ports.push_back(std::make_unique<PortInstance>(*child, child->getValue("@name"), port, this));
            present.insert(m_ports.back()->getName());
        }
        // Ports the element does not list, such as those the block gained since, are added at the
        // end with the block's data.
        for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
            if (present.insert(port->getName()).second) {
                m_ports.push_back(std::make_unique<PortInstance>(port->getName(), port, this));
            }
        }
    }

    for (const auto& node : element.children()) {
        const XmlElement* child = node->asElement();
        if (child == nullptr || child->getName() != "constant") {
            continue;
        }
        const std::string constantName = child->getValue("@name");
        // A constant without a name is not kept, as no later constant of the block could be
        // matched to it; it falls to the removal below.
        if (m_block->findConstant(constantName) == nullptr && !constantName.empty() &&
            unknownPorts == UnknownPorts::Keep) {
            // The block lost the constant since the file was written: the
            // value the user gave it waits for the constant to return.
            m_keptConstants.push_back({KeptElements::copyOf(*child), m_constants.size()});
            continue;
        }
        if (m_block->findConstant(constantName) == nullptr) {
            Log::note("Removed unknown constant \"" + constantName + "\".");
            continue;
        }
        auto constant = std::make_unique<Constant>(*child);
        // Value blocks of 16 units stored their value label on the lower edge.
        if (m_block->getName() == "Value" && constant->getY() == 16 && m_block->getHeight() == 16) {
            constant->setY(8);
        }
        addConstant(std::move(constant));
    }
    // Marked as defaulted, so that saving does not write values the element never had. It runs
    // after the loop, when the names already present are known.
    addMissingConstants(true);
}
