/*
 * Runs small schematic documents through the XML parser and Compiler::schematicToNode and compares
 * the outcome as plain text. The node's dump and the compiler's messages are joined into one
 * string, so a single comparison checks declarations, equations, bindings, message numbers and the
 * order of all of these. Faults in the model show up as numbered messages beside a node that is
 * still built, while a document without a usable schematic throws, and those tests compare the
 * thrown text instead. The interface block types are also checked directly on a parsed instance
 * element, without translating a schematic.
 */
#include "compiler/Compiler.h"
#include "compiler/Node.h"
#include "foundation/Log.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

/// The node listing of a translated document, then one line per message:
/// "[id] text <node:equation.signal>".
std::string translate(const std::string& body, const Compiler::ConstantDefaults& defaults = nullptr) {
    // A new compiler for each call keeps the messages of one case out of the listing of the next,
    // since they are read from the compiler after translation.
    Compiler compiler;
    // With an empty function the compiler is left without constant defaults, which is a state of
    // its own: message 1008 then cannot tell that a block lacks a constant.
    if (defaults) {
        compiler.setConstantDefaults(defaults);
    }
    // The body is wrapped in the shared document start and end, so a case holds just the
    // schematic. The name "t.tvs" is the prefix to expect in thrown texts.
    const std::string text = std::string(xmlDocumentStart) + "\n" + body + std::string(xmlDocumentEnd) + "\n";
    const std::unique_ptr<XmlElement> root = parseXmlText(text, "t.tvs");
    std::ostringstream out;
    // Translation has to run before the messages are fetched, because it is what fills them. The
    // node is needed for the dump alone and is gone after this statement.
    compiler.schematicToNode(*root, "t.tvs")->dump(out, "");
    const CompilerMessages& messages = compiler.getMessages();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // Messages follow in the order they were added, so the expected listings also fix which
        // fault is reported first. A field the message leaves empty prints as nothing: a fault
        // tied to no node, equation or signal ends in "<:.>", and one tied to instance c of Dup in
        // "<Dup:c.>".
        const CompilerMessage* m = messages.get(i);
        out << "[" << m->id << "] " << m->text << " <" << m->nodeName << ":" << m->equationName << "."
            << m->variableName << ">\n";
    }
    return out.str();
}

// The text of the exception that translating `body` throws. The listing itself is dropped, so this
// is for documents that must not yield a node at all.
std::string translationError(const std::string& body) {
    return thrownText([&] { translate(body); });
}

} // namespace

// Well-formed and tolerated input, plus one syntax error. Connections become variables before the
// instances are read, which is why a connection comes first in the listings, and why one that
// bears the name of an input or output is declared once, as that interface variable and not as a
// local.
TEST(SchematicTranslation, NodeListings) {
    struct Case {
        const char* what;
        const char* xml;
        // The complete text expected from translate(), messages included; a case that lists none
        // therefore also checks that nothing was reported.
        const char* listing;
    };
    // In "Scale", connection c joins x.o to Gain1.i0. The input is named x, so the copy "c = x" is
    // needed, while connection y already has the output's name and Gain1 writes to it directly: "y
    // = 2 * c", with 2 from the constant. In "Pass" it is the input that shares its connection's
    // name, and the output that needs "y = x". There the block BoolInput also outweighs the type
    // "int" on its port instance. An unbound formal prints as a gap, as in "n:  = not x;", where
    // nothing takes the result.
    const Case cases[] = {
        {"input, primitive with a constant, output; connections come first",
         R"(<schematic name="Scale">
              <binstance name="x" block="IntInput" x="0" y="0"/>
              <binstance name="Gain1" block="Gain" x="40" y="0">
                 <constant name="gain" value="2" show="true" x="11" y="16"/>
              </binstance>
              <binstance name="y" block="Output" x="100" y="0">
                 <pinstance name="i0" port="i0" x="0" y="8" type="real"/>
              </binstance>
              <connection name="c" port1="x.o" port2="Gain1.i0"/>
              <connection name="y" port1="Gain1.o" port2="y.i0"/>
            </schematic>)",
         "Node Scale\n"
         "   Local c : any\n"
         "   Output y : real\n"
         "   Input x : int\n"
         "   Equation InputIdentity: c = x;\n"
         "   Equation Gain1: y = 2 * c;\n"},
        {"an input whose connection bears its name needs no identity; an output's does",
         R"(<schematic name="Pass">
              <binstance name="x" block="BoolInput" x="0" y="0">
                 <pinstance name="o" port="o" x="32" y="8" type="int"/>
              </binstance>
              <binstance name="y" block="RealOutput" x="0" y="0"/>
              <connection name="x" port1="x.o" port2="y.i0"/>
            </schematic>)",
         "Node Pass\n"
         "   Input x : bool\n"
         "   Output y : real\n"
         "   Equation OutputIdentity: y = x;\n"},
        {"an untyped input without port instance is any; an unconnected output has no equation",
         R"(<schematic name="Open">
              <binstance name="u" block="Input" x="0" y="0"/>
              <binstance name="v" block="Output" x="0" y="0"/>
            </schematic>)",
         "Node Open\n"
         "   Input u : any\n"
         "   Output v : any\n"},
        {"node calls stay unresolved; both ends on one instance bind twice; fan-out binds once",
         R"(<schematic name="Loop">
              <binstance name="f1" block="Filter" x="0" y="0"/>
              <binstance name="Add1" block="Add" x="0" y="0"/>
              <connection name="s" port1="f1.out" port2="f1.in"/>
              <connection name="t" port1="Add1.o" port2="Add1.i0"/>
              <connection name="t" port1="Add1.o" port2="Add1.i1"/>
            </schematic>)",
         "Node Loop\n"
         "   Local s : any\n"
         "   Local t : any\n"
         "   Equation f1: (Unresolved)\n"
         "      Unresolved binding out <- s \n"
         "      Unresolved binding in <- s \n"
         "   Equation Add1: t = t + t;\n"},
        {"older files: cinstance elements with a component attribute",
         R"(<schematic name="Old">
              <cinstance name="x" component="IntInput" x="0" y="0"/>
              <cinstance name="n" component="Not" x="0" y="0"/>
              <connection name="x" port1="x.o" port2="n.i0"/>
            </schematic>)",
         "Node Old\n"
         "   Input x : int\n"
         "   Equation n:  = not x;\n"},
        {"only binstance elements are read when both forms are present",
         R"(<schematic name="Both">
              <cinstance name="a" component="Dt" x="0" y="0"/>
              <binstance name="b" block="Dt" x="0" y="0"/>
            </schematic>)",
         "Node Both\n"
         "   Equation b:  = dt;\n"},
        {"connections without instances: no port syntax error",
         R"(<schematic name="Wires">
              <connection name="a" port1="bad" port2="x.o"/>
              <connection name="b" port1="p.o" port2="q.i0"/>
            </schematic>)",
         "Node Wires\n"
         "   Local a : any\n"
         "   Local b : any\n"},
        {"an instance named with a point binds its ports: the port's name follows the last point",
         R"(<schematic name="Dotted">
              <binstance name="n.1" block="Not" x="0" y="0"/>
              <binstance name="n2" block="Not" x="0" y="0"/>
              <connection name="a" port1="n.1.o" port2="n2.i0"/>
            </schematic>)",
         "Node Dotted\n"
         "   Local a : any\n"
         "   Equation n.1: a = not ;\n"
         "   Equation n2:  = not a;\n"},
        {"a malformed port attribute binds nothing and is reported once",
         R"(<schematic name="Syntax">
              <binstance name="n1" block="Not" x="0" y="0"/>
              <binstance name="n2" block="Not" x="0" y="0"/>
              <connection name="a" port1="n1o" port2="n2.i0"/>
            </schematic>)",
         "Node Syntax\n"
         "   Local a : any\n"
         "   Equation n1:  = not ;\n"
         "   Equation n2:  = not ;\n"
         "[1001] Syntax error in port attribute of connection a. <:.>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(translate(c.xml), c.listing);
    }
}

// Each of these faults leaves a node that can still be listed. The listing shows what was kept and
// the message what was dropped, so both have to be right for a case to pass.
TEST(SchematicTranslation, ModelFaultsAreNumberedMessages) {
    struct Case {
        const char* what;
        const char* xml;
        const char* listing;
    };
    // Of two equal names the first wins: in "Dup" x stays an input although the second x is an
    // output. In "Twice" the ports keep connection a, yet b is still declared, as a local that
    // nothing uses. A name with "/" is reported but still used. In "Ports" the wire to s.i2 is
    // refused and the one to s.i1 binds, giving "=  + b" with the first operand empty. Input x
    // gets no identity there, as its only wire names a port the block lacks. Faults of connections
    // come before those of instances, as "Slash" and "Nameless" show.
    const Case cases[] = {
        {"a second instance of one name is skipped, whatever its block",
         R"(<schematic name="Dup">
              <binstance name="c" block="Filter" x="0" y="0"/>
              <binstance name="c" block="Filter" x="0" y="0"/>
              <binstance name="x" block="Input" x="0" y="0"/>
              <binstance name="x" block="Output" x="0" y="0"/>
            </schematic>)",
         "Node Dup\n"
         "   Input x : any\n"
         "   Equation c: (Unresolved)\n"
         "[1002] Duplicate instance name c in schematic Dup. <Dup:c.>\n"
         "[1002] Duplicate instance name x in schematic Dup. <Dup:x.>\n"},
        {"names with \"/\" would clash with flattened call paths",
         R"(<schematic name="Slash">
              <binstance name="a/b" block="Filter" x="0" y="0"/>
              <connection name="a/x" port1="a/b.o" port2="a/b.i"/>
            </schematic>)",
         "Node Slash\n"
         "   Local a/x : any\n"
         "   Equation a/b: (Unresolved)\n"
         "      Unresolved binding o <- a/x \n"
         "      Unresolved binding i <- a/x \n"
         "[1003] Illegal character \"/\" in connection name a/x of schematic Slash. <Slash:.a/x>\n"
         "[1003] Illegal character \"/\" in instance name a/b of schematic Slash. <Slash:a/b.>\n"},
        {"one port wired to two differently named connections keeps the first",
         R"(<schematic name="Twice">
              <binstance name="n" block="Not" x="0" y="0"/>
              <binstance name="x" block="Input" x="0" y="0"/>
              <connection name="a" port1="x.o" port2="n.i0"/>
              <connection name="b" port1="x.o" port2="n.i0"/>
            </schematic>)",
         "Node Twice\n"
         "   Local a : any\n"
         "   Local b : any\n"
         "   Input x : any\n"
         "   Equation n:  = not a;\n"
         "   Equation InputIdentity: a = x;\n"
         "[1004] Port i0 of instance n is connected to both a and b. <Twice:n.b>\n"
         "[1004] Port o of instance x is connected to both a and b. <Twice:x.b>\n"},
        {"wires to ports a primitive or interface block lacks",
         R"(<schematic name="Ports">
              <binstance name="g" block="Gain" x="0" y="0"/>
              <binstance name="s" block="Add" x="0" y="0"/>
              <binstance name="x" block="Input" x="0" y="0"/>
              <connection name="a" port1="x.i0" port2="g.gain"/>
              <connection name="b" port1="s.i2" port2="s.i1"/>
            </schematic>)",
         "Node Ports\n"
         "   Local a : any\n"
         "   Local b : any\n"
         "   Input x : any\n"
         "   Equation g:  =  * ;\n"
         "   Equation s:  =  + b;\n"
         "[1005] Block Gain has no port gain for connection a of instance g. <Ports:g.a>\n"
         "[1005] Block Add has no port i2 for connection b of instance s. <Ports:s.b>\n"
         "[1005] Block Input has no port i0 for connection a of instance x. <Ports:x.a>\n"},
        {"instances and connections without names, instances without block",
         R"(<schematic name="Nameless">
              <binstance block="Not" x="0" y="0"/>
              <binstance name="q" x="0" y="0"/>
              <connection port1="q.o" port2="q.i0"/>
            </schematic>)",
         "Node Nameless\n"
         "[1006] Connection without name in schematic Nameless. <Nameless:.>\n"
         "[1006] Instance without name in schematic Nameless. <Nameless:.>\n"
         "[1006] Instance q has no block. <Nameless:q.>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(translate(c.xml), c.listing);
    }
}

// Covers a port that has both a wire and a value. The wire gives the binding and message 1008
// names the value that was passed over, whether that value stands on the instance or comes from
// the block's defaults.
TEST(SchematicTranslation, AConstantOnAWiredPortIsReportedOnceAndTheWireStays) {
    // Gk's constant k gives its input k a value; Alpha has no constant, and
    // a1 keeps the value of one it lost, named as its port is now.
    const Compiler::ConstantDefaults defaults = [](const std::string& block) {
        // Pairs of constant name and value for one block. An empty list says the block is known to
        // have no constants, which differs from setting no function at all. Both branches spell
        // out the vector type because the conditional operator needs a common one.
        return block == "Gk" ? std::vector<std::pair<std::string, std::string>>{{"k", "1"}}
                             : std::vector<std::pair<std::string, std::string>>{};
    };
    // The instances vary what supplies the value: a1 has one its block lacks, g1 has its own 5,
    // and g2 has none and falls back on the default 1. The others, a2 and g3, carry the same
    // constants as a1 and g1 but no wire. The connections all bear the input's name, so no
    // identity equation arises.
    const char* sheet = R"(<schematic name="Top">
              <binstance name="speed" block="IntInput" x="0" y="0"/>
              <binstance name="a1" block="Alpha" x="0" y="0">
                 <constant name="kgone" value="7" show="true" x="24" y="8"/>
              </binstance>
              <binstance name="a2" block="Alpha" x="0" y="0">
                 <constant name="kgone" value="7" show="true" x="24" y="8"/>
              </binstance>
              <binstance name="g1" block="Gk" x="0" y="0">
                 <constant name="k" value="5" show="true" x="24" y="8"/>
              </binstance>
              <binstance name="g2" block="Gk" x="0" y="0"/>
              <binstance name="g3" block="Gk" x="0" y="0">
                 <constant name="k" value="5" show="true" x="24" y="8"/>
              </binstance>
              <connection name="speed" port1="speed.o" port2="a1.kgone"/>
              <connection name="speed" port1="speed.o" port2="g1.k"/>
              <connection name="speed" port1="speed.o" port2="g2.k"/>
            </schematic>)";
    // Unwired, a kept value and the block's value bind the input (a2, g3).
    const std::string listing = "Node Top\n"
                                "   Input speed : int\n"
                                "   Equation a1: (Unresolved)\n"
                                "      Unresolved binding kgone <- speed \n"
                                "   Equation a2: (Unresolved)\n"
                                "      Constant binding kgone <- 7 \n"
                                "   Equation g1: (Unresolved)\n"
                                "      Unresolved binding k <- speed \n"
                                "   Equation g2: (Unresolved)\n"
                                "      Unresolved binding k <- speed \n"
                                "   Equation g3: (Unresolved)\n"
                                "      Constant binding k <- 5 \n";
    // Three messages, in instance order, and none for a2 and g3, whose values meet no wire. That
    // g1 reports 5 and g2 reports 1 shows that an instance's own value goes before the block's
    // default.
    EXPECT_EQ(translate(sheet, defaults),
              listing +
                  "[1008] Port kgone of instance a1 is connected to speed and also given the value 7 of "
                  "constant kgone, which block Alpha lacks. <Top:a1.speed>\n"
                  "[1008] Port k of instance g1 is connected to speed and also given the value 5 of "
                  "constant k. <Top:g1.speed>\n"
                  "[1008] Port k of instance g2 is connected to speed and also given the value 1 of "
                  "constant k. <Top:g2.speed>\n");
    // Without the library's constants no block is said to lack one.
    EXPECT_NE(translate(sheet).find("[1008] Port kgone of instance a1 is connected to speed and also given "
                                    "the value 7 of constant kgone. <Top:a1.speed>\n"),
              std::string::npos);
}

// Without a schematic element there is no node to build, and without a name there is nothing to
// call it, so both end translation with an exception and not with a numbered message.
TEST(SchematicTranslation, DocumentsWithoutSchematicOrNameThrow) {
    // The document is valid XML and holds a block element, so the error comes from looking for the
    // schematic and not from the parser.
    EXPECT_EQ(translationError("<block name=\"b\" width=\"16\" height=\"16\"/>"),
              "t.tvs: No schematic found.");
    EXPECT_EQ(translationError("<schematic width=\"10\"/>"), "t.tvs: Schematic has no name.");
}

// Checks the type given to an interface block straight from its instance element, in the newer and
// the older form.
TEST(SchematicTranslation, InterfaceBlockTypes) {
    struct Case {
        const char* instance;
        const char* type;
    };
    // A type in the block's name decides first: BoolInput stays "bool" although its port instance
    // says "real". A plain Input or Output takes the type of its port instance, arrays such as
    // "real^3" included. The last two cases differ on purpose: a port instance without a type
    // gives the empty string, and no port instance at all gives "any".
    const Case cases[] = {
        {R"(<binstance name="a" block="BoolInput"><pinstance name="o" port="o" type="real"/></binstance>)",
         "bool"},
        {R"(<binstance name="a" block="IntOutput"/>)", "int"},
        {R"(<binstance name="a" block="RealInput"/>)", "real"},
        {R"(<cinstance name="a" component="IntInput"/>)", "int"},
        {R"(<binstance name="a" block="Input"><pinstance name="o" port="o" type="real^3"/></binstance>)",
         "real^3"},
        {R"(<binstance name="a" block="Output"><pinstance name="i0" port="i0"/></binstance>)", ""},
        {R"(<binstance name="a" block="Input"/>)", "any"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        // The instance stands directly under the document's root, with no schematic around it,
        // since the type depends on the element alone.
        const std::unique_ptr<XmlElement> root = parseXmlText(
            std::string(xmlDocumentStart) + "\n" + c.instance + "\n" + xmlDocumentEnd + "\n", "i.tvs");
        // The first child is taken to be the instance, so the line feed written before it must not
        // turn up as a child of its own.
        EXPECT_EQ(Compiler::ioBlockType(*root->children()[0]->asElement()), c.type);
    }
}
