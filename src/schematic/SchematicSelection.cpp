// The selection of a schematic and its exchange with the clipboard.

#include "schematic/SchematicSelection.h"

#include "compiler/SchematicTranslator.h"
#include "foundation/ApplicationException.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "platform/Clipboard.h"
#include "platform/Geometry.h"
#include "schematic/Schematic.h"
#include "schematic/SchematicCommit.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

/// Whether a parsed clipboard text holds anything the reader would add.
bool holdsElements(const XmlElement& root) {
    if (root.getName() != "schematic") {
        return false;
    }
    const auto& children = root.children();
    return std::any_of(children.begin(), children.end(), [](const auto& node) {
        return node->isElement() && SchematicTranslator::isElementTag(node->getName());
    });
}

std::string portReference(const PortInstance& port) {
    return SchematicTranslator::portReference(port.getInstanceName(), port.getName());
}

} // namespace

// ---- Selection ----

void SchematicSelection::clear() {
    for (const auto& instance : m_document.getInstances()) {
        instance->setSelected(false);
    }
    for (const auto& connection : m_document.getConnections()) {
        connection->setSelected(false);
    }
}

void SchematicSelection::selectAll() {
    for (const auto& instance : m_document.getInstances()) {
        instance->setSelected(true);
    }
    for (const auto& connection : m_document.getConnections()) {
        connection->setSelected(true);
    }
}

void SchematicSelection::selectInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    for (const auto& instance : m_document.getInstances()) {
        if (instance->isInsideRect(x1, y1, x2, y2)) {
            instance->setSelected(true);
        }
    }
    for (const auto& connection : m_document.getConnections()) {
        if (connection->isInsideRect(x1, y1, x2, y2)) {
            connection->setSelected(true);
        }
    }
}

bool SchematicSelection::hasSelection() const {
    return getFirstSelected() != nullptr;
}

SchematicElement* SchematicSelection::getFirstSelected() const {
    for (const auto& instance : m_document.getInstances()) {
        if (instance->isSelected()) {
            return instance.get();
        }
    }
    for (const auto& connection : m_document.getConnections()) {
        if (connection->isSelected()) {
            return connection.get();
        }
    }
    return nullptr;
}

// ---- Clipboard ----

void SchematicSelection::writeSelection(std::ostream& out, const std::string& indent) const {
    const std::string inner = indent + "   ";
    out << indent << "<schematic partial=\"true\">\n";
    for (const auto& instance : m_document.getInstances()) {
        if (instance->isSelected()) {
            instance->writeXml(out, inner);
        }
    }
    // A wire goes along even when its ends were not copied: pasted, it
    // attaches to the instances of those names in the target document.
    for (const auto& connection : m_document.getConnections()) {
        if (connection->isSelected()) {
            connection->writeXml(out, inner);
        }
    }
    out << indent << "</schematic>\n";
}

void SchematicSelection::copy(Clipboard& clipboard) {
    std::ostringstream out;
    writeSelection(out, "");
    std::string text = out.str();
    // A clipboard failure leaves the remembered text and offset as they were.
    clipboard.putText(CLIPBOARD_SCHEMATIC, text);
    m_copiedXml = std::move(text);
    m_pasteOffset = 0;
}

void SchematicSelection::cut(Clipboard& clipboard) {
    copy(clipboard);
    m_document.deleteSelection();
    // The first paste of the cut text lands where the elements were.
    m_copiedXml.clear();
    m_document.setModified();
}

void SchematicSelection::paste(Clipboard& clipboard) {
    const std::string text = clipboard.getText(CLIPBOARD_SCHEMATIC);
    const std::unique_ptr<XmlNode> root = Schematic::parseText(text, "clipboard");
    const XmlElement* element = root != nullptr ? root->asElement() : nullptr;
    if (element == nullptr || !holdsElements(*element)) {
        return;
    }

    // The paste, the room it takes on the sheet and its offset move are one
    // step, which one undo takes back whole. The reader keeps nothing of a
    // read that fails, so a failed paste is no step.
    SchematicCommit commit(m_document, "Paste");
    clear();
    m_document.readXml(*element, true, Schematic::UnknownBlocks::Drop,
                       [this](size_t first) { dropSecondDrivers(first); });
    growSheetToHoldSelection();
    if (text == m_copiedXml) {
        // Saturates instead of overflowing for an absurd grid; the move is
        // clamped to the sheet anyway.
        const int32_t offset = saturateToInt(int64_t{m_pasteOffset} + 2 * int64_t{m_document.getGridSize()});
        // Room first: a move clamped to the sheet's edge would put a copy
        // pasted in a corner onto the one pasted before it, off the grid.
        // A sheet that cannot grow so far takes no copy there at all.
        growSheetToHoldSelection(offset);
        if (!selectionMovesFreely(offset)) {
            throw ApplicationException("No room on the sheet for another copy: a sheet grows to " +
                                       std::to_string(Options::maxSheetSize) + " × " +
                                       std::to_string(Options::maxSheetSize) + " at most.");
        }
        m_pasteOffset = offset;
        m_document.moveSelection(m_pasteOffset, m_pasteOffset);
        // The move keeps the instances on the sheet, not the wires they take along.
        growSheetToHoldSelection();
    } else {
        m_pasteOffset = 0;
        m_copiedXml = text;
    }
    commit.push();
    // The user's next drag is a step of its own, not part of the paste.
    m_document.endGesture();
    m_document.setModified();
}

void SchematicSelection::growSheetToHoldSelection(int32_t offset) {
    // A grown sheet is updated, and port alignment, which looks no farther
    // than the sheet's height, may then move what was pasted farther out:
    // grow again until the sheet holds it. It only grows, up to its largest size.
    for (;;) {
        int64_t right = 0;
        int64_t bottom = 0;
        const auto reach = [&right, &bottom, offset](int64_t x, int64_t y) {
            right = std::max(right, x + offset);
            bottom = std::max(bottom, y + offset);
        };
        for (const auto& instance : m_document.getInstances()) {
            if (instance->isSelected()) {
                reach(instance->getRight(), instance->getBottom());
                // Pins stand out of the body.
                for (const auto& port : instance->getPorts()) {
                    reach(port->getConnectionX(), port->getConnectionY());
                }
            }
        }
        for (const auto& connection : m_document.getConnections()) {
            if (connection->isSelected()) {
                for (int i = 0; i < connection->getCount(); ++i) {
                    reach(connection->getPointX(i), connection->getPointY(i));
                }
            }
        }
        const int32_t width = m_document.getWidth();
        const int32_t height = m_document.getHeight();
        // A grid step of room, so that nothing pasted sits on the sheet's edge.
        m_document.growSheet(right, bottom, std::max(m_document.getGridSize(), 0));
        if (m_document.getWidth() == width && m_document.getHeight() == height) {
            return;
        }
    }
}

bool SchematicSelection::selectionMovesFreely(int32_t offset) const {
    // As far as `Schematic::moveSelection` moves the instances before the
    // sheet's edge stops it.
    for (const auto& instance : m_document.getInstances()) {
        if (instance->isSelected() && (int64_t{instance->getRight()} + offset > m_document.getWidth() ||
                                       int64_t{instance->getBottom()} + offset > m_document.getHeight())) {
            return false;
        }
    }
    return true;
}

size_t SchematicSelection::dropSecondDrivers(size_t first) {
    // An input takes one driver: the wires that were there before the paste
    // keep theirs, and of two pasted wires into one input the first stays.
    std::unordered_set<const PortInstance*> driven;
    const auto inputEnds = [](const Connection& connection) {
        std::pair<const PortInstance*, const PortInstance*> ends{nullptr, nullptr};
        if (connection.getPort1()->getKind() == PortKind::Input) {
            ends.first = connection.getPort1();
        }
        if (connection.getPort2()->getKind() == PortKind::Input) {
            ends.second = connection.getPort2();
        }
        return ends;
    };
    const Schematic::ConnectionList& connections = m_document.getConnections();
    for (size_t i = 0; i < first && i < connections.size(); ++i) {
        const auto [end1, end2] = inputEnds(*connections[i]);
        driven.insert(end1);
        driven.insert(end2);
    }
    driven.erase(nullptr);

    const KeptElements& kept = m_document.getKeptElements();
    std::unordered_set<const Connection*> dropped;
    for (size_t i = first; i < connections.size(); ++i) {
        const Connection& connection = *connections[i];
        const auto [end1, end2] = inputEnds(connection);
        const PortInstance* taken = nullptr;
        for (const PortInstance* end : {end1, end2}) {
            // A kept wire into the input was there before the paste too.
            if (end != nullptr &&
                (driven.count(end) != 0 || kept.touchesPort(end->getInstanceName(), end->getName()))) {
                taken = end;
            }
        }
        if (taken != nullptr) {
            // Named by its ends: the net names of the read are not the pasted ones.
            const PortInstance* other =
                taken == connection.getPort1() ? connection.getPort2() : connection.getPort1();
            Log::note(m_document.getFilename() + ": Removed pasted connection from \"" +
                      portReference(*other) + "\" to \"" + portReference(*taken) +
                      "\": the input is already connected.");
            dropped.insert(&connection);
            continue;
        }
        if (end1 != nullptr) {
            driven.insert(end1);
        }
        if (end2 != nullptr) {
            driven.insert(end2);
        }
    }
    if (dropped.empty()) {
        return 0;
    }
    return m_document.removeConnectionsIf([&dropped](const Connection& c) { return dropped.count(&c) != 0; });
}
