#pragma once
/// The definition of one kind of box that can be placed on a schematic: its
/// name, its folder in the library's tree, its documentation, its ports, its
/// constants, its symbol (a list of graphics in drawing order) and how its
/// labels are shown.
///
/// Blocks come from the primitives file and block files (`Block(element,
/// kind)`) or from compiled nodes that have no block yet (`Block(node, kind)`,
/// which draws a default symbol). Blocks are shared (`std::shared_ptr<Block>`)
/// between the library, a source and the placed blocks of open schematics,
/// so a block the library dropped stays valid for whoever still uses it. A
/// block owns its graphics and constants; its ports are shared with the port
/// instances made from them.
///
/// Default symbol of a node with 2 inputs a, b and 1 output o:
///
///     height = max(2, 1) × 16 + 16 = 48, width = min(48, 64) = 48
///     a at (0, 16), b at (0, 32), o at (48, 16), one GRect (0, 0, 48, 48)

#include "library/Constant.h"
#include "library/Graphic.h"
#include "library/Port.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class Canvas;
class Node;
class XmlElement;

enum class BlockKind : int32_t { Unspecified = 0, Primitive = 1, Standard = 2, User = 3 };

using PortList = std::vector<std::shared_ptr<Port>>;
using GraphicList = std::vector<std::unique_ptr<Graphic>>;
using ConstantList = std::vector<std::unique_ptr<Constant>>;

class Block {
public:
    /// Reads a `block` (or older `component`) element. `kind` is what the
    /// caller expects: a file that names another kind is refused; unspecified
    /// takes whatever the file says.
    Block(const XmlElement& element, BlockKind kind);
    /// The default symbol of a compiled node.
    Block(const Node& node, BlockKind kind);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    /// The folder must begin with the kind folder; otherwise throws "Illegal
    /// folder F for block N; it must be placed under K." and keeps the old one.
    void setFolder(const std::string& folder);
    void setWidth(int32_t width) { m_width = width; }
    void setHeight(int32_t height) { m_height = height; }
    void setConstrainProportions(bool constrain) { m_constrainProportions = constrain; }
    void setAllowResize(bool allow) { m_allowResize = allow; }
    void setInstanceNameLabel(Position position, bool show);
    void setBlockNameLabel(Position position, bool show);
    void setPortNames(bool inside, bool show);
    void addGraphic(std::unique_ptr<Graphic> graphic);
    void addPort(std::shared_ptr<Port> port);
    void addConstant(std::unique_ptr<Constant> constant);
    /// Only the library renames a block it holds (`Library::renameBlock`), so
    /// that its name index stays right.
    void setName(const std::string& name) { m_name = name; }

    const std::string& getName() const { return m_name; }
    const std::string& getFolder() const { return m_folder; }
    const std::string& getDoc() const { return m_doc; }
    BlockKind getKind() const { return m_kind; }
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    bool getShowInstanceName() const { return m_showInstanceName; }
    Position getInstanceNamePosition() const { return m_instanceNamePosition; }
    bool getShowBlockName() const { return m_showBlockName; }
    Position getBlockNamePosition() const { return m_blockNamePosition; }
    bool getShowPortNames() const { return m_showPortNames; }
    bool getPortNamesInside() const { return m_portNamesInside; }
    bool getConstrainProportions() const { return m_constrainProportions; }
    bool getAllowResize() const { return m_allowResize; }

    /// The lists themselves: the symbol editor edits them in place.
    GraphicList& getGraphics() { return m_graphics; }
    const GraphicList& getGraphics() const { return m_graphics; }
    PortList& getPorts() { return m_ports; }
    const PortList& getPorts() const { return m_ports; }
    ConstantList& getConstants() { return m_constants; }
    const ConstantList& getConstants() const { return m_constants; }

    /// The first port or constant with exactly that name, or null.
    std::shared_ptr<Port> findPort(const std::string& name) const;
    Constant* findConstant(const std::string& name) const;
    /// Ports of kind input, and of kind output (inout and acausal count in neither).
    int countInputs() const;
    int countOutputs() const;

    bool isInput() const { return m_name == "Input"; }
    bool isOutput() const { return m_name == "Output"; }
    /// "Input", "BoolInput", "IntInput" or "RealInput": a schematic's inputs.
    static bool isInputName(const std::string& name);
    /// "Output", "BoolOutput", "IntOutput" or "RealOutput".
    static bool isOutputName(const std::string& name);

    /// "Primitive\", "Standard\", or "User\" for every other kind.
    const char* getKindFolder() const { return kindFolder(m_kind); }
    static const char* kindFolder(BlockKind kind);

    void drawGraphics(Canvas& canvas, const DrawParams& params) const;
    void drawPorts(Canvas& canvas, const DrawParams& params) const;

    /// Writes the `block` element (never the kind). Texts are escaped.
    void writeXml(std::ostream& out, const std::string& indent) const;

    /// Brings the ports in step with the recompiled node. When the ports
    /// already match the node's inputs and outputs (name, type and order per
    /// kind) nothing changes; otherwise they are rebuilt as in the default
    /// symbol and the height grows (or shrinks, when the frame rectangle is the
    /// only graphic) to fit. The old ports stay alive for whoever holds them.
    void syncPorts(const Node& node);

private:
    void readXml(const XmlElement& element);
    void fromNode(const Node& node);
    void rebuildPorts(const Node& node);
    /// The first GRect (0, 0, width, height), or null.
    GRect* findFrameRect() const;

    std::string m_name;
    std::string m_folder;
    std::string m_doc;
    BlockKind m_kind;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_showInstanceName = true;
    Position m_instanceNamePosition = Position::Up;
    bool m_showBlockName = false;
    Position m_blockNamePosition = Position::Down;
    bool m_showPortNames = true;
    bool m_portNamesInside = false;
    bool m_constrainProportions = false;
    bool m_allowResize = true;
    GraphicList m_graphics;
    PortList m_ports;
    ConstantList m_constants;
};
