/*
 * Compiles a schematic held open as a document and the same XML given to the compiler directly,
 * and expects equal node dumps. Each way has its own compiler, and neither may report a message.
 */
#include "compiler/Compiler.h"
#include "compiler/Node.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "schematic/Schematic.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Turns a node into its dump text, so two nodes from different compilers can be compared as
// strings.
std::string listing(const Node* node) {
    std::ostringstream out;
    node->dump(out, "");
    return out.str();
}

std::string document(const std::string& body) {
    return std::string(xmlDocumentStart) + "\n" + body + "\n" + xmlDocumentEnd + "\n";
}

} // namespace

TEST(SchematicCompile, AnOpenSchematicCompilesFromTheTextItsFileWouldHold) {
    Compiler compiler;
    Library library;
    // Blocks and ports come from the real primitive library, where Gain's input is i0.
    // QUENTA_SOURCE_DIR must be defined by the build.
    library.loadPrimitives(*loadXmlDocument(std::string(QUENTA_SOURCE_DIR) + "/resources/Primitive.xml"));
    Options options;
    const std::string body = R"(<schematic name="twice">
          <binstance name="x" block="RealInput" x="0" y="0"/>
          <binstance name="g" block="Gain" x="64" y="0"><constant name="gain" value="2"/></binstance>
          <binstance name="y" block="RealOutput" x="128" y="0"/>
          <connection name="x" port1="x.o" port2="g.i0"/>
          <connection name="y" port1="g.o" port2="y.i0"/>
        </schematic>)";
    const std::unique_ptr<XmlElement> root = parseXmlText(document(body), "/p/twice.tvs");
    Schematic schematic("/p/twice.tvs", library, options, *root->getChildElement("schematic"));
    CompilationUnit* unit = compiler.compileSource(&schematic);
    EXPECT_EQ(unit->path, "/p/twice.tvs");
    ASSERT_EQ(unit->nodes.size(), 1u);
    const std::string fromDocument = listing(unit->nodes[0]);
    // The file's copy compiles apart: beside the document it would define the node twice.
    const std::unique_ptr<XmlElement> copy = parseXmlText(document(body), "/p/copy.tvs");
    Compiler apart;
    // The two sources have different paths, so the dumps can be equal only if the path does not
    // show in them.
    EXPECT_EQ(fromDocument, listing(apart.compileSchematic(*copy, "/p/copy.tvs")->nodes[0]));
    EXPECT_EQ(compiler.getMessages().size(), 0u);
    EXPECT_EQ(apart.getMessages().size(), 0u);
}
