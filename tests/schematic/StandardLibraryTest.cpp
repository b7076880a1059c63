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
#include <fstream>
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
        for (const auto& port : block->getPorts()) {
            EXPECT_FALSE(port->getDoc().empty()) << port->getName();
        }
        if (!isBuiltIn(node.getName())) {
            std::vector<std::string> ports;
            for (const auto& port : block->getPorts()) {
                ports.push_back(port->getName() + ":" + port->getType());
            }
            std::vector<std::string> signals;
            for (std::size_t i = 0; i < node.getInputCount(); ++i) {
                signals.push_back(std::string(node.getInput(i)->getName()) + ":" +
                                  node.getInput(i)->getType());
            }
            for (std::size_t i = 0; i < node.getOutputCount(); ++i) {
                signals.push_back(std::string(node.getOutput(i)->getName()) + ":" +
                                  node.getOutput(i)->getType());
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

// Qt after the tests above: its "signals" keyword would clash with their names.
#include "platform/qt/QtCanvas.h"

#include <QImage>

namespace {

/// A closed rectangle in schematic units.
struct Box {
    int32_t left, top, right, bottom;
};

/// The boxes share a point (touching edges count).
bool meets(const Box& a, const Box& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

/// The boxes share more than their edges.
bool overlaps(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

/// A horizontal or vertical segment runs through the inside of the box.
bool passesThrough(const Box& segment, const Box& box) {
    if (segment.top == segment.bottom) {
        return box.top < segment.top && segment.top < box.bottom && segment.left < box.right &&
               box.left < segment.right;
    }
    return box.left < segment.left && segment.left < box.right && segment.top < box.bottom &&
           box.top < segment.bottom;
}

Box common(const Box& a, const Box& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

std::string at(int32_t x, int32_t y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

/// One straight piece of a wire, with the pins where it may touch a block.
struct Segment {
    const Connection* wire;
    Box box;
    std::vector<std::pair<const BlockInstance*, Point>> pins;
};

/// A text the sheet shows, with the block it belongs to (null for a wire's name).
struct Label {
    const EditableText* text;
    const BlockInstance* owner;
    Box box;
};

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

/// What keeps a reader from seeing at a glance what a drawn schematic
/// computes, one line per fault: wires of different nets that run together
/// or touch anywhere but at a clean crossing, a wire through a block or a
/// label, labels on blocks or on each other, anything off the sheet or the
/// grid, and inputs and outputs out of their columns or of the block's port
/// order. The schematic must have been drawn: drawing places the labels.
std::vector<std::string> layoutFaults(const Schematic& schematic, const Block& block) {
    std::vector<std::string> faults;
    const int32_t grid = schematic.getGridSize();
    const Box sheet{0, 0, schematic.getWidth(), schematic.getHeight()};
    const auto onGrid = [grid](int32_t v) { return v % grid == 0; };
    const auto inside = [&sheet](const Box& box) {
        return box.left >= sheet.left && box.top >= sheet.top && box.right <= sheet.right &&
               box.bottom <= sheet.bottom;
    };

    std::vector<Segment> segments;
    for (const auto& wire : schematic.getConnections()) {
        const Connection& c = *wire;
        const int last = c.getCount() - 1;
        for (int i = 0; i <= last; ++i) {
            if (!onGrid(c.getPointX(i)) || !onGrid(c.getPointY(i))) {
                faults.push_back("wire " + c.getName() + " leaves the grid at " +
                                 at(c.getPointX(i), c.getPointY(i)));
            }
        }
        for (int i = 0; i < last; ++i) {
            const Point a = c.getPoint(i);
            const Point b = c.getPoint(i + 1);
            if (a == b) {
                continue;
            }
            if (a.x != b.x && a.y != b.y) {
                faults.push_back("wire " + c.getName() + " slants from " + at(a.x, a.y));
                continue;
            }
            Segment segment{
                &c, {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, {}};
            if (i == 0) {
                segment.pins.emplace_back(c.getPort1()->getInstance(), a);
            }
            if (i + 1 == last) {
                segment.pins.emplace_back(c.getPort2()->getInstance(), b);
            }
            if (!inside(segment.box)) {
                faults.push_back("wire " + c.getName() + " leaves the sheet");
            }
            segments.push_back(segment);
        }
    }

    // The wires of one net carry one name; different nets never share one.
    for (size_t i = 0; i < segments.size(); ++i) {
        for (size_t k = i + 1; k < segments.size(); ++k) {
            const Segment& s = segments[i];
            const Segment& t = segments[k];
            if (s.wire->getName() == t.wire->getName() || !meets(s.box, t.box)) {
                continue;
            }
            const Box c = common(s.box, t.box);
            const bool crossing =
                c.left > s.box.left && c.right < s.box.right && c.top > t.box.top && c.bottom < t.box.bottom;
            const bool crossingOther =
                c.left > t.box.left && c.right < t.box.right && c.top > s.box.top && c.bottom < s.box.bottom;
            if (crossing || crossingOther) {
                continue;
            }
            const std::string both = "wires " + s.wire->getName() + " and " + t.wire->getName();
            if (c.left == c.right && c.top == c.bottom) {
                faults.push_back(both + " touch at " + at(c.left, c.top));
            } else {
                faults.push_back(both + " overlap from " + at(c.left, c.top) + " to " +
                                 at(c.right, c.bottom));
            }
        }
    }

    std::vector<Label> labels;
    const auto addLabel = [&labels](EditableText* text, const BlockInstance* owner) {
        // A hidden label answers no hit test, not even inside its last box.
        if (text != nullptr && text->hitTest(text->getLeft(), text->getTop()) == text) {
            labels.push_back(
                {text, owner, {text->getLeft(), text->getTop(), text->getRight(), text->getBottom()}});
        }
    };
    for (const auto& placed : schematic.getInstances()) {
        const BlockInstance& instance = *placed;
        const Box body{instance.getX(), instance.getY(), instance.getRight(), instance.getBottom()};
        if (!onGrid(instance.getX()) || !onGrid(instance.getY())) {
            faults.push_back("block " + instance.getName() + " leaves the grid");
        }
        if (!inside(body)) {
            faults.push_back("block " + instance.getName() + " leaves the sheet");
        }
        for (const Segment& segment : segments) {
            if (!meets(segment.box, body)) {
                continue;
            }
            const Box c = common(segment.box, body);
            const bool atOwnPin = std::any_of(segment.pins.begin(), segment.pins.end(), [&](const auto& pin) {
                return pin.first == &instance && c.left == c.right && c.top == c.bottom &&
                       pin.second == Point{c.left, c.top};
            });
            if (!atOwnPin) {
                faults.push_back("wire " + segment.wire->getName() + " passes through block " +
                                 instance.getName());
            }
        }
        addLabel(&instance.getNameLabel(), &instance);
        for (const auto& constant : instance.getConstants()) {
            addLabel(constant->getLabel(), &instance);
        }
    }
    for (const auto& wire : schematic.getConnections()) {
        addLabel(&wire->getLabel(), nullptr);
    }

    for (size_t i = 0; i < labels.size(); ++i) {
        const Label& label = labels[i];
        const std::string name = "label " + quoted(label.text->getName());
        if (!inside(label.box)) {
            faults.push_back(name + " leaves the sheet");
        }
        for (size_t k = i + 1; k < labels.size(); ++k) {
            if (overlaps(label.box, labels[k].box)) {
                faults.push_back(name + " overlaps label " + quoted(labels[k].text->getName()));
            }
        }
        for (const auto& placed : schematic.getInstances()) {
            const Box body{placed->getX(), placed->getY(), placed->getRight(), placed->getBottom()};
            if (placed.get() != label.owner && overlaps(label.box, body)) {
                faults.push_back(name + " overlaps block " + placed->getName());
            }
        }
        for (const Segment& segment : segments) {
            if (passesThrough(segment.box, label.box)) {
                faults.push_back("wire " + segment.wire->getName() + " passes through " + name);
            }
        }
    }

    // Inputs in one column at the left, outputs in one at the right, each
    // from top to bottom in the order of the block's ports.
    std::vector<const BlockInstance*> inputs;
    std::vector<const BlockInstance*> outputs;
    for (const auto& placed : schematic.getInstances()) {
        if (placed->isInput()) {
            inputs.push_back(placed.get());
        } else if (placed->isOutput()) {
            outputs.push_back(placed.get());
        }
    }
    if (schematic.getInstances().empty()) {
        return faults;
    }
    const auto byY = [](const BlockInstance* a, const BlockInstance* b) { return a->getY() < b->getY(); };
    std::sort(inputs.begin(), inputs.end(), byY);
    std::sort(outputs.begin(), outputs.end(), byY);
    std::string inputOrder;
    std::string outputOrder;
    for (const BlockInstance* input : inputs) {
        inputOrder += " " + input->getName();
    }
    for (const BlockInstance* output : outputs) {
        outputOrder += " " + output->getName();
    }
    std::string inputPorts;
    std::string outputPorts;
    for (const auto& port : block.getPorts()) {
        (port->getKind() == PortKind::Input ? inputPorts : outputPorts) += " " + port->getName();
    }
    if (inputOrder != inputPorts) {
        faults.push_back("inputs from the top:" + inputOrder + "; ports:" + inputPorts);
    }
    if (outputOrder != outputPorts) {
        faults.push_back("outputs from the top:" + outputOrder + "; ports:" + outputPorts);
    }
    for (const auto& placed : schematic.getInstances()) {
        const BlockInstance& instance = *placed;
        if (instance.isInput() ? instance.getX() != inputs[0]->getX()
                               : !inputs.empty() && instance.getX() < inputs[0]->getX()) {
            faults.push_back("block " + instance.getName() + " is not in the inputs' column or right of it");
        }
        if (instance.isOutput() ? instance.getX() != outputs[0]->getX()
                                : !outputs.empty() && instance.getRight() >= outputs[0]->getX()) {
            faults.push_back("block " + instance.getName() + " is not in the outputs' column or left of it");
        }
    }
    return faults;
}

std::string lines(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& line : texts) {
        text += line + "\n";
    }
    return text;
}

/// The schematic drawn as the editor shows it with signal names, at a zoom.
QImage drawn(Schematic& schematic, float scale) {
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
    return image;
}

/// The `schematic` element as the file stores it.
std::string storedSchematic(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string file = text.str();
    const size_t start = file.find("   <schematic ");
    const std::string end = "</schematic>\n";
    return file.substr(start, file.find(end, start) + end.size() - start);
}

/// A schematic file opened as the editor opens it.
std::unique_ptr<Schematic> openSchematic(const std::string& path, Library& library, const Options& options) {
    const std::unique_ptr<XmlElement> root = loadXmlDocument(path);
    return std::make_unique<Schematic>(path, library, options, *root->getChildElement("schematic"));
}

} // namespace

// Every standard schematic reads at a glance at 100% and at 200%, and is kept
// as stored: opening it moves no block and routes no wire anew.
TEST(StandardLibrary, EverySchematicReadsAtAGlance) {
    Library library;
    loadLibrary(library);
    Options options;
    for (const std::string& path : standardFiles()) {
        SCOPED_TRACE(path);
        const std::unique_ptr<Schematic> opened = openSchematic(path, library, options);
        Schematic& schematic = *opened;
        const std::shared_ptr<Block> block = library.findBlock(schematic.getName());
        ASSERT_NE(block, nullptr);
        for (const float scale : {1.0f, 2.0f}) {
            drawn(schematic, scale);
            EXPECT_EQ(lines(layoutFaults(schematic, *block)), "") << "at zoom " << scale;
        }
        std::ostringstream written;
        schematic.writeXml(written, "   ", SchematicPart::All);
        EXPECT_EQ(written.str(), storedSchematic(path));
    }
}

// The check above finds each kind of fault in a copy of the integrator with
// its feedback wire slid onto the delay's output wire and through the delay,
// a signal name long enough to reach the multiplier, and its inputs exchanged.
TEST(StandardLibrary, LayoutCheckFindsEachFault) {
    Library library;
    loadLibrary(library);
    Options options;
    const std::unique_ptr<Schematic> schematic =
        openSchematic(std::string(QUENTA_TEST_DATA) + "/BrokenIntegrator.tvs", library, options);
    drawn(*schematic, 1.0f);
    EXPECT_EQ(lines(layoutFaults(*schematic, *library.findBlock("Integrator"))),
              "wires prev and y overlap from (192, 160) to (232, 160)\n"
              "wires prev and y touch at (232, 160)\n"
              "wire y passes through block delay\n"
              "label \"sampleTimeOfTheModel\" overlaps block step\n"
              "wire sampleTimeOfTheModel passes through label \"sampleTimeOfTheModel\"\n"
              "inputs from the top: y0 x; ports: x y0\n");
}

// Draws every standard schematic as the editor would show it, into
// standard-NAME.png in the build folder, for a person to look at.
TEST(StandardLibrary, EverySchematicDrawsOnItsSheet) {
    Library library;
    loadLibrary(library);
    Options options;
    for (const std::string& path : standardFiles()) {
        SCOPED_TRACE(path);
        const std::unique_ptr<Schematic> opened = openSchematic(path, library, options);
        Schematic& schematic = *opened;

        const float scale = 2.0f;
        const QImage image = drawn(schematic, scale);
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
