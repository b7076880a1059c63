#pragma once
/// One typed connection point of a block definition: its name, its signal
/// type text, its kind, where its pin sits on the symbol, the side the pin
/// points to and up to two pin symbols (one inside the outline, one outside).
///
/// Ports are shared (`std::shared_ptr<Port>`): the block holds them in its
/// list, and the port instances of open schematics keep pointing at the port
/// they were made from even after a recompile has replaced the block's ports.
///
/// An outside symbol sits between the outline and the wire, so the wire
/// attaches 8 units further out in the pin's direction:
///
///     Port("o", "int", PortKind::Output, 40, 16) with an outside "circle"
///     and dir right connects at (48, 16); without the symbol at (40, 16).

#include "library/DrawParams.h"
#include "library/PortSymbol.h"
#include "library/Position.h"
#include "platform/Canvas.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class XmlElement;

enum class PortKind : int32_t { Input = 0, Output = 1, Inout = 2, Acausal = 3 };

/// "input", "output", "inout", "acausal"; "unknown" outside the range.
const char* portKindName(PortKind kind);

class Port {
public:
    /// Doc and description empty, no symbols; the pin points left for input,
    /// inout and acausal ports, right for outputs.
    Port(std::string name, std::string type, PortKind kind, int32_t x, int32_t y);
    /// Reads a `port` element; throws "Unknown port kind WORD." for a missing
    /// or unrecognised kind.
    explicit Port(const XmlElement& element);

    void setName(const std::string& name) { m_name = name; }
    void setDir(Position dir) { m_dir = dir; }
    /// Side 0 sets the inside symbol, side 1 the outside one; other sides change nothing.
    void setSymbol(PortSymbol symbol, int side);
    void setDescription(const std::string& description) { m_description = description; }
    void setX(int32_t x) { m_x = x; }
    void setY(int32_t y) { m_y = y; }

    const std::string& getName() const { return m_name; }
    const std::string& getType() const { return m_type; }
    const std::string& getDoc() const { return m_doc; }
    const std::string& getDescription() const { return m_description; }
    PortKind getKind() const { return m_kind; }
    Position getDir() const { return m_dir; }
    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }
    /// Side 0 the inside symbol, side 1 the outside one, other sides none.
    PortSymbol getSymbol(int side) const;

    /// Where a wire attaches, in symbol units.
    int32_t getConnectX() const;
    int32_t getConnectY() const;

    /// The pin with the port's own values, in black.
    void draw(Canvas& canvas, const DrawParams& params) const;
    /// Draws a pin from explicit values: the line of 5 × unitScale pixels
    /// from the connection point away from the block (none for the corner,
    /// free and middle directions), then the inside and the outside symbol at
    /// the port point. Port instances and the symbol editor use it too.
    static void drawPin(Canvas& canvas, const DrawParams& params, int32_t x, int32_t y, int32_t connectX,
                        int32_t connectY, Position dir, PortSymbol inside, PortSymbol outside, Color color);

    /// Writes the `port` element on one line, or on three when there is a doc.
    /// Texts are escaped, so any text reads back as it was.
    void writeXml(std::ostream& out, const std::string& indent) const;
    /// Reads a `port` element into this port (see the constructor).
    void readXml(const XmlElement& element);

    /// The XML word of a symbol; "none" outside 0..20.
    static const char* symbolName(PortSymbol symbol);

private:
    std::string m_name;
    std::string m_type;
    std::string m_doc;
    PortKind m_kind = PortKind::Input;
    PortSymbol m_symOutside = PortSymbol::None;
    PortSymbol m_symInside = PortSymbol::None;
    std::string m_description;
    Position m_dir = Position::Left;
    int32_t m_x = 0;
    int32_t m_y = 0;
};
