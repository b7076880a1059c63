/*
 * Checks how a port placed on a block instance decides what it may be wired to, how it reads and
 * writes its XML, and where its wire end lies. Most tests parse a small block from inline XML,
 * build port instances on its ports, with or without an owning instance, and compare the getters
 * or the written text. The wiring table and the XML tests share one block with ports of several
 * kinds and types.
 */
#include "ElementFixtures.h"

#include "foundation/Log.h"
#include "schematic/BlockInstance.h"
#include "schematic/PortInstance.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using fixtures::makeBlock;

namespace {

/// Ports of every kind and a few types, for the wiring rule.
constexpr const char* kindsBlock = R"(<block name="Kinds" width="32" height="64">
   <port name="inInt" type="int" x="0" y="8" kind="input"/>
   <port name="inReal" type="real" x="0" y="16" kind="input"/>
   <port name="outInt" type="int" x="32" y="8" kind="output"/>
   <port name="outReal" type="real" x="32" y="16" kind="output"/>
   <port name="outAny" type="any" x="32" y="24" kind="output"/>
   <port name="outVector" type="int^3" x="32" y="32" kind="output"/>
   <port name="io" type="bool" x="0" y="32" kind="inout"/>
   <port name="ac" type="bool" x="0" y="40" kind="acausal"/>
</block>)";

// The three-space indent passed here is why the expected strings below begin with three spaces.
std::string written(const PortInstance& port) {
    std::ostringstream out;
    port.writeXml(out, "   ");
    return out.str();
}

} // namespace

// Types are compared only between an input and an output, and the message names the output's type
// first whichever side is asked: inReal with outInt still reads "int -> real". An int^3 output
// fits an int input, and "any" fits real. Inout, acausal and unknown kinds skip the type check, so
// the bool port io accepts outReal.
TEST(ConnectionRules, TableOfPairs) {
    auto block = makeBlock(kindsBlock);
    std::map<std::string, std::unique_ptr<PortInstance>> ports;
    for (const auto& port : block->getPorts()) {
        ports[port->getName()] = std::make_unique<PortInstance>(port->getName(), port, nullptr);
    }
    // A kind word the reader does not know gives kind 4.
    ports["odd"] =
        std::make_unique<PortInstance>(*parseXmlElement(R"(<pinstance x="0" y="0" kind="sideways"/>)"), "odd",
                                       block->findPort("inInt"), nullptr);
    // Stops the test here, since the last row of the table proves nothing unless this port really
    // has the unknown kind.
    ASSERT_EQ(ports["odd"]->getKind(), unknownPortKind);

    struct Case {
        const char* a;
        const char* b;
        bool result;
        const char* message; // what the message holds afterwards; it starts as "untouched"
    };
    const Case cases[] = {
        {"outInt", "inInt", true, "untouched"},
        {"outInt", "inReal", false, "Incompatible types: int -> real"},
        {"inReal", "outInt", false, "Incompatible types: int -> real"},
        {"outReal", "inInt", false, "Incompatible types: real -> int"},
        {"outAny", "inReal", true, "untouched"},
        {"inInt", "outVector", true, "untouched"},
        {"inInt", "inReal", false, "Both are input ports"},
        {"outInt", "outReal", false, "Both are output ports"},
        {"io", "outReal", true, "untouched"},
        {"inInt", "io", true, "untouched"},
        {"ac", "inReal", true, "untouched"},
        {"ac", "ac", true, "untouched"},
        {"odd", "outReal", true, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " with " + c.b);
        // at() throws on a misspelled name, where operator[] would insert a null pointer that is
        // then dereferenced.
        const PortInstance& a = *ports.at(c.a);
        const PortInstance& b = *ports.at(c.b);
        // Reset for each row, so an accepted pair shows that the message was left alone.
        std::string message = "untouched";
        EXPECT_EQ(a.canConnect(b, message), c.result);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(a.canConnect(b), c.result);
    }
}

TEST(PortInstanceXml, WritesOnlyWhatDiffersFromThePort) {
    auto block = makeBlock(kindsBlock);
    const PortInstance plain("inInt", block->findPort("inInt"), nullptr);
    EXPECT_EQ(written(plain), "   <pinstance name=\"inInt\" port=\"inInt\" x=\"0\" y=\"8\"/>\n");

    // Every optional attribute differs from the port. The conx of 0 matters because x is 40: if 0
    // were taken as "not set", the wire end would move to the pin.
    const char* changed =
        R"(<pinstance name="a&lt;b" port="outAny" x="40" y="8" conx="0" cony="12" type="real^2" kind="sideways" dir="diagonal"/>)";
    const PortInstance port(*parseXmlElement(changed), "a<b", block->findPort("outAny"), nullptr);
    EXPECT_EQ(port.getConX(), 0) << "a wire end at 0 is kept";
    EXPECT_EQ(port.getConY(), 12);
    EXPECT_EQ(port.getType(), "real^2");
    EXPECT_EQ(port.getDir(), Position::Free);
    EXPECT_EQ(written(port),
              "   <pinstance name=\"a&lt;b\" port=\"outAny\" x=\"40\" y=\"8\" conx=\"0\" cony=\"12\" "
              "type=\"real^2\" kind=\"unknown\" dir=\"free\"/>\n");
    // The unrecognised words were written as "unknown" and "free", so reading them back must give
    // the same state again.
    const PortInstance again(*parseXmlElement(written(port)), "a<b", block->findPort("outAny"), nullptr);
    EXPECT_EQ(written(again), written(port));
}

TEST(PortInstanceXml, MissingAttributesComeFromThePort) {
    auto block = makeBlock(kindsBlock);
    // Empty attributes count as missing ones. The wire end falls back to the pin at 5, 7.
    const PortInstance port(*parseXmlElement(R"(<pinstance x="5" y="7" type="" dir="" kind=""/>)"), "p",
                            block->findPort("outReal"), nullptr);
    EXPECT_EQ(port.getConX(), 5);
    EXPECT_EQ(port.getConY(), 7);
    EXPECT_EQ(port.getType(), "real");
    EXPECT_EQ(port.getDir(), Position::Right);
    EXPECT_EQ(port.getKind(), PortKind::Output);
}

TEST(PortInstance, SetPositionCarriesTheWireEnd) {
    auto block = makeBlock(R"(<block name="B" width="32" height="32">
        <port name="o" type="int" x="32" y="16" kind="output" dir="right" symOutside="circle"/></block>)");
    PortInstance port("o", block->findPort("o"), nullptr);
    // The outside circle pushes the wire end 8 units to the right of the pin: 32 + 8 = 40.
    EXPECT_EQ(port.getConX(), 40);
    port.setPosition(35, 10);
    EXPECT_EQ(port.getConX(), 43);
    EXPECT_EQ(port.getConY(), 10);
}

TEST(PortInstance, ConnectionPointUsesTheOwnersPlaceAndScale) {
    auto block = makeBlock(R"(<block name="B" width="32" height="32">
        <port name="o" type="int" x="32" y="16" kind="output" dir="right" symOutside="circle"/></block>)");
    BlockInstance instance("b", block, 100, 50);
    // The arguments are the far corner, not a size: (164 - 100) / 32 = 2 and (114 - 50) / 32 = 2.
    instance.resize(164, 114); // scale 2 × 2
    // Kept as a reference, because hitTest() returns the address of the port itself.
    PortInstance& port = *instance.findPort("o");
    // The pin scales with the instance, its 8-unit offset to the wire end does not.
    EXPECT_EQ(port.getConnectionX(), 172);
    // Vertically there is no offset: 50 + 16 * 2 = 82.
    EXPECT_EQ(port.getConnectionY(), 82);
    // The hit area is a square around the wire end at 172, 82 that includes a distance of 5 on
    // both axes; 6 on either axis misses.
    EXPECT_EQ(port.hitTest(177, 87), &port);
    EXPECT_EQ(port.hitTest(167, 77), &port);
    EXPECT_EQ(port.hitTest(178, 82), nullptr);
    EXPECT_EQ(port.hitTest(172, 76), nullptr);
}

TEST(PortInstance, DefaultConnectionName) {
    BlockInstance add("Add1", makeBlock(fixtures::addBlock), 0, 0);
    BlockInstance speed("speed", makeBlock(fixtures::intInputBlock), 0, 0);
    EXPECT_EQ(add.findPort("i0")->getDefaultConnectionName(), "Add1_i0_");
    // The port of an input block takes the bare instance name, without port name or underscores.
    EXPECT_EQ(speed.findPort("o")->getDefaultConnectionName(), "speed");
}

TEST(PortInstance, TypeChangesOnlyOnGenericInputsAndOutputs) {
    BlockInstance input("in", makeBlock(fixtures::inputBlock), 0, 0);
    input.setPortType("real^4");
    EXPECT_EQ(input.getPortType(), "real^4");

    BlockInstance add("Add1", makeBlock(fixtures::addBlock), 0, 0);
    EXPECT_EQ(thrownText([&] { add.setPortType("real"); }),
              "PortInstance::setType(): Only allowed on Input and Output.");
    // The refused call must leave the old type in place.
    EXPECT_EQ(add.getPortType(), "int");
}

// Both constructors reject a null port, each naming itself in the text. The null owner is not the
// cause, as other tests pass one without error.
TEST(PortInstance, NullPortIsAnInternalError) {
    EXPECT_EQ(thrownText([&] { PortInstance port("p", nullptr, nullptr); }),
              "Internal error in PortInstance::PortInstance(string...): port is null.");
    EXPECT_EQ(thrownText([&] { PortInstance port(*parseXmlElement("<pinstance/>"), "p", nullptr, nullptr); }),
              "Internal error in PortInstance::PortInstance(XmlNode*...): port is null.");
}
