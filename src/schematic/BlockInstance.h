#pragma once
/// One use of a block definition on a schematic sheet, with its own name,
/// position and scale, its own port instances (where connections attach),
/// its own copies of the block's constants with their values, and its own
/// choice of how instance name, block name and port names are shown.
///
/// The block is shared with the library (`std::shared_ptr<Block>`), so an
/// instance of a block the library dropped keeps a valid definition. The
/// instance owns its port instances, constants, their value labels, its name
/// label and its size box; a constant's `label` points at a label owned here.
///
/// Geometry: the body is the rectangle (x, y)–(getRight(), getBottom()),
/// both corners included; a symbol point (lx, ly) lies at
/// (trunc(x + lx × scaleX + 0.5), trunc(y + ly × scaleY + 0.5)).

#include "library/Block.h"
#include "schematic/EditableText.h"
#include "schematic/PortInstance.h"
#include "schematic/SchematicElement.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class BlockInstance;
class XmlElement;
class XmlNode;

/// The handle at the lower right corner of a resizable instance. It draws
/// nothing itself: the instance's highlight shows its state.
class SizeBox : public SchematicElement {
public:
    explicit SizeBox(BlockInstance* instance);

    BlockInstance* getInstance() const { return m_instance; }
    /// Itself within 4 units of the instance's lower right corner.
    SchematicElement* hitTest(int32_t x, int32_t y) override;
    void draw(Canvas&, const SchematicDrawParams&) override {}

private:
    BlockInstance* m_instance;
};

class BlockInstance : public SchematicElement {
public:
    using PortInstanceList = std::vector<std::unique_ptr<PortInstance>>;

    /// Scale 1, one port instance per port of the block, copies of its
    /// constants, the block's display settings.
    BlockInstance(std::string name, std::shared_ptr<Block> block, int32_t x, int32_t y);
    /// What a read does with a `pinstance` of a port the block lacks, and
    /// with a `constant` the block lacks.
    enum class UnknownPorts {
        /// Skipped with a log note (pasted text).
        Drop,
        /// Kept as read, not shown, and written back in its place among the
        /// port instances (the constants), in a file and undo snapshots, so
        /// that the instance reads back as it was once its block has the
        /// port (the constant) again.
        Keep,
    };
    /// Reads a `binstance` element (the caller has taken its name and found its block).
    BlockInstance(const XmlElement& element, std::string name, std::shared_ptr<Block> block,
                  UnknownPorts unknownPorts = UnknownPorts::Drop);
    ~BlockInstance() override;

    const Block& getBlock() const { return *m_block; }
    const std::shared_ptr<Block>& getBlockPointer() const { return m_block; }
    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    int32_t getRight() const;
    int32_t getBottom() const;
    int32_t toSchematicX(int32_t lx) const;
    int32_t toSchematicY(int32_t ly) const;
    EditableText& getNameLabel() const { return *m_nameLabel; }
    SizeBox* getSizeBox() const { return m_sizeBox.get(); }

    const PortInstanceList& getPorts() const { return m_ports; }
    PortInstanceList::const_iterator portsBegin() const { return m_ports.begin(); }
    PortInstanceList::const_iterator portsEnd() const { return m_ports.end(); }
    const ConstantList& getConstants() const { return m_constants; }
    ConstantList::const_iterator constantsBegin() const { return m_constants.begin(); }
    ConstantList::const_iterator constantsEnd() const { return m_constants.end(); }
    PortInstance* getFirstPort() const { return m_ports.empty() ? nullptr : m_ports.front().get(); }
    /// The type of the first port instance, "" without ports.
    std::string getPortType() const;
    PortInstance* findPort(const std::string& name) const;
    Constant* findConstant(const std::string& name) const;

    /// Input, BoolInput, IntInput or RealInput.
    bool isInput() const { return Block::isInputName(m_block->getName()); }
    /// Output, BoolOutput, IntOutput or RealOutput.
    bool isOutput() const { return Block::isOutputName(m_block->getName()); }
    bool isGenericInput() const { return m_block->isInput(); }
    bool isGenericOutput() const { return m_block->isOutput(); }
    bool arePortsInherited() const { return m_portsInherited; }

    bool usesBlockDisplay() const { return m_useBlockDisplay; }
    bool getShowName() const { return m_showName; }
    Position getNamePosition() const { return m_namePosition; }
    bool getShowBlockName() const { return m_showBlockName; }
    Position getBlockNamePosition() const { return m_blockNamePosition; }
    bool getShowPortNames() const { return m_showPortNames; }
    bool getPortNamesInside() const { return m_portNamesInside; }
    void setUseBlockDisplay(bool use) { m_useBlockDisplay = use; }
    void setShowName(bool show) { m_showName = show; }
    void setNamePosition(Position position) { m_namePosition = position; }
    void setShowBlockName(bool show) { m_showBlockName = show; }
    void setBlockNamePosition(Position position) { m_blockNamePosition = position; }
    void setShowPortNames(bool show) { m_showPortNames = show; }
    void setPortNamesInside(bool inside) { m_portNamesInside = inside; }

    /// Sets the type of the first port instance (generic Input and Output
    /// only; others throw). A new type makes the port instances stored.
    void setPortType(const std::string& type);
    /// Moves by (dx, dy); neither coordinate goes below 0.
    void move(int32_t dx, int32_t dy);
    /// Stretches the symbol so its lower right corner is (right, bottom), at
    /// least 16 units each way. A block of width or height 0 keeps that scale.
    void resize(int32_t right, int32_t bottom);
    /// Takes the constant; a shown constant gets a value label owned here.
    void addConstant(std::unique_ptr<Constant> constant);
    /// The constant shown by `label` takes the value; no match changes nothing.
    void setConstantValue(const EditableText* label, const std::string& value);
    /// Brings inherited port instances to the block's current positions and
    /// directions. True when any moved (connections must be routed again).
    /// Throws when the block no longer has one of the ports.
    bool updateInheritedPorts();

    /// The ports of the kept `pinstance` elements, in the order read.
    std::vector<std::string> getKeptPortNames() const;
    /// The kept `pinstance` element of the port instance named `name`, or null.
    const XmlElement* findKeptPort(const std::string& name) const;
    /// A kept `pinstance` names a port the block has and no shown port
    /// instance bears: a read shows it now.
    bool hasKeptPortToShow() const;
    /// Kept `pinstance` elements of port `oldName` name `newName`; whether any did.
    bool renameKeptPorts(const std::string& oldName, const std::string& newName);
    /// The port instance was just renamed: a kept `pinstance` of its new name
    /// is what the file held for that port, so the port instance takes its
    /// stored values and its place among the port instances, and it is kept
    /// no longer. Whether one was.
    bool takeKeptPort(PortInstance& port);
    /// The names of the kept `constant` elements, in the order read.
    std::vector<std::string> getKeptConstantNames() const;
    /// The kept `constant` element named `name`, or null.
    const XmlElement* findKeptConstant(const std::string& name) const;
    /// A kept `constant` names a constant the block has now: a read shows it
    /// with the value it was kept with.
    bool hasKeptConstantToShow() const;

    /// Ports, size box, constant labels, body, name label: the first hit wins.
    SchematicElement* hitTest(int32_t x, int32_t y) override;
    /// Symbol, constants, ports, instance name and block name.
    void draw(Canvas& canvas, const SchematicDrawParams& params) override;

    /// The body lies inside the rectangle.
    bool isInsideRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    /// The body meets the rectangle (touching edges count).
    bool intersects(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    /// The `binstance` element; self-closing when nothing but the position is stored.
    void writeXml(std::ostream& out, const std::string& indent) const;

private:
    void takeDisplayFromBlock();
    void addPortsFromBlock();
    /// Copies of the block's constants that the instance lacks; `defaulted`
    /// when the instance's element did not hold them.
    void addMissingConstants(bool defaulted);
    void readXml(const XmlElement& element, UnknownPorts unknownPorts);
    void drawBlockName(Canvas& canvas, const SchematicDrawParams& params);

    /// A `pinstance` element as read, and how many read port instances came before it.
    struct KeptPort {
        std::unique_ptr<XmlNode> node;
        std::size_t shownBefore = 0;
    };

    std::shared_ptr<Block> m_block;
    PortInstanceList m_ports;
    std::vector<KeptPort> m_keptPorts;
    ConstantList m_constants;
    /// `constant` elements as read, each with how many read constants came before it.
    std::vector<KeptPort> m_keptConstants;
    /// Value labels of the shown constants, in the order they were added.
    std::vector<std::unique_ptr<EditableText>> m_constantLabels;
    std::unique_ptr<SizeBox> m_sizeBox;
    std::unique_ptr<EditableText> m_nameLabel;
    int32_t m_x = 0;
    int32_t m_y = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_useBlockDisplay = true;
    bool m_showName = true;
    Position m_namePosition = Position::Up;
    bool m_showBlockName = false;
    Position m_blockNamePosition = Position::Down;
    bool m_showPortNames = true;
    bool m_portNamesInside = false;
    bool m_portsInherited = true;
};
