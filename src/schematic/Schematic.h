#pragma once
/// The document of one block diagram: a sheet of placed block instances, the
/// connections between their port instances, the junction dots where wires of
/// one net part, and an optional frame (a drawing and text fields taken from a
/// frame file). It is a `Source`, stored as a `schematic` XML element in .tvs
/// files and compiled from the same XML.
///
/// The schematic owns its instances, connections, frame graphics and frame
/// texts; a connection's ends are port instances of its own instances, so an
/// instance is deleted only after the connections that touch it. The library
/// and the options are the caller's and must outlive the document.
///
/// Names: instances and connections share one name space. Lookups by name go
/// through an index kept in step with the lists (first match in list order),
/// so names change only through the document's own operations.
///
/// After a structural change `update` recomputes what derives from the lists:
/// net names (the wires of one net carry one name; a net that reaches an input
/// or output block carries the block's name) and junction dots.

#include "foundation/Source.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"
#include "schematic/EditableText.h"
#include "schematic/SchematicNames.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Canvas;
class Graphic;
class Library;
class Options;
class XmlElement;

/// What `clear` removes and what `writeXml` writes.
enum class SchematicPart : int32_t {
    Frame = 0,    ///< clear: frame graphics and texts; write: sheet, editor, frame texts
    Elements = 1, ///< instances and connections (reload)
    Snapshot = 2, ///< instances, connections and frame texts (undo snapshots)
    All = 3,      ///< everything, frame graphics included (files, compilation)
};

class Schematic : public Source {
public:
    using InstanceList = std::vector<std::unique_ptr<BlockInstance>>;
    using ConnectionList = std::vector<std::unique_ptr<Connection>>;
    using FrameTextList = std::vector<std::unique_ptr<EditableText>>;
    using FrameGraphicList = std::vector<std::unique_ptr<Graphic>>;
    using RenameMap = std::map<std::string, std::string>;

    /// An empty sheet with the size, grid and switches of the options.
    Schematic(const std::string& path, Library& library, const Options& options);
    /// The document of a `schematic` element; the reader's errors leave the
    /// constructor and no document is made.
    Schematic(const std::string& path, Library& library, const Options& options, const XmlElement& element);
    ~Schematic() override;

    bool isCompilable() const override { return true; }
    /// Every instance and connection becomes unselected.
    void clearSelection() override;
    /// Selects what a compiler message points at: every instance named by the
    /// locator's element part, or else every connection named by its port part.
    void selectLocation(const std::string& locator) override;
    /// Instances refer to their block directly: only marks the document modified.
    void blockRenamed(const std::string& oldName, const std::string& newName) override;
    /// Port instances of the block's instances that bear the old name take the new one.
    void portRenamed(const std::string& blockName, const std::string& oldName,
                     const std::string& newName) override;

    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    int32_t getGridSize() const { return m_gridSize; }
    const std::string& getFrameSource() const { return m_frameSource; }
    bool getAlignPorts() const { return m_alignPorts; }
    bool getAutoValue() const { return m_autoValue; }
    Library& getLibrary() const { return m_library; }
    const InstanceList& getInstances() const { return m_instances; }
    const ConnectionList& getConnections() const { return m_connections; }
    const std::vector<Point>& getJunctions() const { return m_junctions; }
    const FrameGraphicList& getFrameGraphics() const { return m_frameGraphics; }
    const FrameTextList& getFrameTexts() const { return m_frameTexts; }

    /// The first instance (connection) of that name in list order, or null.
    BlockInstance* findBlockInstance(const std::string& name) const;
    Connection* findConnection(const std::string& name) const;
    /// An instance or a connection bears the name (frame texts do not count).
    bool hasElementNamed(const std::string& name) const;
    /// Some connection ends on a port instance of the instance.
    bool isInstanceConnected(const BlockInstance* instance) const;
    /// Appends the input and output block instances in list order.
    void getIoInstances(std::vector<BlockInstance*>& list) const;

    /// A name no instance or connection bears: the base when it is free and no
    /// number is forced, else the base without trailing digits ("Unnamed" when
    /// empty) and the first free number. Gain3 taken -> Gain1 (when free);
    /// forced "" or "42" -> Unnamed1.
    std::string makeUniqueName(const std::string& base, bool forceNumber) const;

    /// A place for a w × h block that overlaps no instance, searched column by
    /// column (columns w apart) from a margin of 48 units rounded down to the
    /// grid. False when none fits; x and y then hold the last place tried. A
    /// grid of 0 or less counts as 1, a width of 0 or less steps by the grid.
    bool findFreePosition(int32_t w, int32_t h, int32_t& x, int32_t& y) const;

    /// What lies at (x, y): connections first (a selected hit at once, else the
    /// unselected hit nearest the list's start), then the topmost instance's
    /// hit (possibly a port, size box or label), then frame texts; or null.
    SchematicElement* elementAt(int32_t x, int32_t y);
    /// Deletes the elements of a part (see SchematicPart); junctions stay
    /// until the next update.
    void clear(SchematicPart part);
    /// Frame (when shown), instances, junction dots, connections; the
    /// highlighted connection last. Frame graphics and texts are drawn against
    /// the sheet's size, so negative coordinates hug its right and bottom edges.
    void draw(Canvas& canvas, const SchematicDrawParams& params);

    /// Writes the `schematic` element of a part (see the .cpp for the layout).
    void writeXml(std::ostream& out, const std::string& indent, SchematicPart part) const;
    /// The whole document, as saved and compiled.
    void writeDocument(std::ostream& out, const std::string& indent) const;
    /// Merges a `schematic` element into the document; what it adds is
    /// selected when `select` is set. Clashing instance names get numbered
    /// names that the connections of the same read follow; unknown blocks,
    /// instances and ports are noted in the log and skipped. On an error
    /// nothing of the read stays. Ends with `update`.
    void readXml(const XmlElement& element, bool select);
    /// The port instance that "Instance.port" names (the instance name
    /// through the rename map), or null with a log note.
    PortInstance* resolvePortReference(const std::string& reference, const RenameMap& renameMap) const;
    /// Appends the graphics and texts of a `frame` element; on an error the
    /// frame stays as it was.
    void readFrame(const XmlElement& element);
    /// Replaces the frame by the one of a frame file.
    void setFrame(const std::string& path, const XmlElement& element);

    /// Net names, then junction dots.
    void update();
    /// The wires of one net share one name, shown by one of them; a net that
    /// reaches an input or output block takes that block's name; different
    /// nets get different names.
    void updateConnectionNames();
    /// Rebuilds the junction dots: one per distinct place where two wires of
    /// one net part.
    void updateJunctions();

private:
    /// Appends an owned element and indexes it.
    BlockInstance* appendInstance(std::unique_ptr<BlockInstance> instance);
    Connection* appendConnection(std::unique_ptr<Connection> connection);
    void renameConnection(Connection* connection, const std::string& name);
    /// Deletes every instance (connection) from position `first` on.
    void truncateInstances(size_t first);
    void truncateConnections(size_t first);
    void writeFrame(std::ostream& out, const std::string& indent, bool graphics) const;
    void readContent(const XmlElement& element, bool select);

    Library& m_library;
    const Options& m_options;
    int32_t m_width;
    int32_t m_height;
    int32_t m_gridSize;
    std::string m_frameSource;
    InstanceList m_instances;
    ConnectionList m_connections;
    std::vector<Point> m_junctions;
    FrameGraphicList m_frameGraphics;
    FrameTextList m_frameTexts;
    bool m_alignPorts;
    bool m_autoValue;
    SchematicNames m_names;
};
