#pragma once
/// One port of one placed block: the thing connections attach to. It copies
/// the port definition when the instance is made and may differ from it
/// afterwards (generic Input and Output blocks let the user set the signal
/// type; a file may store other positions).
///
/// The port definition is shared with the block (`std::shared_ptr<Port>`), so
/// it stays valid after a recompile replaced the block's ports. The owning
/// block instance is not owned here; it creates its port instances and
/// deletes them with itself.
///
/// Wiring rule (`canConnect`): an output may feed an input when the output's
/// type unifies with the input's (int -> real fails, any -> int passes); two
/// inputs or two outputs never connect; inout, acausal and unknown kinds
/// connect to anything without a type check.

#include "library/Port.h"
#include "schematic/SchematicElement.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class BlockInstance;
class XmlElement;

/// The kind a port instance reads for a kind word it does not know; written back as "unknown".
constexpr PortKind unknownPortKind = static_cast<PortKind>(4);

class PortInstance : public SchematicElement {
public:
    /// Copies position, wire end, type, direction and kind from the port.
    PortInstance(std::string name, std::shared_ptr<Port> port, BlockInstance* owner);
    /// Reads a `pinstance` element; what it leaves out comes from the port.
    PortInstance(const XmlElement& element, std::string name, std::shared_ptr<Port> port,
                 BlockInstance* owner);

    /// Takes position, wire end, type, direction and kind from a `pinstance`
    /// element, what it leaves out from the port; the name stays.
    void readStored(const XmlElement& element);
    /// Moves the pin; the wire end moves along by the same amount.
    void setPosition(int32_t x, int32_t y);
    void setDir(Position dir) { m_dir = dir; }
    /// Only on instances of the generic Input and Output blocks; otherwise throws.
    void setType(const std::string& type);
    /// The hint that replaces the name label while the editor drags a wire here.
    void setHint(bool show, const std::string& text, Color colour);

    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }
    int32_t getConX() const { return m_conX; }
    int32_t getConY() const { return m_conY; }
    BlockInstance* getInstance() const { return m_owner; }
    const Port& getPort() const { return *m_port; }
    const std::shared_ptr<Port>& getPortPointer() const { return m_port; }
    Position getDir() const { return m_dir; }
    const std::string& getType() const { return m_type; }
    PortKind getKind() const { return m_kind; }
    const std::string& getInstanceName() const;

    /// The wire end in schematic units: the owner's position and scale apply
    /// to the pin, the pin's offset to its wire end is added unscaled.
    int32_t getConnectionX() const;
    int32_t getConnectionY() const;

    /// Itself within 5 units of the wire end (bounds included).
    SchematicElement* hitTest(int32_t x, int32_t y) override;
    /// Pin, highlight square, name (or hint) and description labels. `params`
    /// is the owner's record, mapping symbol coordinates.
    void draw(Canvas& canvas, const SchematicDrawParams& params) override;

    /// The owner's name for an input block, else owner + "_" + port + "_";
    /// the schematic makes it unique for a new connection.
    std::string getDefaultConnectionName() const;

    /// Whether a wire may join this port and `other`; on refusal `message`
    /// says why ("Both are input ports", "Both are output ports",
    /// "Incompatible types: OUT -> IN"), otherwise it is left as it was.
    bool canConnect(const PortInstance& other, std::string& message) const;
    bool canConnect(const PortInstance& other) const;

    /// One `pinstance` line; attributes equal to the port's are left out.
    void writeXml(std::ostream& out, const std::string& indent) const;

private:
    BlockInstance* m_owner;
    std::shared_ptr<Port> m_port;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_conX = 0;
    int32_t m_conY = 0;
    std::string m_type;
    Position m_dir = Position::Left;
    PortKind m_kind = PortKind::Input;
    bool m_hintShown = false;
    std::string m_hintText;
    Color m_hintColour = schematicBlack;
};
