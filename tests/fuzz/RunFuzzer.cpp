// The run command typed in the toolbar's step box (the input's first line)
// and signal forcing (every further line is a force value for the next
// signal in turn: a number, a truth value, or a data file's signal written
// "module:signal"), on a small running simulation.

#include "FileSupport.h"
#include "CompileSupport.h"
#include "FuzzSupport.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "foundation/Options.h"
#include "simulation/ModelManager.h"
#include "simulation/Simulator.h"
#include "simulation/SimulatorModel.h"

#include <algorithm>
#include <vector>

namespace {

// One input of each basic type, and two outputs that remember their past through pre. With i held
// at 5, c runs 2, 4, 6, since each instant adds 5 div 2 to the previous c.
constexpr const char* lustre = R"(
node n(b : bool, i : int, r : real) returns (o : real, c : int);
var s : real;
let
  s = if b then r else -r;
  o = 0.0 -> pre(o) + s;
  c = i div 2 + (0 -> pre(c));
tel
)";

// Shared by all inputs, so the node is compiled once. The model is declared after the options and
// the manager it is given, and is therefore destroyed before them.
struct Simulation {
    Simulation() {
        compiler.compileLustre(lustre, "/fuzz/run.lus");
        node = compiler.findNode("n");
        if (!node || compiler.getMessages().errorCount() != 0) {
            fuzzing::failWithMessages("the fixed node does not compile", compiler.getMessages());
        }
        manager.setOptions(&options);
        model.setOptions(&options);
        model.setModelManager(&manager);
        manager.addFile(fuzzing::writeScratchFile("log.csv", "time,speed,flag\n0,1.5,1\n0.1,-2,0\n0.2,1e30,1\n"));
    }
    Compiler compiler;
    Node* node = nullptr;
    Options options;
    ModelManager manager;
    SimulatorModel model;
};

// Gives at least one line, even for empty text, which is why input[0] can be read unchecked. "a\n"
// gives "a" and an empty line. The min turns npos into the text's length; without it, end + 1
// would wrap to 0 and the loop would start over.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= text.size() && result.size() < 64) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Simulation simulation;
    const std::vector<std::string> input = lines(fuzzing::text(data, size));

    RunRequest request;
    // Whatever the sample time, even zero, negative or close to the largest float, a command must
    // ask for at least one instant.
    for (float sampleTime : {0.001f, 0.0f, -1.0f, 1e-30f, 3e38f}) {
        request = parseRunCommand(input[0], sampleTime);
        if (request.instants < 1) {
            fuzzing::fail("a run of fewer than one instant");
        }
    }
    // The loop leaves the request of its last sample time, so parse again with the one the model
    // is started with.
    request = parseRunCommand(input[0], 0.001f);

    SimulatorModel& model = simulation.model;
    fuzzing::expectClearErrors([&] {
        CompilerMessages messages;
        if (!model.start(*simulation.node, 0.001f, messages)) {
            fuzzing::fail("the fixed node does not start");
        }
        const int32_t count = model.getSignalCount();
        for (std::size_t k = 1; k < input.size(); ++k) {
            const int32_t signal = int32_t((k - 1) % std::size_t(count));
            // Guarded on its own, so that a rejected value does not keep the later lines from
            // being tried.
            fuzzing::expectClearErrors([&] { model.force(signal, input[k]); });
            model.getValue(signal);
        }
        // Long runs are valid input; a few instants show what the forces do.
        fuzzing::expectClearErrors([&] { model.run(std::min(request.instants, 8)); });
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t n = 0; n < model.getInstantCount(); ++n) {
                model.getValueAt(i, n);
                model.getFloatValueAt(i, n);
            }
            // The next input uses the same model, so no force is left on it.
            if (model.isForced(i)) {
                model.unforce(i);
            }
        }
    });
    // Outside the guard, so the model is also stopped when an error cut the steps above short.
    model.stop();
    return 0;
}
