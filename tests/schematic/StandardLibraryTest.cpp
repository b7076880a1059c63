#include "compiler/Compiler.h"
#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "library/Port.h"
#include "schematic/Schematic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string resources = std::string(QUENTA_SOURCE_DIR) + "/resources/";

/// The primitives the shell replaces by the standard blocks of the same names.
const char* const replacedPrimitives[] = {"Input",       "Output",        "Concat",
                                          "ConcatRight", "Slice",         "MatrixSlice",
                                          "MatrixMult",  "MatrixInverse", "MatrixTranspose"};

/// The blocks whose instances the compiler understands by their name alone;
/// their own schematics are empty.
bool isBuiltIn(const std::string& name) {
    return name == "Input" || name == "Output" || name == "Concat" || name == "Slice";
}

std::vector<std::string> standardFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resources + "Standard")) {
        if (entry.is_regular_file() && entry.path().extension() == ".tvs") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string messageLines(const CompilerMessages& messages) {
    std::string text;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        text += "[" + std::to_string(messages.get(i)->id) + "] " + messages.get(i)->text + "\n";
    }
    return text;
}

std::string listing(const Node& node) {
    std::ostringstream out;
    node.dump(out, "");
    return out.str();
}

/// The library as the shell builds it: the primitives without the replaced
/// ones, then every standard block.
void loadLibrary(Library& library) {
    library.loadPrimitives(*loadXmlDocument(resources + "Primitive.xml"));
    for (const char* name : replacedPrimitives) {
        library.remove(name);
    }
    for (const std::string& path : standardFiles()) {
        library.loadBlockFile(*loadXmlDocument(path), path, resources, BlockKind::Standard);
    }
}

} // namespace

TEST(StandardLibrary, OffersEveryReplacedPrimitiveAndTheUsualBlocks) {
    Library library;
    loadLibrary(library);
    for (const char* name : replacedPrimitives) {
        SCOPED_TRACE(name);
        const std::shared_ptr<Block> block = library.findBlock(name);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->getKind(), BlockKind::Standard);
        EXPECT_EQ(block->getFolder().rfind("Standard\\", 0), 0u);
    }
    for (const char* name : {"Integrator", "Counter", "RisingEdge", "Saturation"}) {
        EXPECT_NE(library.findBlock(name), nullptr) << name;
    }
}

TEST(StandardLibrary, EveryFileCompilesWithoutMessagesAndMatchesItsBlock) {
    Library library;
    loadLibrary(library);
    Options options;
    Compiler compiler;
    const std::vector<std::string> files = standardFiles();
    ASSERT_GE(files.size(), 13u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        CompilationUnit* unit = compiler.compileFile(path);
        ASSERT_EQ(unit->nodes.size(), 1u);
        Node& node = *unit->nodes[0];
        EXPECT_EQ(messageLines(compiler.getMessages()), "");
        CompilerMessages deep;
        EXPECT_TRUE(node.checkRecursive(deep)) << messageLines(deep);

        // The block's ports are the node's inputs and outputs, typed as they
        // are, so that instances check against the node and simulate.
        const std::shared_ptr<Block> block = library.findBlock(node.getName());
        ASSERT_NE(block, nullptr);
        EXPECT_FALSE(block->getDoc().empty());
        if (!isBuiltIn(node.getName())) {
            std::vector<std::string> ports;
            for (const auto& port : block->getPorts()) {
                ports.push_back(port->getName() + ":" + port->getType());
            }
            std::vector<std::string> signals;
            for (std::size_t i = 0; i < node.getInputCount(); ++i) {
                signals.push_back(node.getInput(i)->getName() + ":" + node.getInput(i)->getType());
            }
            for (std::size_t i = 0; i < node.getOutputCount(); ++i) {
                signals.push_back(node.getOutput(i)->getName() + ":" + node.getOutput(i)->getType());
            }
            EXPECT_EQ(ports, signals);
        } else {
            EXPECT_EQ(node.getVariableCount() + node.getEquationCount(), 0u);
        }

        // Opened in the editor, the file compiles to the same node.
        const std::string fromFile = listing(node);
        Log::clearText();
        const std::unique_ptr<XmlElement> root = loadXmlDocument(path);
        Schematic schematic(path, library, options, *root->getChildElement("schematic"));
        EXPECT_EQ(Log::getText(), "") << "nothing of the file is dropped";
        CompilationUnit* reopened = compiler.compileSource(&schematic);
        EXPECT_EQ(listing(*reopened->nodes.at(0)), fromFile);
        EXPECT_EQ(messageLines(compiler.getMessages()), "");
    }
}

#include "platform/qt/QtCanvas.h"

#include <QImage>

// Draws every standard schematic as the editor would show it, into
// standard-NAME.png in the build folder, for a person to look at.
TEST(StandardLibrary, EverySchematicDrawsOnItsSheet) {
    Library library;
    loadLibrary(library);
    Options options;
    for (const std::string& path : standardFiles()) {
        SCOPED_TRACE(path);
        const std::unique_ptr<XmlElement> root = loadXmlDocument(path);
        Schematic schematic(path, library, options, *root->getChildElement("schematic"));

        const float scale = 2.0f;
        SchematicDrawParams params;
        params.scaleX = params.scaleY = params.unitScale = scale;
        params.showSignalNames = true;
        QImage image(static_cast<int>(schematic.getWidth() * scale),
                     static_cast<int>(schematic.getHeight() * scale), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QtCanvas canvas(&image);
            schematic.draw(canvas, params);
        }
        const std::string out = std::string(QUENTA_BUILD_DIR) + "/standard-" + schematic.getName() + ".png";
        ASSERT_TRUE(image.save(QString::fromStdString(out)));
        // Every placed block leaves ink inside its body.
        for (const auto& placed : schematic.getInstances()) {
            const BlockInstance& instance = *placed;
            bool inked = false;
            for (int dy = 0; dy <= 16 && !inked; ++dy) {
                for (int dx = 0; dx < 32 && !inked; ++dx) {
                    inked =
                        image.pixel(static_cast<int>((instance.getX() + dx) * scale),
                                    static_cast<int>((instance.getY() + dy) * scale)) != qRgb(255, 255, 255);
                }
            }
            EXPECT_TRUE(inked) << instance.getName();
        }
    }
}
