// The automation of `update`: interface blocks aligned with the ports they
// are wired to, and Value blocks on unwired inputs.
//
// Alignment: an Input block whose port (facing right) is wired to a
// left-facing input 20 units lower moves down by 20, and its wires are
// routed again; of several wired ports the nearest in y wins (the earlier
// wire on a tie); ports facing up or down, or the same way, do not count.
// Where the block would come to lie on another block it stays.
//
// Value blocks: for an unwired left-facing input at (200, 100), grid 16, and
// port "o" of the Value block at (32, 8) in its symbol, the new Value1 stands
// at x = (200 − 16 − 32) rounded down to the grid = 144, y = 100 − 8 = 92,
// wired by Value1_o_1 (never at a negative coordinate). A block standing
// there, say from x 130 to 162, moves it on to x = 130 − 32 → 96, so that no
// block hides under it (`freePlace`). Value blocks without a wire are deleted
// in the same run.

#include "compiler/SchematicTranslator.h"
#include "foundation/Log.h"
#include "library/Library.h"
#include "platform/Geometry.h"
#include "schematic/Schematic.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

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
        followKeptRoutes();
        alignIoBlocks();
    }
    followKeptRoutes();
}

void Schematic::followKeptRoutes() {
    if (m_kept.empty()) {
        return;
    }
    using EndPlace = KeptElements::EndPlace;
    m_kept.followShownEnds([this](const std::string& end) {
        EndPlace place;
        std::string instanceName;
        std::string portName;
        const BlockInstance* instance = SchematicTranslator::splitPortReference(end, instanceName, portName)
                                            ? findBlockInstance(instanceName)
                                            : nullptr;
        if (instance == nullptr) {
            return place;
        }
        if (const PortInstance* port = instance->findPort(portName)) {
            place.on = EndPlace::On::Port;
            place.port = {{port->getConnectionX(), port->getConnectionY()}, port->getDir()};
        } else {
            // A port the block lacks moves with its instance, as it would shown.
            place.on = EndPlace::On::Instance;
            place.origin = {instance->getX(), instance->getY()};
        }
        return place;
    });
}

namespace {

/// The instances' bodies in the order of their left edges, to ask what a
/// block moved up or down would lie on without looking at every block.
/// Alignment moves blocks only up and down, so the order holds while it
/// runs (a block left of the sheet that moves comes back to x 0: the caller
/// then builds it again).
class Bodies {
public:
    /// The bodies of the instances, but those that `goes` says go before the edit ends.
    explicit Bodies(const std::vector<std::unique_ptr<BlockInstance>>& instances,
                    const std::function<bool(const BlockInstance&)>& goes = {}) {
        m_byLeft.reserve(instances.size());
        for (const auto& instance : instances) {
            if (goes && goes(*instance)) {
                continue;
            }
            m_byLeft.push_back(instance.get());
            m_widest = std::max<int64_t>(m_widest, int64_t{instance->getRight()} - instance->getX());
        }
        std::sort(m_byLeft.begin(), m_byLeft.end(),
                  [](const BlockInstance* a, const BlockInstance* b) { return a->getX() < b->getX(); });
    }

    /// The body of `instance`, moved down by dy, would share more than an
    /// edge with the body of another instance.
    bool wouldCover(const BlockInstance& instance, int64_t dy) const {
        return !covered(instance.getX(), int64_t{instance.getY()} + dy, instance.getRight(),
                        int64_t{instance.getBottom()} + dy, &instance)
                    .empty();
    }

    /// The bodies other than `except` that share more than an edge with the box.
    std::vector<const BlockInstance*> covered(int64_t left, int64_t top, int64_t right, int64_t bottom,
                                              const BlockInstance* except = nullptr) const {
        std::vector<const BlockInstance*> found;
        auto it = std::lower_bound(m_byLeft.begin(), m_byLeft.end(), left - m_widest,
                                   [](const BlockInstance* a, int64_t x) { return a->getX() < x; });
        for (; it != m_byLeft.end() && (*it)->getX() < right; ++it) {
            const BlockInstance& other = **it;
            if (&other != except &&
                std::min<int64_t>(right, other.getRight()) > std::max<int64_t>(left, other.getX()) &&
                std::min<int64_t>(bottom, other.getBottom()) > std::max<int64_t>(top, other.getY())) {
                found.push_back(&other);
            }
        }
        return found;
    }

    void add(const BlockInstance& instance) {
        m_byLeft.insert(std::upper_bound(m_byLeft.begin(), m_byLeft.end(), instance.getX(),
                                         [](int64_t x, const BlockInstance* a) { return x < a->getX(); }),
                        &instance);
        m_widest = std::max<int64_t>(m_widest, int64_t{instance.getRight()} - instance.getX());
    }

private:
    std::vector<const BlockInstance*> m_byLeft;
    int64_t m_widest = 0;
};

} // namespace

bool Schematic::alignIoBlocks() {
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
    std::optional<Bodies> bodies;
    // Nor on a kept instance, which would lie under it once shown.
    std::optional<std::vector<Rect>> keptBodies;
    int64_t keptWidest = 0;
    const auto onKept = [&](const BlockInstance& instance, int64_t dy) {
        if (!keptBodies) {
            keptBodies = m_kept.instanceBodies();
            std::sort(keptBodies->begin(), keptBodies->end(),
                      [](const Rect& a, const Rect& b) { return a.left < b.left; });
            for (const Rect& body : *keptBodies) {
                keptWidest = std::max<int64_t>(keptWidest, int64_t{body.right} - body.left);
            }
        }
        const int64_t left = instance.getX();
        const int64_t right = instance.getRight();
        const int64_t top = int64_t{instance.getY()} + dy;
        const int64_t bottom = int64_t{instance.getBottom()} + dy;
        auto it = std::lower_bound(keptBodies->begin(), keptBodies->end(), left - keptWidest,
                                   [](const Rect& a, int64_t x) { return a.left < x; });
        for (; it != keptBodies->end() && it->left < right; ++it) {
            if (std::min<int64_t>(right, it->right) > std::max<int64_t>(left, it->left) &&
                std::min<int64_t>(bottom, it->bottom) > std::max<int64_t>(top, it->top)) {
                return true;
            }
        }
        return false;
    };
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
                    bodies.emplace(m_instances);
                }
                if (bodies->wouldCover(*instance, dy) || (!m_kept.empty() && onKept(*instance, dy))) {
                    ++stayed;
                    continue;
                }
            }
            const int32_t x = instance->getX();
            instance->move(0, saturateToInt(best));
            if (instance->getX() != x) {
                bodies.reset();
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
/// kept on the grid), else, where the sheet's edge comes first, below.
Point freePlace(const Bodies& bodies, const BlockInstance& value, Position inputDir, int32_t gridSize) {
    const int64_t width = int64_t{value.getRight()} - value.getX();
    const int64_t height = int64_t{value.getBottom()} - value.getY();
    enum class Way { Left, Up, Down };
    const auto search = [&](Way way, int64_t x, int64_t y) -> std::optional<Point> {
        for (;;) {
            const std::vector<const BlockInstance*> under = bodies.covered(x, y, x + width, y + height);
            if (under.empty()) {
                return Point{static_cast<int32_t>(x), static_cast<int32_t>(y)};
            }
            // Each step passes a block the box lay on, so the search ends.
            for (const BlockInstance* other : under) {
                switch (way) {
                case Way::Left:
                    x = std::min<int64_t>(x, int64_t{other->getX()} - width);
                    break;
                case Way::Up:
                    y = std::min<int64_t>(y, int64_t{other->getY()} - height);
                    break;
                case Way::Down:
                    y = std::max<int64_t>(y, other->getBottom());
                    break;
                }
            }
            if (x < 0 || y < 0 || y > INT32_MAX - height) {
                return std::nullopt;
            }
            if (way == Way::Left && gridSize > 0) {
                x = (x / gridSize) * gridSize;
            }
        }
    };
    const Way away = inputDir == Position::Up || inputDir == Position::Right ? Way::Up
                     : inputDir == Position::Down                            ? Way::Down
                                                                             : Way::Left;
    const Point own{value.getX(), value.getY()};
    if (const std::optional<Point> place = search(away, own.x, own.y)) {
        return *place;
    }
    return search(Way::Down, own.x, own.y).value_or(own);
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
        if (!bodies) {
            // The new Value block of an input whose Value wire went may
            // take the place of the old one, which goes.
            std::unordered_set<const BlockInstance*> wiredInstances;
            for (const auto& connection : m_connections) {
                wiredInstances.insert(connection->getPort1()->getInstance());
                wiredInstances.insert(connection->getPort2()->getInstance());
            }
            bodies.emplace(m_instances, [&](const BlockInstance& instance) {
                return isUnwiredValueBlock(instance, wiredInstances);
            });
        }
        const Point place = freePlace(*bodies, *made, input->getDir(), m_gridSize);
        made->move(place.x - made->getX(), place.y - made->getY());
        BlockInstance* value = appendInstance(std::move(made));
        bodies->add(*value);
        PortInstance* output = value->getFirstPort();
        appendConnection(std::make_unique<Connection>(
            makeUniqueName(output->getDefaultConnectionName(), true), output, input));
    }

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
