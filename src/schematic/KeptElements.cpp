/*
 * Keeps XML elements of block instances and wires in two ordered lists, each entry with the count
 * of shown elements before it, and writes them back at those places. Adding an element also enters
 * it in an index of names, wire ends and routes; wires are numbered by list position there, so
 * removing entries or changing wire ends is followed by reindex. Nets, the groups of wires that
 * share an end, are worked out from the index on demand. Renames, net naming and moved shown ends
 * change the elements and drop their cached text, which writeBefore makes again.
 */
#include "schematic/KeptElements.h"

#include "compiler/SchematicTranslator.h"
#include "foundation/ApplicationException.h"
#include "foundation/DisjointSets.h"
#include "foundation/Xml.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"
#include "schematic/PortInstance.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace {

/// The order in which this program's writers put the attributes of the
/// elements an instance or a connection holds (the reader keeps none).
std::vector<std::string_view> writtenAttributeOrder(const std::string& element) {
    static const std::map<std::string, std::vector<std::string_view>, std::less<>> orders = {
        {"binstance", {"name", "block", "x", "y", "scalex", "scaley"}},
        {"connection", {"name", "port1", "port2"}},
        {"point", {"x", "y"}},
        {"pinstance", {"name", "port", "x", "y", "conx", "cony", "type", "kind", "dir"}},
        {"constant", {"name", "value", "show", "x", "y"}},
        {"instancename", {"show", "position"}},
        {"blockname", {"show", "position"}},
        {"portnames", {"show", "inside"}},
    };
    const auto found = orders.find(element);
    // An element not listed gets an empty order, under which writeLaidOut ranks its attributes
    // alike and leaves them as read.
    return found == orders.end() ? std::vector<std::string_view>{} : found->second;
}

/// A wire's two ends: the path that reads the attribute, and its name.
struct WireEnd {
    const char* path;
    const char* attribute;
};
constexpr WireEnd wireEnds[] = {{"@port1", "port1"}, {"@port2", "port2"}};

/// The instance and port parts of "instance.port"; the port part is empty
/// for a text without a point.
std::pair<std::string, std::string> splitEnd(const std::string& reference) {
    std::pair<std::string, std::string> parts;
    if (!SchematicTranslator::splitPortReference(reference, parts.first, parts.second)) {
        // The whole text then stands for an instance, so such an end still counts in
        // m_endInstances and is found by touchesInstance.
        parts.first = reference;
    }
    return parts;
}

/// The route points a connection element holds, or none when it holds more
/// than a wire can.
std::optional<std::vector<Point>> routeOf(const XmlElement& connection) {
    std::vector<Point> points;
    for (const XmlElement* point : connection.getChildElements("point")) {
        points.push_back({point->getInt("@x"), point->getInt("@y")});
    }
    // followShownEnds copies a route into a fixed array of maxPoints, so a longer one must not get
    // into m_routes. A connection without points gives an empty list instead, which the callers
    // treat the same way.
    if (points.size() > std::size_t(Connection::maxPoints)) {
        return std::nullopt;
    }
    return points;
}

/// The side a route leaves its point `from` to, towards `towards`; free for
/// a route that does not leave it.
Position sideOf(Point from, Point towards) {
    // x is looked at first, so a slanted step counts as horizontal: from (0, 0) to (5, 9) is
    // right. y grows downwards.
    if (towards.x != from.x) {
        return towards.x > from.x ? Position::Right : Position::Left;
    }
    if (towards.y != from.y) {
        return towards.y > from.y ? Position::Down : Position::Up;
    }
    return Position::Free;
}

/// The side facing `side`; free for any other than the four sides.
Position opposite(Position side) {
    switch (side) {
    case Position::Left:
        return Position::Right;
    case Position::Right:
        return Position::Left;
    case Position::Up:
        return Position::Down;
    case Position::Down:
        return Position::Up;
    default:
        return Position::Free;
    }
}

/// Where a pin of the symbol lies on the sheet, for an instance at
/// `place.origin` of `place`'s scale (as `BlockInstance::toSchematicX` has it).
Point pinAt(const KeptElements::EndPlace& place, Point pin) {
    // pinOf searches with this same formula, so the two must round alike. With origin 100, pin 17
    // and scale 0.5 the sum is 100 + 8.5 + 0.5, which gives 109.
    return {truncateToInt(place.origin.x + static_cast<double>(pin.x) * place.scaleX + 0.5),
            truncateToInt(place.origin.y + static_cast<double>(pin.y) * place.scaleY + 0.5)};
}

/// The pin coordinate in the symbol that an instance at `origin`, drawn at
/// `scale`, puts at `at` (as `BlockInstance::toSchematicX` rounds). Of the
/// pins that land there (several, on an instance drawn smaller than its
/// block) the one on the coarsest grid, as blocks place their ports on one:
/// the scale the end was first seen at may have rounded it onto its
/// neighbours. Where none lands there, the nearest.
int32_t pinOf(int32_t origin, int32_t at, double scale) {
    const double unscaled = static_cast<double>(int64_t{at} - origin) / scale;
    // A scale of 0 gives an infinite or undefined quotient, and a tiny one can give a huge number;
    // both fall back to the plain distance. The limit also keeps the rounding and the search below
    // within 64 bits.
    if (!std::isfinite(unscaled) || std::abs(unscaled) > 1e9) {
        return saturateToInt(int64_t{at} - origin);
    }
    const auto nearest = static_cast<int64_t>(std::llround(unscaled));
    // The pins that land there lie within 1 / scale of it.
    const int64_t reach = std::min<int64_t>(static_cast<int64_t>(std::ceil(1.0 / std::abs(scale))) + 1, 64);
    int64_t best = nearest;
    int bestZeros = -1;
    // For origin 0, `at` 10 and scale 0.3 the quotient 33.3 makes 33 the nearest and 4 + 1 = 5 the
    // reach. Pins 32, 33 and 34 land on 10, and 32 wins as it divides by 2 five times. The cap of
    // 64 on the reach bounds the loop at 129 tries however small the scale.
    for (int64_t pin = nearest - reach; pin <= nearest + reach; ++pin) {
        if (truncateToInt(origin + static_cast<double>(pin) * scale + 0.5) != at) {
            continue;
        }
        // The number of trailing zero bits tells the coarsest power-of-two grid a pin lies on, and
        // a negative pin gives the same count as its positive twin. Pin 0 lies on all of them.
        // With equal counts the lower pin, met first, stays.
        const int zeros = pin == 0 ? 64 : std::countr_zero(static_cast<uint64_t>(pin));
        if (zeros > bestZeros) {
            best = pin;
            bestZeros = zeros;
        }
    }
    return saturateToInt(best);
}

template <typename Entry> const XmlElement& asElement(const Entry& entry) {
    // While a read has taken the node, the entry still reaches the same element through `lent`.
    // Once endReadAgain(true) has run, a taken entry has neither pointer and must not be asked for
    // its element.
    return *(entry.node != nullptr ? entry.node.get() : entry.lent)->asElement();
}

/// The element to change: the text written of it no longer holds.
template <typename Entry> XmlElement& asMutableElement(Entry& entry) {
    entry.text.clear();
    return *entry.node->asElement();
}

} // namespace

// ---- Lists ----

void KeptElements::truncate(Mark mark) {
    if (mark.instances >= m_instances.size() && mark.connections >= m_connections.size()) {
        return;
    }
    m_instances.erase(m_instances.begin() + std::ptrdiff_t(std::min(mark.instances, m_instances.size())),
                      m_instances.end());
    m_connections.erase(
        m_connections.begin() + std::ptrdiff_t(std::min(mark.connections, m_connections.size())),
        m_connections.end());
    reindex();
}

void KeptElements::clear() {
    m_instances.clear();
    m_connections.clear();
    reindex();
}

std::unique_ptr<XmlNode> KeptElements::copyOf(const XmlElement& element) {
    // The read tree is the caller's: the copy is its own, node for node (a
    // sheet may keep an element for each of thousands of instances, so no
    // text is written and read again). The reader bounded the depth.
    return element.clone();
}

// take moves an equal element over from the earlier read and appends it; a copy is made when it
// finds none. In both cases the new entry is the last one, which is what gets indexed.
void KeptElements::addInstance(const XmlElement& element, std::size_t shownBefore) {
    if (!take(Kind::Instances, element, shownBefore)) {
        m_instances.push_back({copyOf(element), shownBefore, nullptr, {}, {}, {}});
    }
    indexInstance(asElement(m_instances.back()));
}

// The name replaces the one read, so the entry is built from a copy without asking take. It has to
// be set before indexing, or m_instanceNames would hold the old name.
void KeptElements::addInstance(const XmlElement& element, std::size_t shownBefore, const std::string& name) {
    m_instances.push_back({copyOf(element), shownBefore, nullptr, {}, {}, {}});
    asMutableElement(m_instances.back()).setAttribute("name", name);
    indexInstance(asElement(m_instances.back()));
}

void KeptElements::addConnection(const XmlElement& element, std::size_t shownBefore) {
    if (!take(Kind::Connections, element, shownBefore)) {
        m_connections.push_back({copyOf(element), shownBefore, nullptr, {}, {}, {}});
    }
    indexConnection(m_connections.size() - 1);
}

// Compares by place in the list: the element about to become entry n is held against entry n of
// the earlier object. One inserted early shifts those after it, which are then copied unless they
// happen to equal the entry at their new place.
bool KeptElements::take(Kind kind, const XmlElement& element, std::size_t shownBefore) {
    List& mine = list(kind);
    const std::size_t position = mine.size();
    if (m_before == nullptr || position >= m_before->list(kind).size()) {
        return false;
    }
    Kept& theirs = m_before->list(kind)[position];
    if (theirs.node == nullptr || !asElement(theirs).sameAs(element)) {
        return false;
    }
    Kept& taken = mine.emplace_back();
    // The element stays readable there while the read asks what was kept.
    theirs.lent = theirs.node.get();
    taken.node = std::move(theirs.node);
    taken.shownBefore = shownBefore;
    taken.text = std::move(theirs.text);
    taken.textIndent = std::move(theirs.textIndent);
    theirs.text.clear();
    // The pointer to the caller's element is kept for a possible copy back, so the tree being read
    // must outlive the call of endReadAgain.
    m_taken.push_back({kind, position, &element});
    return true;
}

// From here until endReadAgain, take may empty entries of `before`, so that object has to stay
// alive and keep its list positions.
void KeptElements::readAgain(KeptElements& before) {
    m_before = &before;
    m_taken.clear();
}

// With `done` the moved nodes stay here. Otherwise the earlier object gets back copies of the read
// elements, equal to those it gave away; its cached texts are not restored and are made again at
// the next write.
void KeptElements::endReadAgain(bool done) {
    if (m_before != nullptr) {
        for (const Taken& taken : m_taken) {
            Kept& theirs = m_before->list(taken.kind)[taken.position];
            theirs.lent = nullptr;
            if (!done && theirs.node == nullptr) {
                theirs.node = copyOf(*taken.element);
            }
        }
    }
    m_before = nullptr;
    m_taken.clear();
}

// The positions must be in ascending order, since each entry counts those below its own place by
// binary search. With 1, 3 and 7 removed, an entry at 5 drops to 3; a removed position 5 would not
// count, as that element came after the entry. The entries' places still grow along the list
// afterwards.
void KeptElements::shownRemoved(Kind kind, const std::vector<std::size_t>& positions) {
    if (positions.empty()) {
        return;
    }
    ++m_generation;
    for (Kept& kept : list(kind)) {
        // The shown elements before it that went no longer count.
        kept.shownBefore -= std::size_t(std::lower_bound(positions.begin(), positions.end(), kept.shownBefore) -
                                        positions.begin());
    }
}

// ---- Index ----

void KeptElements::indexInstance(const XmlElement& element) {
    ++m_generation;
    const std::string name = element.getValue("@name");
    ++m_instanceNames[name];
    // Together with wiresNamed this marks a name shared by an instance and a wire, whichever of
    // the two is indexed first.
    if (const auto named = m_wiresNamed.find(name); named != m_wiresNamed.end()) {
        named->second.instanceLike = true;
    }
}

KeptElements::WiresNamed& KeptElements::wiresNamed(const std::string& name) {
    WiresNamed& named = m_wiresNamed[name];
    named.instanceLike = named.instanceLike || m_instanceNames.count(name) != 0 || m_endInstances.count(name) != 0;
    return named;
}

// Must be called in list order, because the wire record is appended and has to land at the index
// `position`. The routes come out sorted by wire for the same reason, which replaceRoute relies
// on.
void KeptElements::indexConnection(std::size_t position) {
    ++m_generation;
    const XmlElement& element = asElement(m_connections[position]);
    Wire& wire = m_wires.emplace_back();
    wire.name = element.getValue("@name");
    for (int i = 0; i < 2; ++i) {
        wire.ends[i] = element.getValue(wireEnds[i].path);
        const std::string instance = splitEnd(wire.ends[i]).first;
        ++m_endInstances[instance];
        ++m_endReferences[wire.ends[i]];
        if (const auto named = m_wiresNamed.find(instance); named != m_wiresNamed.end()) {
            named->second.instanceLike = true;
        }
    }
    wiresNamed(wire.name).positions.insert(position);
    // Users of a route read its first two and last two points, so one with fewer than two is not
    // listed.
    std::optional<std::vector<Point>> route = routeOf(element);
    if (route && route->size() >= 2) {
        m_routes.push_back({position, std::move(*route)});
    }
    m_netsKnown = false;
}

// Needed after a change that shifts connections or alters their ends, as m_wires, m_routes and
// m_wiresNamed speak of wires by position. The shown ends remembered in m_wires are lost and
// looked up again; the anchors sit in the list entries and survive.
void KeptElements::reindex() {
    m_instanceNames.clear();
    m_endInstances.clear();
    m_endReferences.clear();
    m_wiresNamed.clear();
    m_wires.clear();
    m_routes.clear();
    m_netsKnown = false;
    for (const auto& instance : m_instances) {
        indexInstance(asElement(instance));
    }
    for (std::size_t i = 0; i < m_connections.size(); ++i) {
        indexConnection(i);
    }
}

// Updates the index for a single wire where reindex would rebuild it whole. Nets depend on the
// ends alone, so m_netsKnown stays as it is.
void KeptElements::renameWire(std::size_t position, const std::string& name) {
    ++m_generation;
    Wire& wire = m_wires[position];
    const auto old = m_wiresNamed.find(wire.name);
    old->second.positions.erase(position);
    // An entry without wires would make usesName and nameViews report a name that no wire bears
    // any more.
    if (old->second.positions.empty()) {
        m_wiresNamed.erase(old);
    }
    wire.name = name;
    wiresNamed(name).positions.insert(position);
    asMutableElement(m_connections[position]).setAttribute("name", name);
}

// ---- Names ----

std::vector<std::string_view> KeptElements::nameViews() const {
    // The views point at the keys of the index maps, so they hold only until the index changes. A
    // name found in more than one map is listed more than once; names() merges them through its
    // set.
    std::vector<std::string_view> all;
    all.reserve(m_instanceNames.size() + m_wiresNamed.size() + m_endInstances.size());
    for (const auto* names : {&m_instanceNames, &m_endInstances}) {
        for (const auto& entry : *names) {
            if (!entry.first.empty()) {
                all.push_back(entry.first);
            }
        }
    }
    for (const auto& entry : m_wiresNamed) {
        if (!entry.first.empty()) {
            all.push_back(entry.first);
        }
    }
    return all;
}

std::set<std::string> KeptElements::names() const {
    const std::vector<std::string_view> all = nameViews();
    return {all.begin(), all.end()};
}

std::vector<std::pair<std::string, std::string>> KeptElements::instances() const {
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& instance : m_instances) {
        list.emplace_back(asElement(instance).getValue("@name"),
                          SchematicTranslator::blockNameOf(asElement(instance)));
    }
    return list;
}

bool KeptElements::isInstanceAt(std::size_t position, const std::string& name,
                                const std::string& block) const {
    return position < m_instances.size() && asElement(m_instances[position]).getValue("@name") == name &&
           SchematicTranslator::blockNameOf(asElement(m_instances[position])) == block;
}

std::vector<Rect> KeptElements::instanceBodies() const {
    std::vector<Rect> bodies;
    std::unordered_map<std::string, std::size_t> named;
    bodies.reserve(m_instances.size());
    for (const auto& instance : m_instances) {
        const XmlElement& element = asElement(instance);
        // Read as the instance reads its element (BlockInstance::readXml).
        const int32_t x = element.getInt("@x") != 0 ? element.getInt("@x") : element.getInt("@x1");
        const int32_t y = element.getInt("@y") != 0 ? element.getInt("@y") : element.getInt("@y1");
        const auto scale = [&](const char* path) {
            const auto value = static_cast<float>(element.getDouble(path));
            return value == 0.0f ? 1.0 : static_cast<double>(value);
        };
        // The size is judged from the farthest pins, with 32 as the least: at x 100 and scale 2 a
        // farthest pin at 48 gives a right edge of 196, and with no pin beyond 32 the edge is at
        // 164.
        int32_t width = 32;
        int32_t height = 32;
        for (const XmlElement* port : element.getChildElements("pinstance")) {
            width = std::max(width, port->getInt("@x"));
            height = std::max(height, port->getInt("@y"));
        }
        // Stores the index of the body pushed next; among instances of one name the first keeps it
        // and gets the wire ends below.
        named.try_emplace(element.getValue("@name"), bodies.size());
        bodies.push_back({x, y, truncateToInt(width * scale("@scalex") + x + 0.5),
                          truncateToInt(height * scale("@scaley") + y + 0.5)});
    }
    // A routed wire's end lies on its instance's port, so the body reaches it too.
    for (const Route& route : m_routes) {
        // The first point belongs to port1 and the last to port2. Bodies grow to the right and
        // down only; an end above or to the left changes nothing.
        const Point at[2] = {route.points.front(), route.points.back()};
        for (int i = 0; i < 2; ++i) {
            const auto found = named.find(splitEnd(m_wires[route.wire].ends[i]).first);
            if (found != named.end()) {
                Rect& body = bodies[found->second];
                body.right = std::max(body.right, at[i].x);
                body.bottom = std::max(body.bottom, at[i].y);
            }
        }
    }
    return bodies;
}

KeptElements::End KeptElements::endOf(const Lookup& lookup, std::size_t wire, std::size_t i) const {
    // Both ends are looked up together and remembered until the lookup's generation changes, so
    // whoever changes the shown elements has to hand in another generation. It is stored plus one,
    // which sets generation 0 apart from a stored 0.
    const Wire& at = m_wires[wire];
    if (at.shownOf != lookup.generation + 1) {
        at.shown = {lookup.find(at.ends[0]), lookup.find(at.ends[1])};
        at.shownOf = lookup.generation + 1;
    }
    return {at.ends[i], at.shown[i]};
}

bool KeptElements::isNetNameAt(const std::string& name, const Lookup& lookup,
                               const std::function<bool(const End&)>& ownEnd,
                               const std::function<bool(const End&)>& namedThere) const {
    // A true answer needs each net with a wire of this name to have an end that ownEnd or
    // namedThere accepts; one net without such an end makes it false. So does a name that no kept
    // wire bears.
    const auto named = m_wiresNamed.find(name);
    // An end that names an instance of that name would reach it when read with the project.
    if (named == m_wiresNamed.end() || named->second.instanceLike) {
        return false;
    }
    if (!m_netsKnown) {
        findNets();
    }
    // Asked once for each net of the wires of the name: many may share one.
    std::unordered_map<std::size_t, bool> ownNet;
    return std::all_of(named->second.positions.begin(), named->second.positions.end(), [&](std::size_t wire) {
        const std::size_t net = m_netOf[wire];
        const auto [answer, added] = ownNet.try_emplace(net, false);
        if (added) {
            bool elsewhere = false;
            // An entry of m_netEnds is wire * 2 + end, so 7 stands for the second end of wire 3.
            // The loop stops at the first end that ownEnd accepts; namedThere, which may be empty,
            // decides when there is none.
            for (std::size_t end = m_nets[net].ends; end < m_nets[net + 1].ends && !answer->second; ++end) {
                const End at = endOf(lookup, m_netEnds[end] / 2, m_netEnds[end] % 2);
                answer->second = ownEnd(at);
                elsewhere = elsewhere || (namedThere && namedThere(at));
            }
            answer->second = answer->second || elsewhere;
        }
        return answer->second;
    });
}

bool KeptElements::usesName(const std::string& name) const {
    return !name.empty() && (m_instanceNames.count(name) != 0 || m_wiresNamed.count(name) != 0 ||
                             m_endInstances.count(name) != 0);
}

bool KeptElements::touchesInstance(const std::string& instance) const {
    return m_endInstances.count(instance) != 0;
}

bool KeptElements::touchesPort(const std::string& instance, const std::string& port) const {
    return m_endReferences.count(SchematicTranslator::portReference(instance, port)) != 0;
}

bool KeptElements::anyWireBetween(const std::function<bool(const std::string& end)>& shown) const {
    return std::any_of(m_connections.begin(), m_connections.end(), [&shown](const Kept& kept) {
        return std::all_of(std::begin(wireEnds), std::end(wireEnds),
                           [&](const WireEnd& end) { return shown(asElement(kept).getValue(end.path)); });
    });
}

// ---- Following renames and deletions ----

bool KeptElements::renameInstance(const std::string& oldName, const std::string& newName) {
    ++m_generation;
    // Wire ends alone are followed: a kept instance of the old name keeps it. The index tells
    // without a walk whether an end names the instance.
    if (!touchesInstance(oldName)) {
        return false;
    }
    bool changed = false;
    for (auto& connection : m_connections) {
        for (const WireEnd& end : wireEnds) {
            const std::string reference = asElement(connection).getValue(end.path);
            const auto [instance, port] = splitEnd(reference);
            // An end without a point is left as read: it names no port to keep.
            if (instance == oldName && reference.find('.') != std::string::npos) {
                asMutableElement(connection).setAttribute(end.attribute,
                                                          SchematicTranslator::portReference(newName, port));
                changed = true;
            }
        }
    }
    // One rebuild after the loop is enough: the ends are read from the elements meanwhile, so the
    // index may lag behind until here.
    if (changed) {
        reindex();
    }
    return changed;
}

bool KeptElements::renamePort(const std::set<std::string>& instances, const std::string& block,
                              const std::string& oldName, const std::string& newName) {
    ++m_generation;
    // The given names are joined by the kept instances of the block, and the wires are matched
    // against both. The instance loop therefore has to finish before the one over the connections.
    std::set<std::string> owners = instances;
    bool changed = false;
    for (auto& instance : m_instances) {
        const XmlElement& element = asElement(instance);
        if (SchematicTranslator::blockNameOf(element) != block) {
            continue;
        }
        owners.insert(element.getValue("@name"));
        for (const auto& child : element.children()) {
            XmlElement* port = child->asElement();
            if (port == nullptr || port->getName() != "pinstance") {
                continue;
            }
            for (const char* attribute : {"name", "port"}) {
                if (port->hasAttribute(attribute) &&
                    port->getValue(std::string("@") + attribute) == oldName) {
                    // Called to drop the instance's cached text: the change itself is made in a
                    // child, which has no entry of its own.
                    asMutableElement(instance);
                    port->setAttribute(attribute, newName);
                    changed = true;
                }
            }
        }
    }
    for (auto& connection : m_connections) {
        for (const WireEnd& end : wireEnds) {
            const auto [instance, port] = splitEnd(asElement(connection).getValue(end.path));
            if (port == oldName && owners.count(instance) != 0) {
                asMutableElement(connection).setAttribute(end.attribute,
                                                          SchematicTranslator::portReference(instance, newName));
                changed = true;
            }
        }
    }
    if (changed) {
        reindex();
    }
    return changed;
}

bool KeptElements::renameBlock(const std::string& oldName, const std::string& newName) {
    ++m_generation;
    bool changed = false;
    for (auto& instance : m_instances) {
        const XmlElement& element = asElement(instance);
        // Older files name the block in `component`; that attribute stays the one written.
        const char* attribute = element.getValue("@block").empty() ? "component" : "block";
        if (element.getValue(std::string("@") + attribute) == oldName) {
            asMutableElement(instance).setAttribute(attribute, newName);
            changed = true;
        }
    }
    // No reindex: the index holds no block names, and instance names and wire ends are untouched.
    return changed;
}

// Joins wires through the first wire seen at each end, then packs the nets into flat arrays. Wires
// A.out to B.in, C.out to D.in and A.out to E.in give two nets: m_netWires is 0, 2, 1 and
// m_netEnds is 0, 1, 5, 2, 3, where end 4 is missing as wire 0 already gave A.out. m_nets then
// holds the starts (0, 0), (2, 3) and (3, 5).
void KeptElements::findNets() const {
    // Kept wires that share an end are one net, whatever the shown ends say.
    const std::size_t count = m_wires.size();
    DisjointSets groups(count);
    std::unordered_map<std::string_view, std::size_t> firstAtEnd;
    firstAtEnd.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        for (const std::string& end : m_wires[i].ends) {
            const auto [found, added] = firstAtEnd.try_emplace(end, i);
            if (!added) {
                groups.join(i, found->second);
            }
        }
    }
    // Nets numbered in the order of their first wires; an end a wire before
    // it in the net gave is left out, as it gives the same name again.
    constexpr std::size_t none = std::size_t(-1);
    std::vector<std::size_t> netOfRoot(count, none);
    std::vector<std::size_t> netOf(count);
    std::vector<bool> firstEnd(count * 2);
    m_nets.clear();
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t& net = netOfRoot[groups.find(i)];
        if (net == none) {
            net = m_nets.size();
            m_nets.emplace_back();
        }
        netOf[i] = net;
        ++m_nets[net].wires;
        for (std::size_t end = 0; end < 2; ++end) {
            firstEnd[i * 2 + end] = firstAtEnd.at(m_wires[i].ends[end]) == i;
            m_nets[net].ends += firstEnd[i * 2 + end] ? 1 : 0;
        }
    }
    // Counts to starts, then each net's wires and ends in their places.
    NetStart next;
    for (NetStart& net : m_nets) {
        const NetStart size = net;
        net = next;
        next.wires += size.wires;
        next.ends += size.ends;
    }
    // The closing entry lets the range of the last net be read as net to net + 1 like the others;
    // the number of nets is thus m_nets.size() - 1.
    m_nets.push_back(next);
    std::vector<NetStart> fill(m_nets.begin(), m_nets.end() - 1);
    m_netWires.resize(next.wires);
    m_netEnds.resize(next.ends);
    for (std::size_t i = 0; i < count; ++i) {
        NetStart& at = fill[netOf[i]];
        m_netWires[at.wires++] = i;
        for (std::size_t end = 0; end < 2; ++end) {
            if (firstEnd[i * 2 + end]) {
                m_netEnds[at.ends++] = i * 2 + end;
            }
        }
    }
    m_netOf = std::move(netOf);
    m_netsKnown = true;
}

// Nets that get a name from the shown side are named first, the rest afterwards, so that the
// second pass sees which names are taken by then. An ioName of a wire goes before the netName of
// an end. Returns whether a wire was renamed; `changes`, which may be null, receives the names
// taken, one for each renamed wire, and those no longer in use.
bool KeptElements::nameConnections(const Lookup& lookup, const std::function<std::string(const End& end)>& netName,
                                   const std::function<std::string(const End& first, const End& second)>& ioName,
                                   const std::function<bool(const std::string& name)>& shownTakes,
                                   const std::function<std::string(const std::string& base)>& freshName,
                                   NameChanges* changes) {
    if (m_connections.empty()) {
        return false;
    }
    if (!m_netsKnown) {
        findNets();
    }
    std::vector<std::string> left;
    const auto nameNet = [&](std::size_t net, const std::string& name) {
        for (std::size_t k = m_nets[net].wires; k < m_nets[net + 1].wires; ++k) {
            const std::size_t wire = m_netWires[k];
            if (m_wires[wire].name != name) {
                left.push_back(m_wires[wire].name);
                renameWire(wire, name);
                if (changes != nullptr) {
                    changes->taken.push_back(name);
                }
            }
        }
    };
    std::vector<std::size_t> alone;
    for (std::size_t net = 0; net + 1 < m_nets.size(); ++net) {
        std::string name;
        // There is no early exit: of several wires with an ioName the last one decides. For the
        // ends below it is the first that gives a name.
        for (std::size_t k = m_nets[net].wires; k < m_nets[net + 1].wires; ++k) {
            const std::size_t wire = m_netWires[k];
            if (std::string io = ioName(endOf(lookup, wire, 0), endOf(lookup, wire, 1)); !io.empty()) {
                name = std::move(io);
            }
        }
        for (std::size_t end = m_nets[net].ends; end < m_nets[net + 1].ends && name.empty(); ++end) {
            name = netName(endOf(lookup, m_netEnds[end] / 2, m_netEnds[end] % 2));
        }
        if (name.empty()) {
            alone.push_back(net);
        } else {
            nameNet(net, name);
        }
    }
    // A net of kept wires alone keeps its own name, unless read with the
    // project that name would be another's: an instance's (the block of a
    // net it was cut off from, say) or that of kept wires of another net
    // before it. Shown, it would take a number, as it does now, so that the
    // file reads back as saved.
    for (const std::size_t net : alone) {
        // The lowest wire of the net, so a wire of the same name before it must belong to another
        // net: if this net starts at wire 4 and wire 2 has the name too, this net takes a fresh
        // one.
        const std::size_t first = m_netWires[m_nets[net].wires];
        // A copy, as renameWire overwrites the wire's name and may drop the index entry that
        // `named` refers to.
        const std::string name = m_wires[first].name;
        if (name.empty()) {
            continue;
        }
        const WiresNamed& named = m_wiresNamed.at(name);
        if (named.instanceLike || *named.positions.begin() < first || shownTakes(name)) {
            nameNet(net, freshName(name));
        }
    }
    // Checked after all renames, since a name that one wire gave up may still be borne by another
    // wire or an instance.
    if (changes != nullptr) {
        for (std::string& name : left) {
            if (!name.empty() && !usesName(name)) {
                changes->left.push_back(std::move(name));
            }
        }
    }
    return !left.empty();
}

// Visits the wires in list order and stops at the first whose place reaches shownLimit. The ends
// come from endOf, so they may be those remembered from an earlier call with the same generation.
void KeptElements::forEachWireBefore(
    std::size_t shownLimit, const Lookup& lookup,
    const std::function<void(std::size_t shownBefore, const std::string& name, const End& first,
                             const End& second)>& visit) const {
    // The places only grow along the list.
    for (std::size_t i = 0; i < m_connections.size() && m_connections[i].shownBefore < shownLimit; ++i) {
        visit(m_connections[i].shownBefore, m_wires[i].name, endOf(lookup, i, 0), endOf(lookup, i, 1));
    }
}

// Unlike nameConnections this leaves a net alone when no end yields a name, and gives out no fresh
// names. The first end with a name decides for the whole net.
bool KeptElements::renameNets(const Lookup& lookup, const std::function<std::string(const End& end)>& nameAt,
                              NameChanges& changes) {
    if (m_connections.empty()) {
        return false;
    }
    if (!m_netsKnown) {
        findNets();
    }
    std::vector<std::string> left;
    for (std::size_t net = 0; net + 1 < m_nets.size(); ++net) {
        std::string name;
        for (std::size_t end = m_nets[net].ends; end < m_nets[net + 1].ends && name.empty(); ++end) {
            name = nameAt(endOf(lookup, m_netEnds[end] / 2, m_netEnds[end] % 2));
        }
        if (name.empty()) {
            continue;
        }
        for (std::size_t k = m_nets[net].wires; k < m_nets[net + 1].wires; ++k) {
            const std::size_t wire = m_netWires[k];
            if (m_wires[wire].name != name) {
                left.push_back(m_wires[wire].name);
                renameWire(wire, name);
                changes.taken.push_back(name);
            }
        }
    }
    for (std::string& old : left) {
        if (!old.empty() && !usesName(old)) {
            changes.left.push_back(std::move(old));
        }
    }
    return !left.empty();
}

// Finds for each route where its two ends lie now and, if a point differs from the written one,
// has Connection::followEnds adapt the route and builds the element anew. An end at a shown port
// takes the port's place, one on an instance moves and scales with it, and one on nothing stays
// where it was written.
bool KeptElements::followShownEnds(const Lookup& lookup, const std::function<EndPlace(const End& end)>& placeOf) {
    bool changed = false;
    for (Route& route : m_routes) {
        const std::vector<Point>& points = route.points;
        // Copied before anything changes: the test for a move compares against these, and `points`
        // refers to the list that is overwritten at the end.
        const RouteEnd written[2] = {{points.front(), sideOf(points.front(), points[1])},
                                     {points.back(), sideOf(points.back(), points[points.size() - 2])}};
        Kept& kept = m_connections[route.wire];
        RouteEnd ends[2] = {written[0], written[1]};
        bool moved = false;
        for (int i = 0; i < 2; ++i) {
            EndAnchor& anchor = kept.anchors[std::size_t(i)];
            // The side as first seen: a route that a move bent leaves its
            // end the way it did, as a port would.
            if (!anchor.known || anchor.side == Position::Free) {
                anchor.known = true;
                anchor.side = written[i].dir;
            }
            const EndPlace place = placeOf(endOf(lookup, route.wire, std::size_t(i)));
            switch (place.on) {
            case EndPlace::On::Port:
                ends[i] = place.port;
                break;
            case EndPlace::On::Instance: {
                // The pin scales with the instance; the way on to the wire end does not.
                if (place.stored) {
                    // With origin 100, scale 2, pin 32 and wire end 40 the pin lies at 164 and the
                    // wire end at 172: the 8 in between are not scaled.
                    const Point pin = pinAt(place, place.pin);
                    ends[i] = {{saturateToInt(int64_t{pin.x} + place.wireEnd.x - place.pin.x),
                                saturateToInt(int64_t{pin.y} + place.wireEnd.y - place.pin.y)},
                               anchor.side};
                    break;
                }
                // At first sight of the instance the pin is worked back from the written end, and
                // the offset takes up what rounding leaves, so the end stays put for now. Later
                // moves and scalings start from this pin rather than from a rounded position, so
                // errors do not add up.
                if (!anchor.onInstance) {
                    anchor.onInstance = true;
                    anchor.pin = {pinOf(place.origin.x, written[i].at.x, place.scaleX),
                                  pinOf(place.origin.y, written[i].at.y, place.scaleY)};
                    const Point pin = pinAt(place, anchor.pin);
                    anchor.offset = {saturateToInt(int64_t{written[i].at.x} - pin.x),
                                     saturateToInt(int64_t{written[i].at.y} - pin.y)};
                }
                const Point pin = pinAt(place, anchor.pin);
                ends[i] = {{saturateToInt(int64_t{pin.x} + anchor.offset.x),
                            saturateToInt(int64_t{pin.y} + anchor.offset.y)},
                           anchor.side};
                break;
            }
            case EndPlace::On::Nothing:
                anchor.onInstance = false;
                ends[i] = {written[i].at, anchor.side};
                break;
            }
            // A change of side alone does not count as a move; the points have to differ.
            moved = moved || !(ends[i].at == written[i].at);
        }
        // A route written on one point leaves its kept end no way: it
        // faces the port it met there, as an output faces an input.
        for (int i = 0; i < 2; ++i) {
            // If the shown port faces right, the other end is given left, and the anchor remembers
            // it for later calls. Two ends without a side stay free, and the route is skipped
            // below.
            if (ends[i].dir == Position::Free && written[0].at == written[1].at) {
                ends[i].dir = opposite(ends[1 - i].dir);
                kept.anchors[std::size_t(i)].side = ends[i].dir;
            }
        }
        if (!moved || ends[0].dir == Position::Free || ends[1].dir == Position::Free) {
            continue;
        }
        // The array has room because routeOf turned away routes longer than maxPoints.
        Connection::Points fresh{};
        std::copy(points.begin(), points.end(), fresh.begin());
        const int count = Connection::followEnds(fresh, int(points.size()), ends[0].at, ends[0].dir, ends[1].at,
                                                 ends[1].dir);
        // The element again with the new route, its other children as they were.
        const XmlElement& element = asElement(kept);
        auto rerouted = std::make_unique<XmlElement>(element.getName());
        for (const auto& [name, value] : element.attributes()) {
            rerouted->setAttribute(name, value);
        }
        for (int i = 0; i < count; ++i) {
            auto point = std::make_unique<XmlElement>("point");
            point->setAttribute("x", std::to_string(fresh[std::size_t(i)].x));
            point->setAttribute("y", std::to_string(fresh[std::size_t(i)].y));
            rerouted->addChild(std::move(point));
        }
        // The points now come ahead of the other elements. These are copied while the old node
        // still exists, which the assignment to kept.node below ends.
        for (const auto& child : element.children()) {
            if (child->isElement() && child->getName() != "point") {
                rerouted->addChild(copyOf(*child->asElement()));
            }
        }
        kept.node = std::move(rerouted);
        kept.text.clear();
        route.points.assign(fresh.begin(), fresh.begin() + count);
        changed = true;
    }
    // A route left with fewer than two points no longer follows anything.
    std::erase_if(m_routes, [](const Route& route) { return route.points.size() < 2; });
    return changed;
}

// Attributes must agree and neither element may have a child other than `point`, be it text or
// another element. An entry whose node a read has taken is answered with false.
bool KeptElements::differsOnlyInRoute(std::size_t position, const XmlElement& fresh) const {
    if (position >= m_connections.size() || m_connections[position].node == nullptr) {
        return false;
    }
    const XmlElement& old = asElement(m_connections[position]);
    const auto onlyPoints = [](const XmlElement& element) {
        return std::all_of(element.children().begin(), element.children().end(), [](const auto& child) {
            return child->isElement() && child->getName() == "point";
        });
    };
    return fresh.getName() == old.getName() && fresh.attributes() == old.attributes() && onlyPoints(fresh) &&
           onlyPoints(old);
}

// Name and ends are the same, so the name and net indexes remain right and no reindex is needed.
// The node is moved from only on success; after false the caller still has it.
bool KeptElements::replaceRoute(std::size_t position, std::unique_ptr<XmlNode>& node) {
    if (node == nullptr || !node->isElement() || !differsOnlyInRoute(position, *node->asElement())) {
        return false;
    }
    const XmlElement& fresh = *node->asElement();
    // In wire order, as the read lists them.
    assert(std::is_sorted(m_routes.begin(), m_routes.end(),
                          [](const Route& a, const Route& b) { return a.wire < b.wire; }));
    const auto route = std::lower_bound(m_routes.begin(), m_routes.end(), position,
                                        [](const Route& route, std::size_t wire) { return route.wire < wire; });
    const bool routed = route != m_routes.end() && route->wire == position;
    std::optional<std::vector<Point>> points = routeOf(fresh);
    if (points && points->size() >= 2) {
        if (routed) {
            route->points = std::move(*points);
        } else {
            m_routes.insert(route, {position, std::move(*points)});
        }
    } else if (routed) {
        m_routes.erase(route);
    }
    Kept& kept = m_connections[position];
    kept.node = std::move(node);
    kept.text.clear();
    // The remembered sides and pins were taken from the old route.
    kept.anchors = {};
    return true;
}

// Carries the remembered lookups over to a new set of instances, so that these wires need not be
// looked up again. The old ports are asked for their names here, so the old instances must still
// exist during the call.
void KeptElements::shownReplaced(const std::unordered_map<const BlockInstance*, const BlockInstance*>& fresh,
                                 uint64_t before, uint64_t after) {
    for (const Wire& wire : m_wires) {
        if (wire.shownOf != before + 1) {
            continue;
        }
        for (Shown& shown : wire.shown) {
            const auto found = fresh.find(shown.instance);
            if (found == fresh.end()) {
                continue;
            }
            shown.instance = found->second;
            shown.port = shown.port == nullptr ? nullptr : found->second->findPort(shown.port->getName());
        }
        wire.shownOf = after + 1;
    }
}

void KeptElements::forgetAnchors() {
    for (List* kept : {&m_instances, &m_connections}) {
        for (Kept& entry : *kept) {
            entry.anchors = {};
        }
    }
}

// Each entry pairs the name of one end with the place of the other. A wire from Amp.out at (0, 0)
// to Mix.in at (100, 0) lists Amp.out with (100, 0) facing left and Mix.in with (0, 0) facing
// right, as long as no anchor says otherwise.
std::vector<KeptElements::RoutedEnd> KeptElements::routedEnds() const {
    std::vector<RoutedEnd> ends;
    ends.reserve(m_routes.size() * 2);
    for (const Route& route : m_routes) {
        const std::vector<Point>& points = route.points;
        const Wire& wire = m_wires[route.wire];
        const auto& anchors = m_connections[route.wire].anchors;
        const auto side = [&](std::size_t end, Point at, Point next) {
            // A side remembered by followShownEnds goes before the one the route shows now, as a
            // bent route may leave its end another way.
            return anchors[end].known ? anchors[end].side : sideOf(at, next);
        };
        const std::size_t shownBefore = m_connections[route.wire].shownBefore;
        ends.push_back(
            {wire.ends[0], RouteEnd{points.back(), side(1, points.back(), points[points.size() - 2])}, shownBefore});
        ends.push_back({wire.ends[1], RouteEnd{points.front(), side(0, points.front(), points[1])}, shownBefore});
    }
    return ends;
}

std::size_t KeptElements::removeConnectionsAt(const std::string& instance, const std::string& port) {
    ++m_generation;
    const std::string reference = SchematicTranslator::portReference(instance, port);
    if (m_endReferences.count(reference) == 0) {
        return 0;
    }
    const std::size_t before = m_connections.size();
    std::erase_if(m_connections, [&reference](const auto& connection) {
        return asElement(connection).getValue("@port1") == reference ||
               asElement(connection).getValue("@port2") == reference;
    });
    reindex();
    return before - m_connections.size();
}

std::size_t KeptElements::removeConnectionsTouching(const std::set<std::string>& instances) {
    ++m_generation;
    if (std::none_of(instances.begin(), instances.end(),
                     [this](const std::string& instance) { return touchesInstance(instance); })) {
        return 0;
    }
    const std::size_t before = m_connections.size();
    // One end on a listed instance is enough. The port is split off first, so an end naming the
    // instance alone counts as well.
    std::erase_if(m_connections, [&instances](const auto& connection) {
        return std::any_of(std::begin(wireEnds), std::end(wireEnds), [&](const WireEnd& end) {
            return instances.count(splitEnd(asElement(connection).getValue(end.path)).first) != 0;
        });
    });
    reindex();
    return before - m_connections.size();
}

// ---- Writing ----

void KeptElements::takeTextsOf(KeptElements& before) {
    // Entries are compared at equal positions, and a text moves over only where the elements are
    // the same and none is cached here yet. What is not taken is written out afresh by
    // writeBefore.
    for (const Kind kind : {Kind::Instances, Kind::Connections}) {
        List& mine = list(kind);
        List& theirs = before.list(kind);
        for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
            if (mine[i].text.empty() && theirs[i].node != nullptr && !theirs[i].text.empty() &&
                asElement(mine[i]).sameAs(asElement(theirs[i]))) {
                mine[i].text = std::move(theirs[i].text);
                mine[i].textIndent = std::move(theirs[i].textIndent);
                theirs[i].text.clear();
            }
        }
    }
}

// `next` is the caller's place in the list and carries over from call to call, so positions have
// to be asked in ascending order, starting with next at 0. With places 0, 2 and 2, position 0
// writes the first entry, 1 none and 2 the other two; `last` writes whatever remains.
void KeptElements::writeBefore(Kind kind, std::ostream& out, const std::string& indent, std::size_t position,
                               bool last, std::size_t& next) const {
    const List& kept = list(kind);
    while (next < kept.size() && (last || kept[next].shownBefore <= position)) {
        const Kept& entry = kept[next];
        // Each snapshot writes every kept element: an unchanged one is
        // written as the text it gave the last time.
        if (entry.text.empty() || entry.textIndent != indent) {
            std::ostringstream text;
            writeElement(text, asElement(entry), indent);
            entry.text = std::move(text).str();
            entry.textIndent = indent;
        }
        out << entry.text;
        ++next;
    }
}

namespace {

/// Levels of a kept element laid out one a line, each three blanks further
/// in: deeper ones follow on the line of the last of them, without blanks,
/// so that a deep element takes the bytes it was read from and no more
/// (three blanks a level made a sheet of 990 nested elements 400 times its size).
constexpr std::size_t indentedLevels = 16;

// Recurses with three more blanks a level while elements have lines of their own. At depth 15 an
// element still has one, and its children at depth 16 follow on it without a break up to the
// closing tag.
void writeLaidOut(std::ostream& out, const XmlElement& element, const std::string& indent,
                  std::size_t depth) {
    const bool ownLine = depth < indentedLevels;
    if (ownLine) {
        out << indent;
    }
    out << '<' << element.getName();
    std::vector<std::pair<std::string, std::string>> attributes = element.attributes();
    const std::vector<std::string_view> order = writtenAttributeOrder(element.getName());
    // Attributes outside the list share one rank behind it, and the stable sort leaves these in
    // the order read.
    const auto rank = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(order.begin(), order.end(), name) - order.begin());
    };
    std::stable_sort(attributes.begin(), attributes.end(),
                     [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    for (const auto& [name, value] : attributes) {
        out << ' ' << name << "=\"" << xmlEscape(value) << '"';
    }
    if (element.children().empty()) {
        out << "/>" << (ownLine ? "\n" : "");
        return;
    }
    // One child that is not an element switches the layout off for all children, as added line
    // breaks and blanks would become part of the text.
    const bool inlineText = std::any_of(element.children().begin(), element.children().end(),
                                        [](const auto& child) { return !child->isElement(); });
    out << '>';
    if (inlineText) {
        for (const auto& child : element.children()) {
            child->write(out, "", false);
        }
    } else if (depth + 1 < indentedLevels) {
        out << '\n';
        const std::string inner = indent + "   ";
        for (const auto& child : element.children()) {
            writeLaidOut(out, *child->asElement(), inner, depth + 1);
        }
        out << indent;
    } else {
        for (const auto& child : element.children()) {
            writeLaidOut(out, *child->asElement(), indent, depth + 1);
        }
    }
    out << "</" << element.getName() << '>' << (ownLine ? "\n" : "");
}

} // namespace

void KeptElements::writeElement(std::ostream& out, const XmlElement& element, const std::string& indent) {
    writeLaidOut(out, element, indent, 0);
}
