/*
 * Checks block files from the resources directory by simulating them. Each file is compiled to a
 * node, a schematic is generated around one instance of that node, and both go through the same
 * compiler so that the schematic finds the block by name. The generated input and output blocks
 * carry the names of the ports they serve, which is why the table can feed inputs and read traces
 * by port name alone.
 */
#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Xml.h"
#include "simulation/SimulationFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Ends in a slash, so a case's relative file name can be appended directly.
const std::string standard = std::string(QUENTA_SOURCE_DIR) + "/resources/Standard/";

// Builds names such as "BoolInput" or "IntOutput"; a type other than bool or int is treated as
// real.
std::string ioBlock(const std::string& type, const char* direction) {
    const std::string kind = type == "bool" ? "Bool" : type == "int" ? "Int" : "Real";
    return kind + direction;
}

/// A model that places one instance "u" of the block, with an input block
/// on each of its inputs and an output block on each of its outputs, each
/// named after the port it serves.
std::string modelOf(const Node& block) {
    // The instance name "u" shares a namespace with the port names, so a block with a port called
    // "u" would yield two instances of the same name.
    std::string instances = "<binstance name=\"u\" block=\"" + block.getName() + "\" x=\"160\" y=\"48\"/>\n";
    std::string connections;
    // Inputs are stacked in one column 32 units apart, so the third sits at y = 48 + 64 = 112.
    // Each connection runs from the input block's "o" to the port of the same name on "u".
    for (std::size_t i = 0; i < block.getInputCount(); ++i) {
        const Variable& port = *block.getInput(i);
        const std::string name(port.getName());
        instances += "<binstance name=\"" + name + "\" block=\"" + ioBlock(port.getType(), "Input") +
                     "\" x=\"64\" y=\"" + std::to_string(48 + 32 * i) + "\"/>\n";
        connections +=
            "<connection name=\"" + name + "\" port1=\"" + name + ".o\" port2=\"u." + name + "\"/>\n";
    }
    // Outputs mirror this in a column to the right, with the connection going from the port on "u"
    // to the output block's "i0".
    for (std::size_t i = 0; i < block.getOutputCount(); ++i) {
        const Variable& port = *block.getOutput(i);
        const std::string name(port.getName());
        instances += "<binstance name=\"" + name + "\" block=\"" + ioBlock(port.getType(), "Output") +
                     "\" x=\"320\" y=\"" + std::to_string(48 + 32 * i) + "\"/>\n";
        connections +=
            "<connection name=\"" + name + "\" port1=\"u." + name + "\" port2=\"" + name + ".i0\"/>\n";
    }
    return std::string(xmlDocumentStart) + "\n<schematic name=\"model\">\n" + instances + connections +
           "</schematic>\n" + xmlDocumentEnd + "\n";
}

// Input values are numbers, while expected outputs are the printed text, one entry per instant. A
// short input list holds its last value: {2, 7} reads 2 at the first instant and 7 from then on.
struct BlockCase {
    const char* what;
    const char* file; ///< under resources/Standard/
    float sampleTime;
    int32_t instants;
    std::vector<std::pair<std::string, std::vector<double>>>
        inputs; ///< instant k reads value k, then the last
    std::vector<std::pair<std::string, Trace>> outputs;
};

} // namespace

// Each standard block with content, placed in a model of its own and
// simulated, gives at every instant the values worked out by hand from its
// documentation (reals print with six significant digits).
TEST(StandardBlocks, SimulateAsTheirDocumentationSays) {
    // The integrator adds x * 0.1 at each instant: from 0, inputs 1, -2, 0.5, 0 give 0.1, -0.1,
    // -0.05, -0.05. With low 10 above high 0, input -1 does not exceed high and gives 10, while 5
    // and 12 give 0. The first matrix product has c00 = 1 * 5 + 2 * 7 = 19. The first inverse has
    // determinant 4 * 6 - 7 * 2 = 10, so b00 = 6 / 10; the second has 1 * 4 - 2 * 3 = -2, so b00 =
    // 4 / -2.
    const BlockCase cases[] = {
        {"integrator of 1.0 from 2: the first output already adds x * dt; y0 counts only at first",
         "Dynamic/Integrator.tvs",
         0.1f,
         4,
         {{"x", {1}}, {"y0", {2, 7}}},
         {{"y", {"2.1", "2.2", "2.3", "2.4"}}}},
        {"integrator of a changing input from 0",
         "Dynamic/Integrator.tvs",
         0.1f,
         4,
         {{"x", {1, -2, 0.5, 0}}, {"y0", {0}}},
         {{"y", {"0.1", "-0.1", "-0.05", "-0.05"}}}},
        {"counter counts enabled instants, the current one included, and restarts at reset",
         "Dynamic/Counter.tvs",
         0.1f,
         7,
         {{"enable", {1, 1, 0, 1, 1, 1, 0}}, {"reset", {0, 0, 0, 1, 0, 0, 0}}},
         {{"n", {"1", "2", "2", "0", "1", "2", "2"}}}},
        {"counter reset at the first instant",
         "Dynamic/Counter.tvs",
         0.1f,
         3,
         {{"enable", {1}}, {"reset", {1, 0}}},
         {{"n", {"0", "1", "2"}}}},
        {"rising edges of a signal that starts false",
         "Dynamic/RisingEdge.tvs",
         0.1f,
         6,
         {{"x", {0, 1, 1, 0, 1, 1}}},
         {{"o", {"0", "1", "0", "0", "1", "0"}}}},
        {"no edge at the first instant of a signal that starts true",
         "Dynamic/RisingEdge.tvs",
         0.1f,
         4,
         {{"x", {1, 1, 0, 1}}},
         {{"o", {"0", "0", "0", "1"}}}},
        {"saturation to 0 .. 10, limits included",
         "Nonlinear/Saturation.tvs",
         0.1f,
         5,
         {{"x", {-5, 0, 5, 10, 15}}, {"low", {0}}, {"high", {10}}},
         {{"y", {"0", "0", "5", "10", "10"}}}},
        {"saturation with low above high: high when x exceeds it, else low",
         "Nonlinear/Saturation.tvs",
         0.1f,
         3,
         {{"x", {-1, 5, 12}}, {"low", {10}}, {"high", {0}}},
         {{"y", {"10", "0", "0"}}}},
        {"matrix product, then by the identity",
         "Matrix/MatrixMult.tvs",
         0.1f,
         2,
         {{"a00", {1}},
          {"a01", {2}},
          {"a10", {3}},
          {"a11", {4}},
          {"b00", {5, 1}},
          {"b01", {6, 0}},
          {"b10", {7, 0}},
          {"b11", {8, 1}}},
         {{"c00", {"19", "1"}}, {"c01", {"22", "2"}}, {"c10", {"43", "3"}}, {"c11", {"50", "4"}}}},
        {"matrix inverse of [4 7; 2 6], then of [1 2; 3 4]",
         "Matrix/MatrixInverse.tvs",
         0.1f,
         2,
         {{"a00", {4, 1}}, {"a01", {7, 2}}, {"a10", {2, 3}}, {"a11", {6, 4}}},
         {{"b00", {"0.6", "-2"}},
          {"b01", {"-0.7", "1"}},
          {"b10", {"-0.2", "1.5"}},
          {"b11", {"0.4", "-0.5"}}}},
        {"matrix transpose",
         "Matrix/MatrixTranspose.tvs",
         0.1f,
         1,
         {{"a00", {1}}, {"a01", {2}}, {"a10", {3}}, {"a11", {4}}},
         {{"b00", {"1"}}, {"b01", {"3"}}, {"b10", {"2"}}, {"b11", {"4"}}}},
        {"two columns side by side",
         "Array/ConcatRight.tvs",
         0.1f,
         1,
         {{"a0", {1}}, {"a1", {2}}, {"b0", {3}}, {"b1", {4}}},
         {{"m00", {"1"}}, {"m01", {"3"}}, {"m10", {"2"}}, {"m11", {"4"}}}},
        {"matrix element by row and column; any other than 0 selects the second",
         "Matrix/MatrixSlice.tvs",
         0.1f,
         5,
         {{"a00", {1}},
          {"a01", {2}},
          {"a10", {3}},
          {"a11", {4}},
          {"row", {0, 0, 1, 1, 5}},
          {"col", {0, 1, 0, 1, -1}}},
         {{"o", {"1", "2", "3", "4", "4"}}}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture per case keeps compiled nodes apart; some block files occur in several
        // cases, and every schematic is called "model".
        SimulationFixture sim;
        CompilationUnit* unit = sim.compiler.compileFile(standard + c.file);
        // The schematic is built from the first node, so the file must define exactly one.
        ASSERT_EQ(unit->nodes.size(), 1u);
        const std::unique_ptr<XmlElement> root = parseXmlText(modelOf(*unit->nodes[0]), "/m/model.tvs");
        sim.compiler.compileSchematic(*root, "/m/model.tvs");
        Node* model = sim.compiler.findNode("model");
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(sim.compiler.getMessages().errorCount(), 0u) << sim.messageText();
        ASSERT_TRUE(sim.model.start(*model, c.sampleTime, sim.compiler.getMessages())) << sim.messageText();
        // Inputs are fed after the start and before the run, when the signals exist but no instant
        // has been computed.
        for (const auto& [name, values] : c.inputs) {
            sim.feed(name, values);
        }
        sim.run(c.instants);
        for (const auto& [name, trace] : c.outputs) {
            // The whole trace is compared, so a missing or extra instant fails as well as a wrong
            // value.
            EXPECT_EQ(sim.trace(name), trace) << name;
        }
    }
}
