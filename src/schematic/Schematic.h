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
/// Names: instances and connections share one name space, with the elements
/// a file held that the library cannot resolve (kept, not shown, see
/// `KeptElements`). Lookups by name go
/// through an index kept in step with the lists (first match in list order),
/// so names change only through the document's own operations.
///
/// Every edit the user can undo runs inside a `SchematicCommit`, which takes
/// a snapshot of the document's text before the first change, records in
/// the document's `UndoHistory` what the edit changed of it when the edit
/// ends and puts the document back when the edit throws; the steps of one mouse drag share one entry until
/// `endGesture`, and an edit made of other edits (a paste with its offset
/// move) is one entry. Selection and clipboard work is `SchematicSelection`'s. After a structural change
/// `update` recomputes what derives from the lists: the automation (input and output blocks aligned with the
/// ports they feed, Value blocks on unconnected inputs), net names (the wires of one net carry one name; a
/// net that reaches an input or output block carries the block's name) and junction dots.
///
/// Undo, redo, reload and paste make instances and connections anew, and
/// many edits delete some: an element pointer is valid only while
/// `getElementGeneration` stays what it was when the pointer was taken.

#include "foundation/Source.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"
#include "schematic/EditableText.h"
#include "schematic/KeptElements.h"
#include "schematic/SchematicNames.h"
#include "schematic/SchematicSelection.h"
#include "schematic/UndoHistory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

class Canvas;
class Clipboard;
class Graphic;
class Library;
class Options;
class SignalsModel;
class XmlElement;
class XmlNode;

/// What `clear` removes and what `writeXml` writes.
enum class SchematicPart : int32_t {
    Frame = 0,    ///< clear: frame graphics and texts; write: sheet, editor, frame texts
    Elements = 1, ///< instances and connections (reload)
    Snapshot = 2, ///< instances, connections, kept elements and frame texts (undo snapshots)
    All = 3,      ///< everything, frame graphics included (files, compilation)
};

class Schematic : public Source {
public:
    using InstanceList = std::vector<std::unique_ptr<BlockInstance>>;
    using ConnectionList = std::vector<std::unique_ptr<Connection>>;
    using FrameTextList = std::vector<std::unique_ptr<EditableText>>;
    using FrameGraphicList = std::vector<std::unique_ptr<Graphic>>;
    /// The instances of a read under the names its text gave them (see `resolvePortReference`).
    using RenameMap = std::unordered_map<std::string, BlockInstance*>;

    /// An empty sheet with the size, grid and switches of the options.
    Schematic(const std::string& path, Library& library, const Options& options);
    /// The document of a `schematic` element; the reader's errors leave the
    /// constructor and no document is made.
    Schematic(const std::string& path, Library& library, const Options& options, const XmlElement& element);
    ~Schematic() override;

    bool isCompilable() const override { return true; }
    /// The document as its file would hold it, so that an open schematic
    /// compiles as it would once saved.
    CompileForm getCompileForm() const override { return CompileForm::SchematicXml; }
    std::string getCompileText() const override;
    /// Every instance and connection becomes unselected.
    void clearSelection() override;
    /// Selects what a compiler message points at: every instance named by the
    /// locator's element part, or else every connection named by its port part.
    void selectLocation(const std::string& locator) override;
    /// Instances refer to their block directly: marks the document modified.
    /// Kept instances name it in their text, which follows. Like
    /// `portRenamed`, it ends the history (`endHistory`).
    void blockRenamed(const std::string& oldName, const std::string& newName) override;
    /// Port instances of the block's instances that bear the old name take
    /// the new one, and kept wires and `pinstance`s that reach such a port
    /// follow; a port instance that takes the name of a kept `pinstance` of
    /// its instance takes what it holds and its place. When any did, the
    /// history ends. Kept wires that the new name reaches are shown by the
    /// next read (`hasKeptToShow`).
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
    /// An instance or a connection bears the name, or a kept element uses it
    /// (frame texts do not count).
    bool hasElementNamed(const std::string& name) const;
    /// Some connection, or some kept wire, ends on a port instance of the instance.
    bool isInstanceConnected(const BlockInstance* instance) const;
    /// Appends the input and output block instances in list order.
    void getIoInstances(std::vector<BlockInstance*>& list) const;

    /// A name no instance or connection bears: the base when it is free and no
    /// number is forced, else the base without trailing digits ("Unnamed" when
    /// empty) and the first free number. Gain3 taken -> Gain1 (when free);
    /// forced "" or "42" -> Unnamed1.
    std::string makeUniqueName(const std::string& base, bool forceNumber) const;
    /// The name `rename(element, text)` gives: the identifier made of the
    /// text, or a numbered one when it is taken (the element's own name
    /// too). For a wire, or an input or output block, the names of the kept
    /// wires of its net are free: they belong to it.
    std::string nameForRename(const SchematicElement& element, const std::string& text) const;

    /// A place for a w × h block that overlaps no instance, hidden ones
    /// included, searched column by column (columns w apart) from a margin of
    /// 48 units rounded down to the grid. False when none fits; x and y then hold the last place tried. A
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
    /// `draw` of what can show inside `visible` (schematic units, with room
    /// for labels): the frame always, instances, junctions and wires near the
    /// rectangle. Labels of elements left out are hidden until drawn again.
    void draw(Canvas& canvas, const SchematicDrawParams& params, const Rect& visible);

    /// Writes the `schematic` element of a part (see the .cpp for the layout).
    void writeXml(std::ostream& out, const std::string& indent, SchematicPart part) const;
    /// The whole document, as saved and compiled.
    void writeDocument(std::ostream& out, const std::string& indent) const;
    /// Whether the file the document was read from began with a byte-order
    /// mark: its save writes the mark back first (the compiled text has none).
    void setByteOrderMark(bool present) { m_byteOrderMark = present; }
    bool hasByteOrderMark() const { return m_byteOrderMark; }
    /// What a read does with an instance whose block it cannot find (an
    /// unknown block, or none named).
    enum class UnknownBlocks {
        /// Skipped with a log note, and so are the connections of the text
        /// that name it (pasted text, reload).
        Drop,
        /// Kept as read with its connections, not shown, and written back
        /// (a file, which may have been opened without its project, and undo
        /// snapshots, which hold what the file kept); so are the wires and
        /// `pinstance`s of ports that the block of a shown instance lacks.
        Keep,
    };
    /// Merges a `schematic` element into the document; what it adds is
    /// selected when `select` is set. An instance whose name an instance or a
    /// wire already bears gets a numbered name that the connections of the
    /// same read follow; a wire's name clashes only with another net or an
    /// instance, judged once every wire is read. A reference means an
    /// instance of the read first, else one the document had before;
    /// instances of unknown blocks are skipped or kept (`unknown`), unknown
    /// instances are noted in the log and skipped, and so are unknown ports
    /// unless `unknown` keeps them. Names the
    /// document kept before the read are taken: a wire named like one of
    /// another net gets a number too. `dropWires`, when given, is called with
    /// the position of the read's first wire once every wire is read, to
    /// delete some of them before names are settled on the nets that stay (a
    /// paste drops its second drivers). On an error nothing of the read stays.
    /// Ends with `update`.
    void readXml(const XmlElement& element, bool select, UnknownBlocks unknown = UnknownBlocks::Drop,
                 const std::function<void(size_t first)>& dropWires = {});
    /// The elements a file held that the document keeps without showing
    /// them (`UnknownBlocks::Keep`). They share the sheet's name space, and
    /// their wires follow renames of the shown instances they touch and go
    /// when such an instance is deleted.
    std::size_t getKeptElementCount() const { return m_kept.size(); }
    const KeptElements& getKeptElements() const { return m_kept; }
    /// Something kept would be shown by a read of the document's text now:
    /// an instance whose block the library holds, a wire whose ends are all
    /// shown ports, a `pinstance` of a port (a `constant` of a constant) its
    /// block has again. A pass over the kept elements, for the moments the
    /// library changes.
    bool hasKeptToShow() const;
    /// The port instance that "Instance.port" names, or null with a log note.
    /// The rename map holds the instances of the read under the names the
    /// text gave them: a name it holds means that instance (none when it maps
    /// to null), any other name an instance the document had before the read.
    PortInstance* resolvePortReference(const std::string& reference, const RenameMap& renameMap) const;
    /// Appends the graphics and texts of a `frame` element; on an error the
    /// frame stays as it was.
    void readFrame(const XmlElement& element);
    /// Replaces the frame by the one of a frame file. The history is cleared:
    /// no undo step mixes the old frame with the new one.
    void setFrame(const std::string& path, const XmlElement& element);

    // ---- Edit operations (each records its undo entry first) ----

    /// "Size": each value clamped to 32..8191; instances stay where they are,
    /// except as `update` aligns them.
    void setSize(int32_t width, int32_t height);
    /// "Grid Size": clamped to 2..1024.
    void setGridSize(int32_t size);
    /// "Align Ports" / "Auto Value Blocks", only when the flag changes; ends
    /// with `update`, so the switch applies at once (as when it is redone).
    void setAlignPorts(bool align);
    void setAutoValue(bool autoValue);
    /// "Add Block": takes an instance the caller made, named and placed; ends
    /// with `update` (whose automation may delete an unwired Value block again).
    void addBlock(std::unique_ptr<BlockInstance> instance);
    /// "Add Connection": takes a wire between port instances of this
    /// document; a wire already ending on one of its input ports is replaced,
    /// and so are kept wires into them.
    void addConnection(std::unique_ptr<Connection> connection);
    /// "Delete": the selected instances with every wire they touch (kept
    /// wires too), then the selected wires.
    void deleteSelection();
    /// Without undo entry: the instance with every wire that touches it, kept wires too.
    void deleteBlockInstance(BlockInstance* instance);
    /// Without undo entry.
    void deleteConnection(Connection* connection);
    /// "Move" (first step of a gesture): moves the selection, clamped so the
    /// selected instances stay on the sheet; nothing for a move of (0, 0).
    void moveSelection(int32_t dx, int32_t dy);
    /// "Resize Block" (first step of a gesture), unless the corner is unchanged.
    void resizeBlock(BlockInstance* instance, int32_t right, int32_t bottom);
    /// "Move Connection" (first step of a gesture): slides an inner segment
    /// along its free axis; nothing when the segment cannot move that way.
    void moveConnectionSegment(Connection* connection, int segment, int32_t x, int32_t y);
    /// "Rename" an instance or a wire (with its whole net) to the unique
    /// identifier made of the text (`nameForRename`); nothing when that
    /// changes nothing. Kept wires that touch a renamed instance follow it.
    void rename(SchematicElement* element, const std::string& text);
    /// "Set Constant": the constant shown by the label takes the value
    /// without quotes and angle brackets.
    void setConstant(BlockInstance* instance, const EditableText* label, const std::string& value);
    /// "Set Text Field": a text (frame text, label) takes the text as it is.
    /// An instance or a wire is renamed instead (`rename`), so that its name
    /// stays a unique identifier.
    void setText(SchematicElement* element, const std::string& text);
    /// Moves the named instances, first list then second, to the end of the
    /// instance list (the port order of the block the schematic defines).
    /// Not an undoable step.
    void reorderInstances(const std::vector<std::string>& first, const std::vector<std::string>& second);

    /// Inherited port instances follow their changed blocks; wires are routed
    /// again when any moved. When a block lost a port an instance inherits,
    /// the document is rebuilt as by `reload`, which drops that port's wires.
    void updateInheritedPorts();
    /// Rebuilds instances and connections from their own text so that they
    /// pick up changed block definitions: an instance whose block left the
    /// library is kept with its wires (not shown, written back), and a kept
    /// one whose block the library holds again is shown, as when the file is
    /// opened again. On an error the document stays as it was.
    void reload();
    /// Every wire shows the value of the model's first signal of its name
    /// whose path contains the filter, at the instant (the current value for
    /// a negative one); "" when there is none. Nothing is recorded.
    void showValues(const SignalsModel& model, const std::string& pathFilter, int32_t instant);

    // ---- Undo and redo ----

    /// Records the current state as the start of an entry for an edit about
    /// to happen; the entry ends when the history is next used or a gesture
    /// ends. The redo entries go, and the oldest edits go while the history
    /// costs more than the budget (option maxundostacksize, the bytes the
    /// history holds), the newest always staying. Every edit is one entry
    /// (commits nest), so no edit is kept in part.
    void pushUndo(const std::string& description);
    /// Each does nothing when there is nothing to undo (redo). A text that
    /// cannot be read back leaves the document and the history as they were.
    /// A document changed behind the history's back (by no edit) cannot be
    /// taken back exactly: the history ends with an internal error.
    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    /// The description of the entry undo (redo) would apply; "" when none.
    std::string getUndoText() const;
    std::string getRedoText() const;
    /// A project-wide rename changed this document together with other
    /// files: no step before it can be undone or redone, so that undo never
    /// leaves the project's files disagreeing.
    void endHistory() { clearUndo(); }
    /// A step of the history gives the sheet another name (its own rename,
    /// `RenameReach::Sheet`). Once the library's block of its name is this
    /// sheet's, callers may bind to that name: the history must end then.
    bool historyRenames() const { return m_history.relabelling() > 0; }
    /// Counts the changes that deleted elements: instances (with their
    /// ports, labels and size boxes), connections or frame texts, whichever
    /// path made them (an edit, its automation, undo, redo, reload, a new
    /// frame). An element pointer taken at one count may name another
    /// element, or none, at the next.
    uint64_t getElementGeneration() const { return m_elementGeneration; }
    /// No element shows the hover highlight, nor a port its hint: for the
    /// editor that lost track of what it highlighted.
    void clearHighlights();
    /// The mouse button was released: the next drag step records an entry.
    void endGesture();
    size_t getUndoCount() const { return m_history.size(); }
    size_t getUndoPosition() const { return m_history.position(); }
    /// The bytes the history holds (what its steps changed), counted
    /// against the budget.
    size_t getUndoBytes() const { return m_history.bytes(); }

    /// The automation, then net names (unless nothing naming reads changed
    /// since they were given), then junction dots.
    void update();
    /// With alignPorts: each input and output block slides vertically to line
    /// up with the nearest left- or right-facing port it is wired to. With
    /// autoValue: every unwired input port gets a new Value block wired to it,
    /// and Value blocks left without a wire are deleted. Without a Value block
    /// (or its port "o") in the library the Value step is skipped with one
    /// warning in the log.
    void updateAutomation();
    /// The wires of one net share one name, shown by one of them; a net that
    /// reaches an input or output block takes that block's name; different
    /// nets get different names.
    void updateConnectionNames();
    /// Rebuilds the junction dots: one per distinct place where two wires of
    /// one net part.
    void updateJunctions();

private:
    friend class SchematicCommit;
    friend class SchematicSelection;

    /// Instances, connections and (for snapshots) frame texts taken out of
    /// the document while a text replaces them, to be put back on an error.
    struct Detached {
        InstanceList instances;
        ConnectionList connections;
        FrameTextList texts;
        KeptElements kept;
    };
    /// Takes out the instances, connections and kept elements, and for a
    /// snapshot the frame texts.
    Detached detach(bool snapshot);
    void reattach(Detached& detached);
    /// Replaces the elements, kept ones included, by those of a parsed text,
    /// all or nothing; a snapshot's frame texts too.
    void replaceContent(const XmlElement& element, bool snapshot);
    /// Where a snapshot wrote each element, in the order written: the shown
    /// instances and connections and the kept ones among them.
    struct SnapshotPlaces {
        enum class Kind { Instance, Connection, KeptInstance, KeptConnection };
        struct Place {
            size_t at = 0;
            Kind kind = Kind::Instance;
            size_t index = 0;
        };
        std::vector<Place> places;
        /// Where the last element ends.
        size_t end = 0;
        /// Each kept element began a line of its own where it was found.
        bool valid = true;
        /// The text being written, while it is.
        const std::string* text = nullptr;
    };
    std::string snapshotText() const { return snapshotText(nullptr); }
    std::string snapshotText(SnapshotPlaces* places) const;
    /// The lines in text[from, to) that begin an element of the snapshot's
    /// list (three blanks in, "<", no end tag), into `starts`; `most` of them.
    static void elementStarts(std::string_view text, size_t from, size_t to, std::vector<size_t>& starts,
                              size_t most = SIZE_MAX);
    /// Undo and redo on a large sheet: puts in only the elements whose text
    /// differs between `current` (written with `places`) and `target`, when
    /// only shown elements and kept routes differ, and nothing else of the
    /// sheet; the sheet then writes `target` exactly. False, with the sheet
    /// as it was or to be read whole, otherwise.
    bool applyChanges(const std::string& current, const SnapshotPlaces& places, const std::string& target);
    /// Kept from one undo to the next: lists as long as the sheet, each
    /// undo's own, cost a large sheet a trip through the allocator's free lists.
    SnapshotPlaces m_undoPlaces;
    std::vector<size_t> m_undoStarts;
    std::vector<size_t> m_undoPlaceOfConnection;
    /// Keeps a snapshot text that is no longer needed, so that the next
    /// snapshot is written into its memory rather than a new one.
    void recycleSnapshot(std::string&& text) const;
    /// Records a step from the snapshots taken before and after the change:
    /// an edit that can fail half-way takes the snapshot first and records
    /// only once the change has succeeded.
    void pushUndo(const std::string& description, const std::string& before, const std::string& after);
    /// Records a step whose end is not known yet (a drag): it stays open
    /// until the gesture ends or the history is next used.
    void openUndo(const std::string& description, std::string before);
    /// Ends an open step at the current text.
    void closeUndo();
    size_t undoBudget() const;
    /// A name given outside an edit (a compile's naming question, a rename
    /// across the project, a name that follows its file) is no step's:
    /// every state of the history takes it, so that no undo brings back a
    /// name the library and the other files have moved on from; a history
    /// with a step that renames the sheet ends instead. A name given inside
    /// an edit is that edit's, and its undo takes it back. The steps keep
    /// the name their texts were made with (`UndoLabels`): the new one
    /// costs no more than the open step's end.
    void nameChanged(const std::string& oldName) override;
    /// The names of the input and output blocks, in list order.
    std::vector<std::string> ioNames() const;
    /// After an undo or redo: the block drawn in the sheet follows it, its
    /// name where the sheet had `oldName`, and each port that an input or
    /// output block of `ioBefore` (the names before, in list order) stood
    /// for where that block now bears another name.
    void drawnBlockFollows(const std::string& oldName, const std::vector<std::string>& ioBefore);
    /// The drawn block's port `oldName` takes the new name of the input or
    /// output block it stands for, unless the block has a port of that name.
    void drawnPortFollows(const std::string& oldName, const std::string& newName);
    /// The sheet's name is the label of its snapshots (`UndoLabels`).
    static UndoLabels sheetNameLabels();
    /// The current snapshot, which the history's steps must lead from; a
    /// document changed behind their back ends the history with an internal
    /// error.
    std::string historyText(const char* where, SnapshotPlaces* places = nullptr);
    /// After a text was read in place of the document's state: when the
    /// document reads it otherwise than written (a block changed since),
    /// the steps beside the position follow.
    void historyFollows(const std::string& expected);
    /// The same with the document's text `text`, already written.
    void historyFollows(const std::string& expected, const std::string& text);
    /// Compares the text the last undo or redo read with `current`, the
    /// document's text when the history is next used, and lets the steps
    /// follow a difference; the check waits until then so that an undo
    /// writes the sheet once.
    void settleRead(const std::string& current);
    /// Reads a snapshot text in place of the document's state. A text that
    /// cannot be read changes nothing.
    void readState(const std::string& text);
    /// `readState` for the entry of a step, noted in the log.
    void applyText(const std::string& description, const std::string& text);
    void clearUndo();
    /// Widens (heightens) the sheet to `right` (`bottom`) and `margin` more
    /// when that lies beyond it, at most to the largest size `setSize` gives;
    /// never narrows it. Not a step of its own.
    void growSheet(int64_t right, int64_t bottom, int32_t margin);
    /// The size `growSheet` gives, without marking or updating anything;
    /// whether it changed.
    bool widenSheet(int64_t right, int64_t bottom, int32_t margin);
    /// Deletes every connection (instance) the predicate picks; their number.
    size_t removeConnectionsIf(const std::function<bool(const Connection&)>& predicate);
    size_t removeInstancesIf(const std::function<bool(const BlockInstance&)>& predicate);
    void routeConnectionsTouching(const BlockInstance* instance);
    /// True when a block stayed where it was, off another block.
    bool alignIoBlocks();
    /// True when Value blocks that lost their wire were deleted.
    bool addValueBlocks();

    /// Appends an owned element and indexes it.
    BlockInstance* appendInstance(std::unique_ptr<BlockInstance> instance);
    Connection* appendConnection(std::unique_ptr<Connection> connection);
    /// Deletes every instance (connection) from position `first` on.
    void truncateInstances(size_t first);
    void truncateConnections(size_t first);
    /// Both `draw`s: everything when `area` is null.
    void drawElements(Canvas& canvas, const SchematicDrawParams& params, const Rect* area);
    void writeFrame(std::ostream& out, const std::string& indent, bool graphics) const;
    /// The instances, then the connections, with the kept ones in their places when `kept` is set.
    void writeElements(std::ostream& out, const std::string& indent, bool kept) const;
    /// Where `snapshotText` notes the places of the elements, while it writes.
    mutable SnapshotPlaces* m_placesWritten = nullptr;
    /// Kept wires take the names of the shown nets they end on;
    /// `firstWireAt` gives the first connection in list order at a port, or null.
    void updateKeptConnectionNames(const std::function<const Connection*(const PortInstance*)>& firstWireAt,
                                   const std::unordered_map<std::string, std::string>& passedAtEnd);
    /// Kept wires follow the shown ports they end on.
    /// Whether any kept route changed.
    bool followKeptRoutes();
    /// Where the instances the sheet keeps without showing them lie: blocks
    /// that the automation places nothing on, as it would not shown.
    std::vector<Rect> hiddenBodies() const { return m_kept.instanceBodies(); }
    /// How kept wires find the shown instance and port an end ("instance.port") names.
    KeptElements::Lookup keptLookup() const;
    void readContent(const XmlElement& element, bool select, UnknownBlocks unknown,
                     const std::function<void(size_t first)>& dropWires);
    /// The instance that the instance part of a reference names (see
    /// `resolvePortReference`), or null; the name becomes the one it bears.
    const BlockInstance* readInstance(std::string& instanceName, const RenameMap& renameMap) const;
    /// A connection of a read whose ends all name shown instances, some a
    /// port its instance lacks, by the names the text gave them: the first
    /// such end, else "". `ends` gets the port instances that the ends name
    /// as far as they resolve, so that a wire whose ends both do is not
    /// resolved twice.
    std::string unknownPortEnd(const XmlElement& connection, const RenameMap& renameMap,
                               PortInstance* (&ends)[2]) const;
    /// The name index learns the names the kept elements use.
    void keptChanged();
    /// The wires of the nets through the given ports (wires that share a
    /// port, however far apart), in list order.
    std::vector<Connection*> netConnections(const std::vector<const PortInstance*>& ports) const;
    /// Whether the kept elements use `name` only as the name of kept wires
    /// that end on a shown port `inNet` accepts: the name of that net. Kept
    /// wires on a shown port that `named` accepts (one whose net names them)
    /// do not count, when given.
    bool isKeptNameOfNet(const std::string& name, const std::function<bool(const PortInstance&)>& inNet,
                         const std::function<bool(const PortInstance&)>& named = nullptr) const;
    /// Deletes the kept wires that touch the instances; whether any went.
    bool removeKeptConnectionsTouching(const std::vector<const BlockInstance*>& instances);
    /// Enters an instance of the read under the name the text gave it.
    static void noteReadInstance(RenameMap& renameMap, const std::string& readName, BlockInstance* instance);
    /// Gives the wires of a read from position `first` on that share a name
    /// with another net, or with an instance, a numbered name of their own.
    /// A kept wire counts as a wire of the nets of the shown ports it
    /// touches; every other kept name as an instance's.
    void resolveConnectionClashes(size_t first);
    /// The root of a text (null for a text without one); a text that does not
    /// parse raises "XML Parse error in WHAT: MESSAGE.".
    static std::unique_ptr<XmlNode> parseText(const std::string& text, const std::string& what);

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
    /// What a file held that the library cannot resolve. Written back in
    /// their places among the shown elements in files, in the compiled text
    /// and in undo snapshots (an edit may change them), never on the clipboard.
    KeptElements m_kept;
    /// What was kept before a text replaces the elements, which a read of it
    /// keeps again without a note.
    struct KeptBefore {
        /// Whether an instance `name` of `block` was kept; `position` is its
        /// place among the kept instances read, which a text read again
        /// mostly gives it, so that no set of them all is made.
        bool keptInstance(std::size_t position, const std::string& name, const std::string& block) const;
        /// The kept `pinstance`s of shown instances (instance, port).
        std::set<std::pair<std::string, std::string>> ports;
        /// The kept `constant`s of shown instances (instance, constant).
        std::set<std::pair<std::string, std::string>> constants;
        /// The kept elements, whose wires' ends say which wires were kept.
        const KeptElements* elements = nullptr;
        /// The kept instances (name, block), once one was not in its place.
        mutable std::set<std::pair<std::string, std::string>> instances;
        mutable bool instancesKnown = false;
    };
    /// Set while a text replaces the elements.
    const KeptBefore* m_keptBeforeRead = nullptr;
    bool m_alignPorts;
    bool m_autoValue;
    SchematicNames m_names;
    /// What naming reads, as it stood when the names were last given: the
    /// names and elements, the kept elements, and the ports and blocks
    /// renamed (`m_partsRenamed`). Naming never reads where anything lies.
    struct NamingStamp {
        uint64_t names = 0;
        uint64_t kept = 0;
        uint64_t parts = 0;
        bool operator==(const NamingStamp&) const = default;
    };
    NamingStamp namingStamp() const { return {m_names.generation(), m_kept.generation(), m_partsRenamed}; }
    std::optional<NamingStamp> m_named;
    /// Room for the naming walk's own lists, as much as the last walk needed.
    std::vector<std::byte> m_namingRoom;
    size_t m_namingRoomWanted = 0;
    uint64_t m_partsRenamed = 0;
    UndoHistory m_history;
    /// The text the last undo or redo read, until the history is next used
    /// (`settleRead`); empty when there is none.
    std::string m_readText;
    /// The length of the last snapshot: the next one is written into a text
    /// that holds as much from the start.
    mutable std::size_t m_snapshotSize = 0;
    /// Snapshot texts given back (`recycleSnapshot`): a large sheet's text
    /// is megabytes, and memory just taken from the system costs a page
    /// fault a page the first time it is written, three texts an edit.
    mutable std::string m_spareSnapshots[2];
    /// A drag's first step was recorded; its later steps record nothing.
    bool m_gestureOpen = false;
    /// `SchematicCommit`s alive: an edit inside another one is part of it.
    int m_openCommits = 0;
    bool m_valueWarningLogged = false;
    bool m_valueRoomWarningLogged = false;
    bool m_byteOrderMark = false;
    uint64_t m_elementGeneration = 0;

    // ---- Selection and clipboard (delegated to SchematicSelection) ----
public:
    /// Every instance and connection becomes selected.
    void selectAll();
    /// Selects, without deselecting anything, every instance and connection
    /// lying wholly inside the rectangle; the corners may come in any order.
    void selectInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool hasSelection() const;
    /// The first selected instance, else the first selected connection, else null.
    SchematicElement* getFirstSelected() const;
    /// The clipboard form: a `schematic` element marked partial holding the
    /// selected instances, then the selected connections.
    void writeSelection(std::ostream& out, const std::string& indent) const;
    /// Puts the selection on the clipboard; the next paste of that text lands
    /// two grid steps beside the copied elements. Records nothing.
    void copy(Clipboard& clipboard);
    /// `copy`, then "Delete" of the selection; nothing is deleted when the
    /// copy failed. The next paste lands where the cut elements were.
    void cut(Clipboard& clipboard);
    /// The "Paste" step: adds the clipboard's schematic text, selected, with
    /// clashing names numbered; a text pasted again moves two more grid steps
    /// each time, in the same step. What lies beyond the sheet's edges grows
    /// the sheet to hold it with a grid step of room (up to 8191 × 8191), in
    /// the same step too. A wire into an
    /// input that is already driven is dropped with a log note. Nothing is
    /// recorded when the
    /// clipboard holds nothing to paste, nor when its text does not parse
    /// ("XML Parse error in clipboard: MESSAGE.", nothing changes) or the
    /// reader refuses it (nothing but the selection changes). The gesture
    /// ends afterwards.
    void paste(Clipboard& clipboard);

private:
    SchematicSelection m_selection{*this};
    // ---- end of selection and clipboard ----
};
