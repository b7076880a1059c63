/*
 * Checks how a schematic names the nets its wires form, which wires show that name, and where
 * junction dots appear. Two tests use small hand-written sheets with known results. The last one
 * builds random sheets, copies their instance names, wire names and wires into a deliberately slow
 * reference, and demands that the document's own naming and junction updates give the same answer.
 * Sheets enter as XML text through the fixtures' Document, and results are compared by index, so
 * the order of the connection list matters throughout.
 */
#include "SchematicFixtures.h"

#include "foundation/Files.h"
#include "foundation/Text.h"
#include "support/PropertyRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using docfix::Document;
using docfix::HiddenFlags;

namespace {

/// "name" for a shown wire, "(name)" for one whose name and value are hidden.
std::vector<std::string> wireNames(const Schematic& schematic) {
    std::vector<std::string> names;
    for (const auto& connection : schematic.getConnections()) {
        // Both flags must agree, because one pair of parentheses stands for the two of them in the
        // result.
        EXPECT_EQ(HiddenFlags::nameHidden(*connection), HiddenFlags::valueHidden(*connection));
        names.push_back(HiddenFlags::nameHidden(*connection) ? "(" + connection->getName() + ")"
                                                             : connection->getName());
    }
    return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST(SchematicNetNames, TableOfNets) {
    struct Case {
        const char* what;
        const char* content;
        // One entry per wire, in the order of the document's connection list.
        Names expected;
    };
    const Case cases[] = {
        {"three wires from one output take the first one's name",
         R"(<binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="t1" block="Add" x="300" y="100"/>
   <binstance name="t2" block="Add" x="300" y="200"/>
   <binstance name="t3" block="Add" x="300" y="300"/>
   <connection name="a" port1="g.o" port2="t1.i0"/>
   <connection name="b" port1="g.o" port2="t2.i0"/>
   <connection name="c" port1="t3.i0" port2="g.o"/>)",
         {"a", "(a)", "(a)"}},
        {"a net from an input block carries its name; the later wire of the block shows it",
         R"(<binstance name="speed" block="IntInput" x="16" y="100"/>
   <binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="h" block="Add" x="100" y="200"/>
   <connection name="zz" port1="g.i0" port2="speed.o"/>
   <connection name="yy" port1="speed.o" port2="h.i0"/>)",
         {"(speed)", "speed"}},
        {"a wire to an output block names its net and shows; earlier members hide",
         R"(<binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="h" block="Add" x="300" y="200"/>
   <binstance name="result" block="Output" x="300" y="100"/>
   <connection name="first" port1="g.o" port2="h.i0"/>
   <connection name="second" port1="g.o" port2="result.i"/>)",
         {"(result)", "result"}},
        {"a plain net named like an instance is renamed by its first port on reading",
         R"(<binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="h" block="Add" x="300" y="100"/>
   <binstance name="x" block="IntInput" x="16" y="300"/>
   <binstance name="x1" block="Add" x="300" y="300"/>
   <connection name="x" port1="g.o" port2="h.i0"/>
   <connection name="w" port1="x.o" port2="x1.i0"/>)",
         {"g_o_1", "x"}},
        {"a chain through inout ports is one net, named along the list",
         R"(<binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="b1" block="Bus" x="300" y="100"/>
   <binstance name="b2" block="Bus" x="300" y="200"/>
   <connection name="n" port1="g.o" port2="b1.io"/>
   <connection name="m" port1="b1.io" port2="b2.io"/>
   <connection name="k" port1="b2.io" port2="g.i0"/>)",
         {"n", "(n)", "(n)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc(std::string(R"(<schematic width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   )") + c.content + "\n</schematic>");
        // No update has been called yet, so this expects reading the sheet to have applied the
        // naming rule already.
        EXPECT_EQ(wireNames(*doc), c.expected);
        // The names are stable: naming again changes nothing.
        doc->updateConnectionNames();
        EXPECT_EQ(wireNames(*doc), c.expected);
    }
}

TEST(SchematicJunctions, OneDotWherePairsOfOneNetPart) {
    Document doc(R"(<schematic width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="t1" block="Add" x="300" y="20"/>
   <binstance name="t2" block="Add" x="300" y="200"/>
   <binstance name="t3" block="Add" x="300" y="108"/>
   <binstance name="u" block="Add" x="100" y="300"/>
   <connection name="a" port1="g.o" port2="t1.i0"/>
   <connection name="a" port1="g.o" port2="t2.i0"/>
   <connection name="a" port1="g.o" port2="t3.i0"/>
   <connection name="b" port1="u.o" port2="t3.i1"/>
</schematic>)");
    // Three wires of one net leave g.o together (one up, one down, one
    // straight on): the three pairs part at one place; the unrelated wire b
    // adds nothing.
    ASSERT_EQ(doc->getJunctions().size(), 1u);
    // Any two of the three wires of net a would serve, since all their pairs part at the same
    // place; the stored dot must match what the pair itself reports.
    const Connection& first = *doc->getConnections()[0];
    Point expected;
    ASSERT_TRUE(first.findJunction(*doc->getConnections()[1], expected));
    EXPECT_EQ(doc->getJunctions()[0], expected);

    // Dots are derived from the wires, so once the elements are gone an update must leave none
    // behind from the earlier state.
    doc->clear(SchematicPart::Elements);
    doc->update();
    EXPECT_TRUE(doc->getJunctions().empty());
}

namespace {

/// The net naming rule over all pairs of connections and whole nets, with
/// linear name lookups: the reference for the indexed implementation.
struct ReferenceNaming {
    // The caller fills names, instanceNames and wires before run. names and wires run parallel by
    // index, and run rewrites names in place.
    std::vector<std::string> names;
    // Sized and reset by run, so it needs no preparation.
    std::vector<bool> hidden;
    std::vector<std::string> instanceNames;
    // Borrowed from the document, which must outlive this object.
    std::vector<const Connection*> wires;

    // Looks at the names as they stand at this moment, so renames made earlier in run count as
    // well.
    bool taken(const std::string& name) const {
        return std::find(instanceNames.begin(), instanceNames.end(), name) != instanceNames.end() ||
               std::find(names.begin(), names.end(), name) != names.end();
    }
    // Drops trailing digits and counts up from 1 until a name is free: with "y3" and "y1" taken,
    // "y3" becomes "y2". Both calls in run pass a name that a wire bears at that moment, so taken
    // finds it and the result always differs from the argument.
    std::string unique(const std::string& base) const {
        if (!taken(base)) {
            return base;
        }
        std::string stem = base;
        while (!stem.empty() && isAsciiDigit(stem.back())) {
            stem.pop_back();
        }
        // A name made of digits alone leaves no stem: "7" turns into "Unnamed1", or "Unnamed2" if
        // that is taken too.
        if (stem.empty()) {
            stem = "Unnamed";
        }
        for (int n = 1;; ++n) {
            if (!taken(stem + std::to_string(n))) {
                return stem + std::to_string(n);
            }
        }
    }
    // Inputs win over outputs, and port 1 over port 2 within each kind, so a wire from an input
    // block to an output block bears the input's name. An empty result means that neither end is
    // an interface block.
    static std::string ioName(const Connection& wire) {
        const BlockInstance* first = wire.getPort1()->getInstance();
        const BlockInstance* second = wire.getPort2()->getInstance();
        return first->isInput()     ? first->getName()
               : second->isInput()  ? second->getName()
               : first->isOutput()  ? first->getName()
               : second->isOutput() ? second->getName()
                                    : "";
    }
    void run() {
        const size_t n = wires.size();
        hidden.assign(n, false);
        // Nets by repeated merging of the pairs that share a port.
        std::vector<size_t> net(n);
        for (size_t c = 0; c < n; ++c) {
            net[c] = c;
        }
        // Each wire ends up labelled with the lowest index in its net. One pass may not be enough:
        // if wire 2 shares ports with wires 0 and 1, the first pass gives labels 0, 1, 0 and the
        // second lowers wire 1 to 0. Labels only ever fall, so the loop ends.
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t a = 0; a < n; ++a) {
                for (size_t b = 0; b < n; ++b) {
                    if (wires[a]->sharesPort(*wires[b]) && net[b] < net[a]) {
                        net[a] = net[b];
                        merged = true;
                    }
                }
            }
        }
        // Every wire of a net that reaches an interface block bears the
        // block's name, the last such wire in the list deciding.
        std::vector<std::string> netIo(n);
        for (size_t c = 0; c < n; ++c) {
            if (const std::string io = ioName(*wires[c]); !io.empty()) {
                netIo[net[c]] = io;
            }
        }
        // Done for whole nets before the main pass, because that pass hands names on only between
        // wires that share a port directly.
        for (size_t c = 0; c < n; ++c) {
            if (!netIo[net[c]].empty()) {
                names[c] = netIo[net[c]];
            }
        }
        // The order of the list matters here: each wire works with the names that earlier wires
        // have already changed.
        for (size_t c = 0; c < n; ++c) {
            const std::string io = ioName(*wires[c]);
            if (!io.empty()) {
                // An interface wire takes its own block's name even where another block decided
                // the name of the net. A net without an interface block must not bear an
                // instance's name; the others are exempt, since their name comes from an instance
                // by design.
                names[c] = io;
            } else if (netIo[net[c]].empty() &&
                       std::find(instanceNames.begin(), instanceNames.end(), names[c]) != instanceNames.end()) {
                names[c] = unique(names[c]);
            }
            // A plain wire affects only later wires, so the first name in a net prevails. An
            // interface wire starts at 0 and overrides earlier neighbours too.
            for (size_t k = io.empty() ? c + 1 : 0; k < n; ++k) {
                if (k == c) {
                    continue;
                }
                const bool shares = wires[k]->sharesPort(*wires[c]);
                // Equal names on separate nets would look like one net, so the other wire gives
                // way. Equal names within one net are left alone even if the two wires do not
                // touch.
                if (!shares && names[k] == names[c] && net[k] != net[c]) {
                    names[k] = unique(names[k]);
                } else if (shares) {
                    // In the chain n, m, k, wire 0 renames and hides wire 1, then wire 1 passes
                    // "n" on to wire 2, giving n, (n), (n).
                    names[k] = names[c];
                    hidden[k] = true;
                }
            }
            // A neighbour may have hidden this wire already. With two wires on the input block
            // speed, wire 0 hides wire 1, then wire 1 hides wire 0 and shows itself, so the last
            // one stays visible.
            if (!io.empty()) {
                hidden[c] = false;
            }
        }
    }
};

/// The junctions of every pair of wires, as a set.
std::set<std::pair<int32_t, int32_t>> pairwiseJunctions(const Schematic& schematic) {
    std::set<std::pair<int32_t, int32_t>> dots;
    const auto& wires = schematic.getConnections();
    for (size_t a = 0; a < wires.size(); ++a) {
        // Each unordered pair is asked once; the set folds pairs that part at the same point into
        // one dot.
        for (size_t b = a + 1; b < wires.size(); ++b) {
            Point point;
            if (wires[a]->findJunction(*wires[b], point)) {
                dots.insert({point.x, point.y});
            }
        }
    }
    return dots;
}

} // namespace

// Random sheets whose wires crowd onto a few ports, so that many wires share
// one; QUENTA_LONG_PROPERTY=N runs N sheets, QUENTA_PROPERTY_SEED=S starts at S.
TEST(SchematicNetNames, AgreesWithTheNetRuleOnRandomSheets) {
    const char* blocks[] = {"Add", "Gain", "Input", "Output", "IntInput", "IntOutput", "Bus", "Sink"};
    // Few names, so clashes are frequent; some end in digits and one is nothing but digits, to
    // reach each branch of the reference's unique.
    const char* pool[] = {"x", "x1", "x2", "y", "y3", "n", "Unnamed1", "7", "i0"};
    const int rounds = property_runs::sequences(150);
    for (int round = 0; round < rounds; ++round) {
        // Every round has its own seed, shown on failure, so a single sheet can be reproduced.
        const uint32_t seed = property_runs::firstSeed() + 10 + static_cast<uint32_t>(round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Gives 0 to n - 1. n must be at least 1, as n - 1 would wrap around for 0.
        const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
        std::ostringstream xml;
        xml << R"(<schematic width="2000" height="2000"><editor gridsize="16" alignports="false" autovalue="false"/>)";
        const size_t count = 3 + pick(6);
        std::vector<std::string> instanceNames;
        for (size_t i = 0; i < count; ++i) {
            const std::string name = pick(3) == 0 ? pool[pick(std::size(pool))] : "b" + std::to_string(i);
            xml << "<binstance name=\"" << name << "\" block=\"" << blocks[pick(std::size(blocks))]
                << "\" x=\"" << 50 * i << "\" y=\"" << 40 * pick(20) << "\"/>";
        }
        xml << "</schematic>";
        Document doc(xml.str());
        std::vector<PortInstance*> ports;
        for (const auto& instance : doc->getInstances()) {
            for (const auto& port : instance->getPorts()) {
                ports.push_back(port.get());
            }
        }
        // The first one to three ports act as hubs. Half of all wire ends are drawn from them,
        // which makes shared ports common.
        const size_t hubs = 1 + pick(std::min<size_t>(3, ports.size()));
        const auto end = [&]() -> const PortInstance* {
            return ports[pick(2) == 0 ? pick(hubs) : pick(ports.size())];
        };
        // Even rounds write 2 to 15 wires, odd rounds 2 to 41.
        const size_t wires = 2 + pick(round % 2 == 0 ? 14 : 40);
        // The wires come in a second text because their ends are picked from ports that exist only
        // after the instances have been read.
        std::ostringstream more;
        more << "<schematic>";
        for (size_t w = 0; w < wires; ++w) {
            const PortInstance* a = end();
            const PortInstance* b = end();
            more << "<connection name=\"c" << w << "\" port1=\"" << a->getInstanceName() << "."
                 << a->getName() << "\" port2=\"" << b->getInstanceName() << "." << b->getName() << "\"/>";
        }
        more << "</schematic>";
        doc->readXml(*parseXmlElement(more.str()), false);
        // Instances moved without routing their wires again: walks from one
        // port that start at different points.
        if (pick(4) == 0) {
            doc->getInstances()[pick(doc->getInstances().size())]->move(16, 0);
        }
        // Names as a user might leave them, then the rule applied once more.
        for (const auto& connection : doc->getConnections()) {
            doc->setText(connection.get(), pool[pick(std::size(pool))]);
        }
        // Filled from the document rather than from the generated text, and before
        // updateConnectionNames, so both sides start from the same wires and names.
        ReferenceNaming reference;
        for (const auto& instance : doc->getInstances()) {
            reference.instanceNames.push_back(instance->getName());
        }
        for (const auto& connection : doc->getConnections()) {
            reference.wires.push_back(connection.get());
            reference.names.push_back(connection->getName());
        }
        reference.run();
        doc->updateConnectionNames();
        for (size_t i = 0; i < reference.wires.size(); ++i) {
            const Connection& connection = *doc->getConnections()[i];
            ASSERT_EQ(connection.getName(), reference.names[i]) << "wire " << i;
            ASSERT_EQ(HiddenFlags::nameHidden(connection), reference.hidden[i]) << "wire " << i;
            // Wires of one net share a name, so the lookup must return the first in the list: with
            // names a, a, b, searching for "a" gives wire 0.
            ASSERT_EQ(doc->findConnection(reference.names[i]),
                      doc->getConnections()[std::find(reference.names.begin(), reference.names.end(),
                                                      reference.names[i]) -
                                            reference.names.begin()]
                          .get());
        }
        doc->updateJunctions();
        std::set<std::pair<int32_t, int32_t>> dots;
        for (const Point& dot : doc->getJunctions()) {
            // Checked separately, because collecting the dots in a set would hide a duplicate from
            // the comparison below.
            ASSERT_TRUE(dots.insert({dot.x, dot.y}).second) << "one dot twice";
        }
        ASSERT_EQ(dots, pairwiseJunctions(*doc));
    }
}
