// The primitives file shipped in resources/: one block per primitive name,
// with the formal ports and parameters the compiler binds, written back
// byte for byte, and its documentation page for a look at the symbols.

#include "library/Library.h"

#include "compiler/Operation.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/RecordingCanvas.h"
#include "platform/qt/QtPictureWriter.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <map>
#include <set>

namespace {

// Built from a macro set by the build, so the file is found whatever the working directory is.
const std::string primitivesPath = std::string(QUENTA_SOURCE_DIR) + "/resources/Primitive.xml";

// The parsed document is a temporary that lives only until the end of the load call, so the
// library must take what it needs from it during that call.
Library loadPrimitives() {
    Library library;
    library.loadPrimitives(*loadXmlDocument(primitivesPath));
    return library;
}

} // namespace

TEST(PrimitiveFile, WritesBackByteForByte) {
    const Library library = loadPrimitives();
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/library_test_output/";
    std::filesystem::create_directories(folder);
    // A failed write has to stop the test, or a copy left by an earlier run could be compared
    // instead. The copy goes to the build folder, so the shipped file is not overwritten.
    ASSERT_TRUE(library.writePrimitives(folder + "Primitive.xml"));
    // Both files are read as binary, so a changed line ending counts as a difference too.
    EXPECT_EQ(readBinaryFile(folder + "Primitive.xml"), readBinaryFile(primitivesPath));
}

TEST(PrimitiveFile, OneBlockPerPrimitiveNameWithItsFormalPorts) {
    const Library library = loadPrimitives();
    // Blocks named here have exactly one constant, with the given name; blocks not named here must
    // have none. A new primitive with a parameter needs an entry.
    const std::map<std::string, std::string> parameters = {
        {"Gain", "gain"}, {"Value", "value"}, {"Pre", "initial"}, {"Slice", "index"}};
    std::set<int> operations;
    for (const BlockEntry& entry : library.getEntries()) {
        const Block& block = *entry.block;
        SCOPED_TRACE(block.getName());
        const Operation operation = operationFromBlockName(block.getName());
        // OP_NODE stands for a name that belongs to no primitive, and the checks further down need
        // a real operation.
        ASSERT_NE(operation, OP_NODE);
        operations.insert(operation);
        EXPECT_EQ(block.getKind(), BlockKind::Primitive);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(block.getFolder().rfind("Primitive\\", 0), 0u);
        EXPECT_FALSE(block.getDoc().empty());

        int inputs = 0;
        int outputs = 0;
        for (const auto& port : block.getPorts()) {
            if (port->getKind() == PortKind::Input) {
                // Inputs must be called i0, i1 and so on in the order in which they are stored;
                // the counter moves on with each one and ends as their number.
                EXPECT_EQ(port->getName(), "i" + std::to_string(inputs++));
            } else {
                EXPECT_EQ(port->getKind(), PortKind::Output);
                EXPECT_EQ(port->getName(), "o");
                ++outputs;
            }
            EXPECT_FALSE(port->getType().empty()); // an empty type would unify with nothing
        }
        // Seen from inside a diagram, an output block takes a value in and an input block gives
        // one out, so their ports are the reverse of their names. Other primitives must match the
        // input count that the compiler expects.
        if (Block::isOutputName(block.getName())) {
            EXPECT_EQ(inputs, 1);
            EXPECT_EQ(outputs, 0);
        } else if (Block::isInputName(block.getName())) {
            EXPECT_EQ(inputs, 0);
            EXPECT_EQ(outputs, 1);
        } else {
            EXPECT_EQ(inputs, primitiveInputCount(operation));
            EXPECT_EQ(outputs, 1);
        }

        const auto parameter = parameters.find(block.getName());
        if (parameter == parameters.end()) {
            EXPECT_TRUE(block.getConstants().empty());
        } else {
            ASSERT_EQ(block.getConstants().size(), 1u);
            EXPECT_EQ(block.getConstants()[0]->getName(), parameter->second);
        }
    }
    // Every operation from OP_INPUT to OP_SLICE needs at least one block. One added after OP_SLICE
    // is not covered until this bound is moved.
    for (int operation = OP_INPUT; operation <= OP_SLICE; ++operation) {
        EXPECT_EQ(operations.count(operation), 1u) << operationName(static_cast<Operation>(operation));
    }
    // Looked up by name as well, because the set above cannot show a missing block when another
    // one has the same operation.
    for (const char* name : {"Input", "BoolInput", "IntInput", "RealInput", "Output", "BoolOutput",
                             "IntOutput", "RealOutput", "Value"}) {
        EXPECT_NE(library.findBlock(name), nullptr) << name;
    }
    EXPECT_EQ(library.findBlock("Value")->findPort("o")->getKind(), PortKind::Output);
}

TEST(PrimitiveFile, SymbolsStayInsideTheirBlocks) {
    const Library library = loadPrimitives();
    for (const BlockEntry& entry : library.getEntries()) {
        const Block& block = *entry.block;
        SCOPED_TRACE(block.getName());
        for (const auto& graphic : block.getGraphics()) {
            if (dynamic_cast<const GText*>(graphic.get()) != nullptr) {
                continue; // measured with the font; checked by looking at the pictures
            }
            const Rect bounds = graphic->getBounds();
            // The smaller and larger edge are picked first, since a figure may have its left and
            // right or its top and bottom swapped.
            EXPECT_GE(std::min(bounds.left, bounds.right), 0);
            EXPECT_GE(std::min(bounds.top, bounds.bottom), 0);
            EXPECT_LE(std::max(bounds.left, bounds.right), block.getWidth());
            EXPECT_LE(std::max(bounds.top, bounds.bottom), block.getHeight());
        }
        for (const auto& port : block.getPorts()) {
            // A port counts as on the edge when either coordinate lies on a border of the block.
            const bool onEdge = port->getX() == 0 || port->getX() == block.getWidth() || port->getY() == 0 ||
                                port->getY() == block.getHeight();
            EXPECT_TRUE(onEdge) << port->getName();
        }
        RecordingCanvas canvas;
        block.drawGraphics(canvas, DrawParams());
        block.drawPorts(canvas, DrawParams());
        EXPECT_FALSE(canvas.drawingLines().empty());
    }
}

TEST(PrimitiveFile, DocumentationPageWithPictures) {
    // Pictures need a QGuiApplication. The cast gives null both when there is no application and
    // when it is only a QCoreApplication.
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/doc/";
    std::filesystem::create_directories(folder);
    const Library library = loadPrimitives();
    QtPictureWriter pictures;
    ASSERT_TRUE(library.writeBlockDocumentation(folder + "index.html", pictures));
    const std::string page = readTextFile(folder + "index.html");
    for (const BlockEntry& entry : library.getEntries()) {
        const std::string& name = entry.block->getName();
        // A bitmap file starts with the letters BM, so this tells a real picture from an empty or
        // foreign file.
        EXPECT_EQ(readBinaryFile(folder + name + ".bmp").substr(0, 2), "BM") << name;
        EXPECT_NE(page.find("<img src=\"" + name + ".bmp\"/>"), std::string::npos) << name;
        EXPECT_NE(page.find("<h3 id=\"" + name + "\">"), std::string::npos) << name;
    }
}
