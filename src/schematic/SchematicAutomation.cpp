// The automation of `update`: interface blocks aligned with the ports they
// are wired to, and Value blocks on unwired inputs.
//
// Alignment: an Input block whose port (facing right) is wired to a
// left-facing input 20 units lower moves down by 20, and its wires are
// routed again; of several wired ports the nearest in y wins (the earlier
// wire on a tie); ports facing up or down, or the same way, do not count.
// Where the block would come to lie on another block it stays. Blocks the
// sheet keeps without showing them count as blocks here, as they would
// shown.
//
// Value blocks: for an unwired left-facing input at (200, 100), grid 16, and
// port "o" of the Value block at (32, 8) in its symbol, the new Value1 stands
// at x = (200 − 16 − 32) rounded down to the grid = 144, y = 100 − 8 = 92,
// wired by Value1_o_1 (never at a negative coordinate). A block standing
// there, say from x 130 to 162, moves it on to x = 130 − 32 → 96, so that no
// block hides under it (`freePlace`), hidden ones included. A Value block
// placed beyond the sheet's right or bottom edge grows the sheet to hold it
// with a grid step of room, as a paste does. Value blocks without a wire
// are deleted in the same run.

#include "compiler/SchematicTranslator.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "platform/Geometry.h"
#include "schematic/Schematic.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

bool anyInterfaceBlock(const std::vector<std::unique_ptr<BlockInstance>>& instances) {
    return std::any_of(instances.begin(), instances.end(),
                       [](const auto& instance) { return instance->isInput() || instance->isOutput(); });
}

} // namespace

void Schematic::updateAutomation() {
    // Value blocks first: alignment then sees the ones just placed, and never
    // moves an interface block onto one, and those just deleted keep no
    // block from aligning. Where a Value block stands depends only on ports
    // that alignment leaves alone (the unwired inputs of other blocks, and
    // those of interface blocks, which move only when wired).
    if (m_autoValue) {
        addValueBlocks();
    }
    if (m_alignPorts) {
        // Aligned to where a kept wire's other end lies now, as to a shown
        // port, and the kept wires then follow the blocks aligned.
        const bool rerouted = followKeptRoutes();
        // Without interface blocks nothing aligns, and the routes just
        // followed would follow the same ends again.
        if (!rerouted && !anyInterfaceBlock(m_instances)) {
            return;
        }
        alignIoBlocks();
    }
    followKeptRoutes();
}

bool Schematic::followKeptRoutes() {
    if (m_kept.empty()) {
        return false;
    }
    using EndPlace = KeptElements::EndPlace;
    return m_kept.followShownEnds(keptLookup(), [](const KeptElements::End& end) {
        EndPlace place;
        const auto [instance, port] = end.shown;
        if (instance == nullptr) {
            return place;
        }
        if (port != nullptr) {
            place.on = EndPlace::On::Port;
            place.port = {{port->getConnectionX(), port->getConnectionY()}, port->getDir()};
        } else {
            // A port the block lacks moves and scales with its instance, as it
            // would shown, from where its stored record puts it (`PortInstance::readStored`).
            place.on = EndPlace::On::Instance;
            place.origin = {instance->getX(), instance->getY()};
            place.scaleX = instance->getScaleX();
            place.scaleY = instance->getScaleY();
            std::string instanceName;
            std::string portName;
            SchematicTranslator::splitPortReference(end.reference, instanceName, portName);
            if (const XmlElement* stored = instance->findKeptPort(portName)) {
                place.stored = true;
                place.pin = {stored->getInt("@x"), stored->getInt("@y")};
                place.wireEnd = {stored->hasAttribute("conx") ? stored->getInt("@conx") : place.pin.x,
                                 stored->hasAttribute("cony") ? stored->getInt("@cony") : place.pin.y};
            }
        }
        return place;
    });
}

namespace {

/// The bodies of the blocks on the sheet, shown and hidden, filed in a grid
/// of square cells, to ask what a box would lie on without looking at every
/// block: a question costs the cells the box spans and the bodies filed
/// there, so that a pass asking once per input is linear however tall the
/// columns of blocks stand. A body wider than a few cells costs its cells
/// once, when filed; one that spans more than `largeCells` is asked about
/// in every question instead (a box that large is answered by looking at
/// every body). Built once per pass; the Value blocks a pass places are
/// added, and a block alignment moves is filed again.
class Bodies {
public:
    struct Box {
        int64_t left = 0;
        int64_t top = 0;
        int64_t right = 0;
        int64_t bottom = 0;
    };

    /// The bodies of the instances, but those that `goes` says go before
    /// the edit ends, and the hidden ones.
    Bodies(const std::vector<std::unique_ptr<BlockInstance>>& instances, const std::vector<Rect>& hidden,
           const std::function<bool(const BlockInstance&)>& goes = {}) {
        m_bodies.reserve(instances.size() + hidden.size());
        for (const auto& instance : instances) {
            if (!goes || !goes(*instance)) {
                add(*instance);
            }
        }
        for (const Rect& body : hidden) {
            file({body.left, body.top, body.right, body.bottom}, nullptr);
        }
    }

    /// The body of `instance`, moved down by dy, would share more than an
    /// edge with the body of another block.
    bool wouldCover(const BlockInstance& instance, int64_t dy) const {
        return !covered(instance.getX(), int64_t{instance.getY()} + dy, instance.getRight(),
                        int64_t{instance.getBottom()} + dy, &instance)
                    .empty();
    }

    /// The bodies other than that of `except` that share more than an edge with the box.
    std::vector<Box> covered(int64_t left, int64_t top, int64_t right, int64_t bottom,
                             const BlockInstance* except = nullptr) const {
        std::vector<Box> found;
        const Box box{left, top, right, bottom};
        ++m_question;
        const auto consider = [&](uint32_t index) {
            if (m_asked[index] == m_question) {
                return;
            }
            m_asked[index] = m_question;
            const Body& body = m_bodies[index];
            if (body.filed && (except == nullptr || body.instance != except) && overlap(box, body.box)) {
                found.push_back(body.box);
            }
        };
        const std::optional<Cells> cells = cellsOf(box);
        if (!cells) {
            return found;
        }
        if (cells->count() > largeCells) {
            for (uint32_t index = 0; index < m_bodies.size(); ++index) {
                consider(index);
            }
            return found;
        }
        for (const uint32_t index : m_large) {
            consider(index);
        }
        cells->forEach([&](uint64_t key) {
            if (const auto cell = m_cells.find(key); cell != m_cells.end()) {
                for (const uint32_t index : cell->second) {
                    consider(index);
                }
            }
        });
        return found;
    }

    void add(const BlockInstance& instance) {
        m_indexOf[&instance] = m_bodies.size();
        file(boxOf(instance), &instance);
    }

    /// The instance, filed before, moved.
    void moved(const BlockInstance& instance) {
        const auto known = m_indexOf.find(&instance);
        if (known == m_indexOf.end()) {
            return;
        }
        const auto index = static_cast<uint32_t>(known->second);
        Body& body = m_bodies[index];
        if (const std::optional<Cells> cells = cellsOf(body.box); cells && body.filed) {
            const auto unfile = [index](std::vector<uint32_t>& list) {
                list.erase(std::find(list.begin(), list.end(), index));
            };
            if (cells->count() > largeCells) {
                unfile(m_large);
            } else {
                cells->forEach([&](uint64_t key) { unfile(m_cells[key]); });
            }
        }
        body.filed = false;
        body.box = boxOf(instance);
        fileAt(index);
    }

private:
    static constexpr int64_t cellSize = 64;
    static constexpr int64_t largeCells = 1024;

    struct Body {
        Box box;
        /// Null for a hidden block.
        const BlockInstance* instance = nullptr;
        /// In the grid: a body with no area is not, as it covers nothing.
        bool filed = false;
    };

    /// The cells a box with an area spans, the last ones included.
    struct Cells {
        int64_t left = 0;
        int64_t top = 0;
        int64_t right = 0;
        int64_t bottom = 0;
        int64_t count() const { return (right - left + 1) * (bottom - top + 1); }
        template <typename Visit> void forEach(Visit visit) const {
            for (int64_t x = left; x <= right; ++x) {
                for (int64_t y = top; y <= bottom; ++y) {
                    visit((uint64_t(uint32_t(int32_t(x))) << 32) | uint32_t(int32_t(y)));
                }
            }
        }
    };

    static Box boxOf(const BlockInstance& instance) {
        return {instance.getX(), instance.getY(), instance.getRight(), instance.getBottom()};
    }
    static bool overlap(const Box& a, const Box& b) {
        return std::min(a.right, b.right) > std::max(a.left, b.left) &&
               std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
    }
    static int64_t cellOf(int64_t at) {
        // Rounded down, also left of and above 0.
        const int64_t cell = at / cellSize;
        return at % cellSize < 0 ? cell - 1 : cell;
    }
    static std::optional<Cells> cellsOf(const Box& box) {
        if (box.right <= box.left || box.bottom <= box.top) {
            return std::nullopt;
        }
        return Cells{cellOf(box.left), cellOf(box.top), cellOf(box.right - 1), cellOf(box.bottom - 1)};
    }

    void file(const Box& box, const BlockInstance* instance) {
        m_bodies.push_back({box, instance, false});
        m_asked.push_back(0);
        fileAt(static_cast<uint32_t>(m_bodies.size() - 1));
    }
    void fileAt(uint32_t index) {
        Body& body = m_bodies[index];
        const std::optional<Cells> cells = cellsOf(body.box);
        if (!cells) {
            return;
        }
        body.filed = true;
        if (cells->count() > largeCells) {
            m_large.push_back(index);
            return;
        }
        cells->forEach([&](uint64_t key) { m_cells[key].push_back(index); });
    }

    std::vector<Body> m_bodies;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_cells;
    std::vector<uint32_t> m_large;
    std::unordered_map<const BlockInstance*, size_t> m_indexOf;
    /// The question that last looked at each body, so that a body filed in
    /// several cells is looked at once per question.
    mutable std::vector<uint64_t> m_asked;
    mutable uint64_t m_question = 0;
};

} // namespace

bool Schematic::alignIoBlocks() {
    // A sheet without interface blocks has nothing to align: no pass over its wires.
    if (!anyInterfaceBlock(m_instances)) {
        return false;
    }
    // The wires at each port, in list order; the wires do not change here.
    std::unordered_map<const PortInstance*, std::vector<Connection*>> atPort;
    std::unordered_map<const Connection*, size_t> positionOf;
    for (const auto& connection : m_connections) {
        atPort[connection->getPort1()].push_back(connection.get());
        if (connection->getPort2() != connection->getPort1()) {
            atPort[connection->getPort2()].push_back(connection.get());
        }
    }
    // A kept wire, shown, would align the block to its other end as well:
    // where its route ends there, leaving sideways. It stands among the
    // shown wires as listed, which decides a tie.
    std::unordered_map<std::string, std::vector<KeptElements::RoutedEnd>> keptAtPort;
    for (KeptElements::RoutedEnd& end : m_kept.routedEnds()) {
        keptAtPort[end.end].push_back(std::move(end));
    }
    if (!keptAtPort.empty()) {
        positionOf.reserve(m_connections.size());
        for (size_t i = 0; i < m_connections.size(); ++i) {
            positionOf.emplace(m_connections[i].get(), i);
        }
    }
    // A block that aligning would put on top of another stays where it is,
    // so that it can be dragged out. When a block later in the list moves
    // out of its way, another run lets it follow: the sheet read back then
    // aligns nothing more. Each further run needs a block that stayed and
    // one that moved in the run before.
    // Nor on a kept instance, which would lie under it once shown: the
    // bodies hold the hidden ones too, filed by place, so that a column of
    // them costs a question no more than a few cells do.
    std::optional<Bodies> bodies;
    size_t runs = 0;
    size_t stayed = 0;
    bool moved = true;
    while (moved && (runs == 0 || stayed > 0) && runs <= m_instances.size()) {
        ++runs;
        stayed = 0;
        moved = false;
        for (const auto& instance : m_instances) {
            if (!instance->isInput() && !instance->isOutput()) {
                continue;
            }
            const PortInstance* port = instance->getFirstPort();
            if (port == nullptr) {
                continue;
            }
            const auto wires = atPort.find(port);
            const auto kept = keptAtPort.empty()
                                  ? keptAtPort.end()
                                  : keptAtPort.find(SchematicTranslator::portReference(instance->getName(),
                                                                                       port->getName()));
            if (wires == atPort.end() && kept == keptAtPort.end()) {
                continue;
            }
            const int64_t none = m_height;
            int64_t best = none;
            const auto consider = [&](Position dir, int32_t y) {
                if (dir != port->getDir() && (dir == Position::Left || dir == Position::Right)) {
                    const int64_t d = int64_t{y} - port->getConnectionY();
                    if (std::llabs(d) < std::llabs(best)) {
                        best = d;
                    }
                }
            };
            size_t nextKept = 0;
            const auto considerKeptBefore = [&](size_t position) {
                for (; kept != keptAtPort.end() && nextKept < kept->second.size() &&
                       kept->second[nextKept].shownBefore <= position;
                     ++nextKept) {
                    consider(kept->second[nextKept].other.dir, kept->second[nextKept].other.at.y);
                }
            };
            if (wires != atPort.end()) {
                for (const Connection* connection : wires->second) {
                    if (kept != keptAtPort.end()) {
                        considerKeptBefore(positionOf.at(connection));
                    }
                    const PortInstance* other =
                        connection->getPort1() != port ? connection->getPort1() : connection->getPort2();
                    consider(other->getDir(), other->getConnectionY());
                }
            }
            considerKeptBefore(m_connections.size());
            if (best == none || best == 0) {
                continue;
            }
            // The move keeps the block at y 0 or below.
            const int64_t dy = std::max<int64_t>(best, -int64_t{instance->getY()});
            if (dy != 0) {
                if (!bodies) {
                    bodies.emplace(m_instances, hiddenBodies());
                }
                if (bodies->wouldCover(*instance, dy)) {
                    ++stayed;
                    continue;
                }
            }
            instance->move(0, saturateToInt(best));
            if (bodies) {
                bodies->moved(*instance);
            }
            moved = moved || dy != 0;
            if (wires != atPort.end()) {
                for (Connection* connection : wires->second) {
                    connection->setNeedsRouting();
                    connection->route();
                }
            }
        }
    }
    return stayed > 0;
}

namespace {

/// Where a new Value block lies on no other block: its own place when that
/// is free, else as near to it as it gets the way it stands off its input
/// (left, up or down; each step just past the blocks it would lie on, x
/// kept on the grid), else, where the sheet's edge comes first, below, and
/// where even that passes `lowest` (the bottom of the largest sheet), above.
/// None when all of them leave the sheet.
std::optional<Point> freePlace(const Bodies& bodies, const BlockInstance& value, Position inputDir,
                               int32_t gridSize, int64_t lowest) {
    const int64_t width = int64_t{value.getRight()} - value.getX();
    const int64_t height = int64_t{value.getBottom()} - value.getY();
    enum class Way { Left, Up, Down };
    const auto search = [&](Way way, int64_t x, int64_t y) -> std::optional<Point> {
        if (way == Way::Up) {
            y = std::min(y, lowest - height);
        }
        for (;;) {
            if (x < 0 || y < 0 || y + height > lowest) {
                return std::nullopt;
            }
            const std::vector<Bodies::Box> under = bodies.covered(x, y, x + width, y + height);
            if (under.empty()) {
                return Point{static_cast<int32_t>(x), static_cast<int32_t>(y)};
            }
            // Each step passes a block the box lay on, so the search ends.
            for (const Bodies::Box& other : under) {
                switch (way) {
                case Way::Left:
                    x = std::min(x, other.left - width);
                    break;
                case Way::Up:
                    y = std::min(y, other.top - height);
                    break;
                case Way::Down:
                    y = std::max(y, other.bottom);
                    break;
                }
            }
            if (way == Way::Left && gridSize > 0 && x >= 0) {
                x = (x / gridSize) * gridSize;
            }
        }
    };
    const Way away = inputDir == Position::Up || inputDir == Position::Right ? Way::Up
                     : inputDir == Position::Down                            ? Way::Down
                                                                             : Way::Left;
    const Point own{value.getX(), value.getY()};
    std::optional<Point> place = search(away, own.x, own.y);
    if (!place && away != Way::Down) {
        place = search(Way::Down, own.x, own.y);
    }
    if (!place && away != Way::Up) {
        place = search(Way::Up, own.x, own.y);
    }
    return place;
}

} // namespace

bool Schematic::addValueBlocks() {
    const std::shared_ptr<Block> valueBlock = m_library.findBlock("Value");
    const std::shared_ptr<Port> valuePort = valueBlock != nullptr ? valueBlock->findPort("o") : nullptr;
    if (valuePort == nullptr) {
        // The schematic stays usable; one warning says why nothing happens.
        if (!m_valueWarningLogged) {
            m_valueWarningLogged = true;
            Log::warning(getFilename() +
                         (valueBlock == nullptr
                              ? ": No automatic Value blocks: the library has no block \"Value\"."
                              : ": No automatic Value blocks: block \"Value\" has no port \"o\"."));
        }
        return false;
    }

    // Unwired input ports, in instance order and then port order. A kept
    // wire counts: reopened with the project, the input would have two.
    std::unordered_set<const PortInstance*> wired;
    wired.reserve(m_connections.size() * 2);
    for (const auto& connection : m_connections) {
        wired.insert(connection->getPort1());
        wired.insert(connection->getPort2());
    }
    std::vector<PortInstance*> unwired;
    for (const auto& instance : m_instances) {
        for (const auto& port : instance->getPorts()) {
            if (port->getKind() == PortKind::Input && wired.count(port.get()) == 0 &&
                !m_kept.touchesPort(instance->getName(), port->getName())) {
                unwired.push_back(port.get());
            }
        }
    }

    // Value blocks that no wire touches go at the end of the run.
    const auto isUnwiredValueBlock = [this](const BlockInstance& instance,
                                            const std::unordered_set<const BlockInstance*>& wiredInstances) {
        return instance.getBlock().getName() == "Value" && wiredInstances.count(&instance) == 0 &&
               !m_kept.touchesInstance(instance.getName());
    };
    const int64_t vx = valuePort->getX();
    const int64_t vy = valuePort->getY();
    // A Value block lies inside the sheet, which grows to hold it as it
    // grows for a paste, up to its largest size.
    const int64_t widest = std::max<int64_t>(m_width, Options::maxSheetSize);
    const int64_t lowest = std::max<int64_t>(m_height, Options::maxSheetSize);
    int64_t reachRight = 0;
    int64_t reachBottom = 0;
    std::optional<Bodies> bodies;
    for (PortInstance* input : unwired) {
        const int64_t cx = input->getConnectionX();
        const int64_t cy = input->getConnectionY();
        int64_t x = cx - 16 - vx;
        int64_t y = 0;
        switch (input->getDir()) {
        case Position::Up:
            y = cy - 16 - vy;
            break;
        case Position::Right:
            y = int64_t{input->getInstance()->getY()} - 16 - vy;
            break;
        case Position::Down:
            y = cy + 16 - vy;
            break;
        default:
            y = cy - vy;
            break;
        }
        if (m_gridSize > 0) {
            x = (x / m_gridSize) * m_gridSize;
        }
        x = std::clamp<int64_t>(x, 0, INT32_MAX);
        y = std::clamp<int64_t>(y, 0, INT32_MAX);
        auto made = std::make_unique<BlockInstance>(makeUniqueName(valueBlock->getName(), true), valueBlock,
                                                    static_cast<int32_t>(x), static_cast<int32_t>(y));
        if (const int64_t over = int64_t{made->getRight()} - widest; over > 0) {
            made->move(-saturateToInt(std::min<int64_t>(over, made->getX())), 0);
        }
        if (!bodies) {
            // The new Value block of an input whose Value wire went may
            // take the place of the old one, which goes.
            std::unordered_set<const BlockInstance*> wiredInstances;
            for (const auto& connection : m_connections) {
                wiredInstances.insert(connection->getPort1()->getInstance());
                wiredInstances.insert(connection->getPort2()->getInstance());
            }
            bodies.emplace(m_instances, hiddenBodies(), [&](const BlockInstance& instance) {
                return isUnwiredValueBlock(instance, wiredInstances);
            });
        }
        const std::optional<Point> place = freePlace(*bodies, *made, input->getDir(), m_gridSize, lowest);
        if (!place) {
            if (!m_valueRoomWarningLogged) {
                m_valueRoomWarningLogged = true;
                Log::warning(getFilename() + ": No room for a Value block at input \"" +
                             SchematicTranslator::portReference(input->getInstanceName(), input->getName()) +
                             "\": the largest sheet holds none below or above it.");
            }
            continue;
        }
        made->move(place->x - made->getX(), place->y - made->getY());
        BlockInstance* value = appendInstance(std::move(made));
        bodies->add(*value);
        PortInstance* output = value->getFirstPort();
        Connection* wire = appendConnection(std::make_unique<Connection>(
            makeUniqueName(output->getDefaultConnectionName(), true), output, input));
        reachRight = std::max<int64_t>({reachRight, value->getRight(), output->getConnectionX()});
        reachBottom = std::max<int64_t>({reachBottom, value->getBottom(), output->getConnectionY()});
        for (int i = 0; i < wire->getCount(); ++i) {
            reachRight = std::max<int64_t>(reachRight, wire->getPointX(i));
            reachBottom = std::max<int64_t>(reachBottom, wire->getPointY(i));
        }
    }
    // With a grid step of room, as a paste gets. Alignment, which runs next,
    // looks as far as the grown sheet's height, as it would read back.
    widenSheet(reachRight, reachBottom, std::max(m_gridSize, 0));

    std::unordered_set<const BlockInstance*> touched;
    for (const auto& connection : m_connections) {
        touched.insert(connection->getPort1()->getInstance());
        touched.insert(connection->getPort2()->getInstance());
    }
    const size_t removed = removeInstancesIf(
        [&](const BlockInstance& instance) { return isUnwiredValueBlock(instance, touched); });
    if (removed > 0) {
        setModified();
    }
    return removed > 0;
}
