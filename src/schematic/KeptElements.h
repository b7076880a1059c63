#pragma once
/// What a schematic file held that the library cannot resolve: the instances
/// of unknown blocks and the wires that touch them, and the wires to a port
/// that the block of a shown instance lacks, each a copy of its element as
/// read. The schematic owns one; it shows none of them and writes
/// each back in its own place among the shown elements (before the shown
/// element that followed it when read), in files, in the compiled text and in
/// undo snapshots, never on the clipboard.
///
/// Kept elements stay part of the sheet: their names are taken for every
/// shown element (a kept wire's name is its net's, free for the shown wires
/// and the input or output block of that net: `isNetNameAt`), and their
/// wires follow what they touch. A wire end is an "instance.port"
/// reference, to a kept instance or to a shown one:
///
///     kept U1 (block Mystery); kept wire k: U1.o -> Gain1.i
///     renameInstance("Gain1", "G")       k: U1.o -> G.i
///     removeConnectionsTouching({"G"})   k is gone, U1 stays
///
/// A wire whose end names no instance at all stays as it was read. A kept
/// wire takes the name and follows the route of the shown net and port it
/// ends on, as it would shown (`nameConnections`, `followShownEnds`):
///
///     kept wire k "out": U1.o -> out.i (out an output block), route (160,208) (384,208)
///     out renamed "res"                    k "res"
///     res moved right by 16                k's route (160,208) (400,208)
///
/// so that a file saved while they are kept reads back as saved once their
/// block is known. Where the place of a kept element was read
/// (`shownBefore`), the shown elements that went before it are no longer
/// counted (`shownRemoved`): it stays after the ones that stay.
///
/// The names and wire ends are looked up through hashes, never by a pass
/// over the lists: the shown sheet asks about every one of its wires and
/// ports, so a pass per question would make each edit quadratic. Adding an
/// element extends the hashes; an edit that moves wire ends builds them again.
/// Every update of the sheet names the kept wires and follows their routes:
/// what that reads of each wire (its name, ends, route, the wires it shares
/// an end with) is taken from the elements once and kept until an edit
/// changes it, so that an update asks only the questions the shown sheet
/// must answer (`nameConnections`, `followShownEnds`).

#include "library/Position.h"
#include "platform/Geometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class BlockInstance;
class PortInstance;
class XmlElement;
class XmlNode;

class KeptElements {
public:
    /// Where a wire ends and the side it leaves that end to.
    struct RouteEnd {
        Point at;
        Position dir = Position::Free;
    };

    /// What a wire end ("instance.port") names on the shown sheet: the
    /// instance and its port of that name, each null where there is none.
    struct Shown {
        const BlockInstance* instance = nullptr;
        const PortInstance* port = nullptr;
    };
    /// How the sheet finds what an end names, and a number that changes
    /// whenever an answer may change (an instance added, removed or
    /// renamed, a port renamed). Each wire keeps what was found at its ends
    /// until then: every update asks after every end in several passes,
    /// and a text split and looked up by name costs more than the pass.
    struct Lookup {
        uint64_t generation = 0;
        std::function<Shown(const std::string& end)> find;
    };
    /// A wire end as the passes below hand it to the sheet.
    struct End {
        const std::string& reference;
        const Shown& shown;
    };

    /// Positions in the two lists, to put them back after a failed read.
    struct Mark {
        std::size_t instances = 0;
        std::size_t connections = 0;
    };

    bool empty() const { return m_instances.empty() && m_connections.empty(); }
    std::size_t size() const { return m_instances.size() + m_connections.size(); }
    Mark mark() const { return {m_instances.size(), m_connections.size()}; }
    void truncate(Mark mark);
    /// The wire at `position` as `node` has it, when the two differ only in
    /// their route (the same attributes, points their only children); its
    /// place, name and ends stay. Whether it did; `node` is left when not.
    bool replaceRoute(std::size_t position, std::unique_ptr<XmlNode>& node);
    bool differsOnlyInRoute(std::size_t position, const XmlElement& element) const;
    /// Shown instances were put in for others of the same names and blocks
    /// (`fresh` maps each old one to its new one), which moved the lookup
    /// from generation `before` to `after`: what each wire had found at its
    /// ends under `before` follows to the new instance and its port of the
    /// same name, and stays known under `after`. A new lookup of every end
    /// would find the same, at a question by name for each.
    void shownReplaced(const std::unordered_map<const BlockInstance*, const BlockInstance*>& fresh,
                       uint64_t before, uint64_t after);
    /// Every wire end is as first seen again, as after the elements were read.
    void forgetAnchors();
    void clear();

    /// Takes a copy of an instance (connection) element as read, which
    /// `shownBefore` shown instances (connections) preceded.
    void addInstance(const XmlElement& element, std::size_t shownBefore);
    /// The same under another name, which it is written with.
    void addInstance(const XmlElement& element, std::size_t shownBefore, const std::string& name);
    void addConnection(const XmlElement& element, std::size_t shownBefore);
    /// While a text of the same sheet is read again (an undo), an element
    /// read that equals the kept one in its place in `before` takes that
    /// one's element and written text instead of a copy; `before` keeps its
    /// index and reads the element where it went until `endReadAgain`.
    /// `endReadAgain(false)` gives `before` a copy of each element it gave,
    /// from the elements read, which must live until then: a read that
    /// failed leaves `before` as it was.
    void readAgain(KeptElements& before);
    void endReadAgain(bool done);
    /// The two lists, each placed among the shown elements of its kind.
    enum class Kind { Instances, Connections };
    /// The shown instances (connections) at these positions, ascending, went:
    /// each kept element keeps its place after the ones that stay.
    void shownRemoved(Kind kind, const std::vector<std::size_t>& positions);

    /// Changes whenever what naming reads of the kept elements may have
    /// changed: the elements, their names, wire ends and places. A route
    /// followed or a text written leaves it.
    uint64_t generation() const { return m_generation; }

    /// Every name the kept elements bear or their wires' ends name.
    std::set<std::string> names() const;
    /// The same names, in no order and some more than once: they stay
    /// valid until the kept elements next change.
    std::vector<std::string_view> nameViews() const;
    /// Name and block of each kept instance, in the order read.
    std::vector<std::pair<std::string, std::string>> instances() const;
    /// The kept instance at `position` in that order bears `name` and is of `block`.
    bool isInstanceAt(std::size_t position, const std::string& name, const std::string& block) const;
    /// Where each kept instance would lie shown, as far as its element
    /// tells: from its position, as wide and high as its stored ports reach
    /// and the route ends on them, and at least 32 × 32 (what a block made
    /// for a node with an input and an output measures), scaled as the
    /// element says. The block's own size is in its file, which is not there.
    std::vector<Rect> instanceBodies() const;
    /// Whether the kept elements use `name` only as the name of wires that
    /// each lie on a net with an end ("instance.port") that `ownEnd`
    /// accepts: the name of the net those ends lie on, which is free for
    /// that net alone. A kept wire is on the net of every kept wire it
    /// shares an end with, directly or through others, as it is shown: two
    /// kept wires into one input of a hidden instance, one from a shown
    /// port, are on the shown port's net. Wires on a net with an end that
    /// `namedThere` accepts (given) do not count: they take the name of the
    /// net there, whatever they bear.
    bool isNetNameAt(const std::string& name, const Lookup& lookup, const std::function<bool(const End&)>& ownEnd,
                     const std::function<bool(const End&)>& namedThere = nullptr) const;
    /// Some kept wire ends on the instance (on that port of it).
    bool touchesInstance(const std::string& instance) const;
    bool touchesPort(const std::string& instance, const std::string& port) const;
    /// Some kept wire's two ends ("instance.port") are accepted by `shown`.
    bool anyWireBetween(const std::function<bool(const std::string& end)>& shown) const;

    /// Wire ends on `oldName` name `newName`; whether any did.
    bool renameInstance(const std::string& oldName, const std::string& newName);
    /// Port `oldName` of the instances named in `instances` and of the kept
    /// instances of block `block` becomes `newName`, in the wires' ends and
    /// in the kept instances' stored ports; whether anything changed.
    bool renamePort(const std::set<std::string>& instances, const std::string& block,
                    const std::string& oldName, const std::string& newName);
    /// Kept instances of block `oldName` name `newName`; whether any did.
    bool renameBlock(const std::string& oldName, const std::string& newName);
    /// A kept element bears the name or a kept wire's end names it (one of `names()`).
    bool usesName(const std::string& name) const;
    /// The names an edit of the kept wires took into use and those no kept
    /// element uses any more.
    struct NameChanges {
        std::vector<std::string> taken;
        std::vector<std::string> left;
    };
    /// Each group of kept wires that share an end takes the first name that
    /// `netName` gives for one of their ends ("" for none), as the wires of
    /// one net share its name once shown. A group given no name keeps its
    /// own unless an instance bears it (a kept one, or one `shownTakes`
    /// names) or an earlier group does: then it takes `freshName` of it, as
    /// a net of that name would shown. Whether any name changed (and how
    /// `names()` changed, into `changes` when given).
    /// A group with a wire that `ioName` names (its input or output block,
    /// the input first) bears the name of the last such wire, as a net
    /// through the block does shown.
    bool nameConnections(const Lookup& lookup, const std::function<std::string(const End& end)>& netName,
                         const std::function<std::string(const End& first, const End& second)>& ioName,
                         const std::function<bool(const std::string& name)>& shownTakes,
                         const std::function<std::string(const std::string& base)>& freshName,
                         NameChanges* changes = nullptr);
    /// Each kept wire in list order that fewer than `shownLimit` shown wires
    /// go before: their number, and its two ends. Those written after the
    /// shown wires, as a file of this program has them, cost nothing.
    void forEachWireBefore(std::size_t shownLimit, const Lookup& lookup,
                           const std::function<void(std::size_t shownBefore, const std::string& name,
                                                    const End& first, const End& second)>& visit) const;
    /// Every kept wire of a group of kept wires that share an end (a net)
    /// takes the first name that `nameAt` gives for one of the group's ends,
    /// as the wires of a shown net renamed; a group given none stays as it
    /// is. Whether any name changed (how `names()` changed, into `changes`).
    bool renameNets(const Lookup& lookup, const std::function<std::string(const End& end)>& nameAt,
                    NameChanges& changes);
    /// Where a wire end ("instance.port") lies on the shown sheet: on a
    /// shown port (`port`), on a port that a shown instance lacks (the
    /// instance's place `origin` and scale, and when the instance stores a
    /// record of that port, the pin and the wire end the record gives in
    /// the symbol), or on nothing shown (a kept instance).
    struct EndPlace {
        enum class On { Nothing, Port, Instance };
        On on = On::Nothing;
        RouteEnd port;
        Point origin;
        double scaleX = 1.0;
        double scaleY = 1.0;
        bool stored = false;
        Point pin;
        Point wireEnd;
    };
    /// Kept wires follow a shown end that moved, as a shown wire follows its
    /// port: `placeOf` says where each end lies now. An end on a port its
    /// shown instance lacks moves and scales with that instance, as the
    /// port would shown: its pin is where the stored record puts it, or
    /// else where the route's end lay at the scale it was first seen at
    /// (the pin on the coarsest grid that gives that end); the pin scales
    /// and the way from it to the wire end does not. An end on a kept
    /// instance stays where the route was written. Either leaves its end the
    /// way the route did when first followed. A wire written without a
    /// route stays as it is. Whether any route changed.
    bool followShownEnds(const Lookup& lookup, const std::function<EndPlace(const End& end)>& placeOf);
    /// For each end of a routed kept wire, in list order, the other end as
    /// the route has it (where it lies, the side the wire leaves it to) and
    /// how many shown wires go before the wire.
    struct RoutedEnd {
        std::string end;
        RouteEnd other;
        std::size_t shownBefore = 0;
    };
    std::vector<RoutedEnd> routedEnds() const;
    /// Deletes the kept wires with an end on that port of the instance; their number.
    std::size_t removeConnectionsAt(const std::string& instance, const std::string& port);
    /// Deletes the kept wires with an end on one of the instances; their number.
    std::size_t removeConnectionsTouching(const std::set<std::string>& instances);

    /// The kept instances (wires) whose place is before the shown one at
    /// `position`, or all that are left when `last`, each at `indent`;
    /// `next` counts those written so far and moves on. An element written
    /// before and unchanged since is written as the text it gave then, so
    /// that an edit's snapshots cost what the shown elements cost.
    void writeBefore(Kind kind, std::ostream& out, const std::string& indent, std::size_t position, bool last,
                     std::size_t& next) const;
    /// The texts written of the elements of `before` (the same sheet read
    /// before this one, say the state an undo left), each taken by the
    /// element in the same place here that equals it.
    void takeTextsOf(KeptElements& before);
    /// An element as this program's writers lay it out: their attribute
    /// order (others after, by name), three more blanks per level for 16
    /// levels and the deeper ones on one line without blanks (so that the
    /// text grows with the elements, not with their depth), an element
    /// holding text on one line, one without children closed in its tag.
    static void writeElement(std::ostream& out, const XmlElement& element, const std::string& indent);
    /// A copy of an element the caller's read tree holds.
    static std::unique_ptr<XmlNode> copyOf(const XmlElement& element);

private:
    /// What route following learnt of a wire end when it first saw it: the
    /// side the route leaves it to, and for an end on a port that a shown
    /// instance lacks and stores no record of, the pin in the symbol and
    /// the way from the pin, scaled, to the end. Kept with the element, so
    /// that an edit that indexes the wires again (a rename) leaves it.
    struct EndAnchor {
        bool known = false;
        Position side = Position::Free;
        bool onInstance = false;
        Point pin;
        Point offset;
    };
    /// An element as read, and how many shown elements of its kind come before it.
    /// `text` is what `writeBefore` last wrote of it at `textIndent`, until
    /// the element changes ("" when not known).
    struct Kept {
        std::unique_ptr<XmlNode> node;
        std::size_t shownBefore = 0;
        /// The node another read took from here (`readAgain`), until it ends.
        const XmlNode* lent = nullptr;
        std::array<EndAnchor, 2> anchors{};
        mutable std::string text;
        mutable std::string textIndent;
    };
    using List = std::vector<Kept>;

    List& list(Kind kind) { return kind == Kind::Instances ? m_instances : m_connections; }
    const List& list(Kind kind) const { return kind == Kind::Instances ? m_instances : m_connections; }
    void indexInstance(const XmlElement& element);
    void indexConnection(std::size_t position);
    void reindex();
    /// The wire at `position` bears `name` from now on.
    void renameWire(std::size_t position, const std::string& name);
    /// The nets of the kept wires, found again after an edit that moved wire ends.
    void findNets() const;

    List m_instances;
    List m_connections;
    uint64_t m_generation = 0;
    /// While a text is read again: the elements before it, and the position
    /// of each wire taken from them with the element read in its place.
    KeptElements* m_before = nullptr;
    struct Taken {
        Kind kind;
        std::size_t position;
        const XmlElement* element;
    };
    std::vector<Taken> m_taken;
    /// Takes the element in that place in `m_before` when it equals `element`; whether it did.
    bool take(Kind kind, const XmlElement& element, std::size_t shownBefore);
    /// How many kept instances bear each name.
    std::unordered_map<std::string, std::size_t> m_instanceNames;
    /// How many wire ends name each instance (the text before the point),
    /// and each "instance.port" as written.
    std::unordered_map<std::string, std::size_t> m_endInstances;
    std::unordered_map<std::string, std::size_t> m_endReferences;
    /// The positions of the wires of each name, ascending, and whether a
    /// kept instance or a wire end names an instance so: naming asks that
    /// of every shown wire's name, in one look.
    struct WiresNamed {
        std::set<std::size_t> positions;
        bool instanceLike = false;
    };
    std::unordered_map<std::string, WiresNamed> m_wiresNamed;
    /// The entry of `m_wiresNamed` for a wire now named `name`.
    WiresNamed& wiresNamed(const std::string& name);

    /// What naming and route following read of a kept wire, as its element has it.
    struct Wire {
        std::string name;
        std::string ends[2];
        /// What the sheet's lookup found at the ends, as of generation
        /// `shownOf` - 1 (0: not asked since the wire was read).
        mutable std::array<Shown, 2> shown{};
        mutable uint64_t shownOf = 0;
    };
    /// End `i` of wire `wire`, with what the sheet shows there.
    End endOf(const Lookup& lookup, std::size_t wire, std::size_t i) const;
    /// One per kept wire, in list order.
    std::vector<Wire> m_wires;
    /// Kept wires that share an end are one net. Net n holds the wires
    /// `m_netWires[m_nets[n].wires .. m_nets[n + 1].wires)`, ascending, and
    /// their ends, each once, in the order the wires give them, likewise in
    /// `m_netEnds` (as position * 2 + 0 for the first end, + 1 for the
    /// second); the last entry of `m_nets` only closes the ranges. Known
    /// when `m_netsKnown`; an edit that moves wire ends forgets them.
    struct NetStart {
        std::size_t wires = 0;
        std::size_t ends = 0;
    };
    mutable std::vector<NetStart> m_nets;
    mutable std::vector<std::size_t> m_netWires;
    mutable std::vector<std::size_t> m_netEnds;
    /// The net of each wire, in list order.
    mutable std::vector<std::size_t> m_netOf;
    mutable bool m_netsKnown = false;
    /// The kept wires written with a route of two points or more (and no
    /// more than a wire holds), in list order, with that route.
    struct Route {
        std::size_t wire = 0;
        std::vector<Point> points;
    };
    std::vector<Route> m_routes;
};
