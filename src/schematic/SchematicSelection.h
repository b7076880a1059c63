#pragma once
/// The selection of a schematic as a whole and the exchange of selected
/// elements with the clipboard. The document owns one and delegates its
/// selection and clipboard operations to it; the selected state itself stays
/// on the elements.
///
/// The clipboard carries the partial form of the `schematic` element:
///
///     <schematic partial="true">
///        <binstance name="Gain1" .../>
///        <connection name="in" port1="in.o" port2="Gain1.i">...</connection>
///     </schematic>
///
/// Pasting merges it through the document's reader, so clashing names get
/// numbers and the pasted wires follow their renamed instances. The unit
/// remembers the text it last copied: pasting that text again lands two grid
/// steps further each time instead of on top of the previous copy. What is
/// pasted beyond the sheet's edges grows the sheet, so that nothing pasted
/// lies out of sight.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

class Clipboard;
class Schematic;
class SchematicElement;

class SchematicSelection {
public:
    /// The document owns the selection and outlives it.
    explicit SchematicSelection(Schematic& document) : m_document(document) {}
    SchematicSelection(const SchematicSelection&) = delete;
    SchematicSelection& operator=(const SchematicSelection&) = delete;

    void clear();
    void selectAll();
    void selectInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool hasSelection() const;
    SchematicElement* getFirstSelected() const;
    void writeSelection(std::ostream& out, const std::string& indent) const;
    void copy(Clipboard& clipboard);
    void cut(Clipboard& clipboard);
    void paste(Clipboard& clipboard);

private:
    /// Drops, with a log note, each connection from position `first` on whose
    /// input end already has a driver; their number.
    size_t dropSecondDrivers(size_t first);
    /// Widens and heightens the sheet, as far as it may grow, until the
    /// selected elements, moved by `offset` both ways, lie on it with their
    /// pins, a grid step from its edges.
    void growSheetToHoldSelection(int32_t offset = 0);
    /// Moved by `offset` right and down, no selected instance would pass the sheet's edge.
    bool selectionMovesFreely(int32_t offset) const;

    Schematic& m_document;
    /// The text last copied, or last pasted as a new text; never stored.
    std::string m_copiedXml;
    /// How far the last paste of m_copiedXml was moved.
    int32_t m_pasteOffset = 0;
};
