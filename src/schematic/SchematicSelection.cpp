// Selection as a whole and the exchange of selected elements with the
// clipboard.
//
// The clipboard carries the partial form of the `schematic` element:
//
//     <schematic partial="true">
//        <binstance name="Gain1" .../>
//        <connection name="in" port1="in.o" port2="Gain1.i">...</connection>
//     </schematic>
//
// Pasting merges it through the document's reader, so clashing names get
// numbers and the pasted wires follow their renamed instances. The document
// remembers the text it last copied: pasting that text again lands two grid
// steps further each time instead of on top of the previous copy.

#include "compiler/SchematicTranslator.h"
#include "foundation/Log.h"
#include "foundation/Xml.h"
#include "platform/Clipboard.h"
#include "platform/Geometry.h"
#include "schematic/Schematic.h"

#include <algorithm>
#include <sstream>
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

void Schematic::selectAll() {
    for (const auto& instance : m_instances) {
        instance->setSelected(true);
    }
    for (const auto& connection : m_connections) {
        connection->setSelected(true);
    }
}

void Schematic::selectInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    for (const auto& instance : m_instances) {
        if (instance->isInsideRect(x1, y1, x2, y2)) {
            instance->setSelected(true);
        }
    }
    for (const auto& connection : m_connections) {
        if (connection->isInsideRect(x1, y1, x2, y2)) {
            connection->setSelected(true);
        }
    }
}

bool Schematic::hasSelection() const {
    return getFirstSelected() != nullptr;
}

SchematicElement* Schematic::getFirstSelected() const {
    for (const auto& instance : m_instances) {
        if (instance->isSelected()) {
            return instance.get();
        }
    }
    for (const auto& connection : m_connections) {
        if (connection->isSelected()) {
            return connection.get();
        }
    }
    return nullptr;
}

// ---- Clipboard ----

void Schematic::writeSelection(std::ostream& out, const std::string& indent) const {
    const std::string inner = indent + "   ";
    out << indent << "<schematic partial=\"true\">\n";
    for (const auto& instance : m_instances) {
        if (instance->isSelected()) {
            instance->writeXml(out, inner);
        }
    }
    // A wire goes along even when its ends were not copied: pasted, it
    // attaches to the instances of those names in the target document.
    for (const auto& connection : m_connections) {
        if (connection->isSelected()) {
            connection->writeXml(out, inner);
        }
    }
    out << indent << "</schematic>\n";
}

void Schematic::copy(Clipboard& clipboard) {
    std::ostringstream out;
    writeSelection(out, "");
    std::string text = out.str();
    // A clipboard failure leaves the remembered text and offset as they were.
    clipboard.putText(CLIPBOARD_SCHEMATIC, text);
    m_copiedXml = std::move(text);
    m_pasteOffset = 0;
}

void Schematic::cut(Clipboard& clipboard) {
    copy(clipboard);
    deleteSelection();
    // The first paste of the cut text lands where the elements were.
    m_copiedXml.clear();
    setModified();
}

void Schematic::paste(Clipboard& clipboard) {
    const std::string text = clipboard.getText(CLIPBOARD_SCHEMATIC);
    const std::unique_ptr<XmlNode> root = parseText(text, "clipboard");
    const XmlElement* element = root != nullptr ? root->asElement() : nullptr;
    if (element == nullptr || !holdsElements(*element)) {
        return;
    }

    // A read that fails leaves the document as it was; the entry is recorded
    // only once the read succeeded, so a failed paste is no step either.
    std::string before = snapshotText();
    clearSelection();
    const size_t firstPasted = m_connections.size();
    readXml(*element, true);
    pushUndo("Paste", std::move(before));
    if (dropSecondDrivers(firstPasted) > 0) {
        update();
    }
    // A drag still open must not swallow the offset move, which is a step of its own.
    endGesture();
    if (text == m_copiedXml) {
        // Saturates instead of overflowing for an absurd grid; the move is
        // clamped to the sheet anyway.
        m_pasteOffset = saturateToInt(int64_t{m_pasteOffset} + 2 * int64_t{m_gridSize});
        moveSelection(m_pasteOffset, m_pasteOffset);
    } else {
        m_pasteOffset = 0;
        m_copiedXml = text;
    }
    // The user's next drag is a step of its own, not part of the paste.
    endGesture();
    setModified();
}

size_t Schematic::dropSecondDrivers(size_t first) {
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
    for (size_t i = 0; i < first && i < m_connections.size(); ++i) {
        const auto [end1, end2] = inputEnds(*m_connections[i]);
        driven.insert(end1);
        driven.insert(end2);
    }
    driven.erase(nullptr);

    std::unordered_set<const Connection*> dropped;
    for (size_t i = first; i < m_connections.size(); ++i) {
        const Connection& connection = *m_connections[i];
        const auto [end1, end2] = inputEnds(connection);
        const PortInstance* taken = nullptr;
        for (const PortInstance* end : {end1, end2}) {
            if (end != nullptr && driven.count(end) != 0) {
                taken = end;
            }
        }
        if (taken != nullptr) {
            // Named by its ends: the net names of the read are not the pasted ones.
            const PortInstance* other =
                taken == connection.getPort1() ? connection.getPort2() : connection.getPort1();
            Log::note(getFilename() + ": Removed pasted connection from \"" + portReference(*other) +
                      "\" to \"" + portReference(*taken) + "\": the input is already connected.");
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
    return removeConnectionsIf([&dropped](const Connection& c) { return dropped.count(&c) != 0; });
}
