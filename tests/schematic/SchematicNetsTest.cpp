#include "SchematicFixtures.h"

#include <gtest/gtest.h>

using docfix::Document;
using docfix::HiddenFlags;

namespace {

/// "name" for a shown wire, "(name)" for one whose name and value are hidden.
std::vector<std::string> wireNames(const Schematic& schematic) {
    std::vector<std::string> names;
    for (const auto& connection : schematic.getConnections()) {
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
        {"an input block's net takes its name from an earlier plain net, which is renumbered",
         R"(<binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="h" block="Add" x="300" y="100"/>
   <binstance name="x" block="IntInput" x="16" y="300"/>
   <binstance name="x1" block="Add" x="300" y="300"/>
   <connection name="x" port1="g.o" port2="h.i0"/>
   <connection name="w" port1="x.o" port2="x1.i0"/>)",
         {"x2", "x"}},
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
    const Connection& first = *doc->getConnections()[0];
    Point expected;
    ASSERT_TRUE(first.findJunction(*doc->getConnections()[1], expected));
    EXPECT_EQ(doc->getJunctions()[0], expected);

    doc->clear(SchematicPart::Elements);
    doc->update();
    EXPECT_TRUE(doc->getJunctions().empty());
}
