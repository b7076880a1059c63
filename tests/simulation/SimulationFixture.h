#pragma once
/// A simulation for tests: compile a Lustre text with the real compiler,
/// start one of its nodes, run instants, and read every signal's trace.
///
///     SimulationFixture sim;
///     ASSERT_TRUE(sim.start("node n(x : int) returns (y : int); let y = 0 -> pre(y) + x; tel", "n"))
///         << sim.messageText();
///     sim.feed("x", {1, 2, 3});            // instant k reads 1, 2, 3, then 3 again
///     sim.run(4);
///     EXPECT_EQ(sim.trace("y"), (Trace{"0", "2", "5", "8"}));
///
/// Traces are the value texts the signals model gives ("0"/"1", decimal
/// ints, reals as "%g" prints a float), one per computed instant; `traces`
/// gives every signal by full name ("sub/x" inside a called node).
/// Inputs read 0 until forced (`model.force`, which also computes the last
/// instant again) or fed: `feed` writes a one-column table and forces the
/// input to it, the simulator's own way of reading recorded data, so
/// values hold exactly for reals and bools and for ints up to 2^24.

#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "foundation/Options.h"
#include "simulation/ModelManager.h"
#include "simulation/SimulatorModel.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Trace = std::vector<std::string>;

class SimulationFixture {
public:
    SimulationFixture() {
        manager.setOptions(&options);
        model.setOptions(&options);
        model.setModelManager(&manager);
    }

    /// Compiles the text and starts node `top`. False when the compiler or
    /// the start reported errors (see `messageText`); start exceptions pass.
    bool start(const std::string& lustre, const std::string& top, float sampleTime = 0.001f) {
        compiler.clear();
        compiler.compileLustre(lustre, "test.lus");
        Node* node = compiler.findNode(top);
        if (!node || compiler.getMessages().errorCount() != 0) {
            return false;
        }
        return model.start(*node, sampleTime, compiler.getMessages());
    }

    void run(int32_t n) { model.run(n); }

    /// The signal's values at instants 0 .. getInstantCount() − 1, by full name.
    Trace trace(const std::string& fullName) const {
        for (int32_t i = 0; i < model.getSignalCount(); ++i) {
            if (model.getFullName(i) == fullName) {
                return traceOf(i);
            }
        }
        ADD_FAILURE() << "no signal " << fullName;
        return {};
    }

    /// Every signal's trace by full name.
    std::map<std::string, Trace> traces() const {
        std::map<std::string, Trace> all;
        for (int32_t i = 0; i < model.getSignalCount(); ++i) {
            all[model.getFullName(i)] = traceOf(i);
        }
        return all;
    }

    /// Makes input (or any signal) `name` read values[k] at instant k, and the
    /// last value after the end.
    void feed(const std::string& name, const std::vector<double>& values) {
        if (!m_folder) {
            m_folder = std::make_unique<ScratchFolder>("quenta-sim");
        }
        const std::string file = "feed" + std::to_string(manager.getFileCount()) + ".csv";
        std::string text = "v\n";
        char number[40];
        for (double v : values) {
            std::snprintf(number, sizeof number, "%.17g\n", v);
            text += number;
        }
        m_folder->write(file, text);
        manager.addFile(m_folder->path(file));
        const int32_t i = signalNumber(name);
        ASSERT_GE(i, 0) << "no signal " << name;
        model.force(i, file + ":v");
    }

    /// The number of the signal with that full name, or −1.
    int32_t signalNumber(const std::string& fullName) const {
        for (int32_t i = 0; i < model.getSignalCount(); ++i) {
            if (model.getFullName(i) == fullName) {
                return i;
            }
        }
        return -1;
    }

    /// Every compiler and start message, one "id text" per line.
    std::string messageText() {
        std::string text;
        CompilerMessages& messages = compiler.getMessages();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const CompilerMessage& m = *messages.get(i);
            text += std::to_string(m.id) + " " + m.text;
            if (m.line > 0) {
                text += " (" + std::to_string(m.line) + ":" + std::to_string(m.column) + ")";
            }
            text += "\n";
        }
        return text;
    }

    Compiler compiler;
    Options options;
    ModelManager manager;
    SimulatorModel model;

private:
    Trace traceOf(int32_t i) const {
        Trace values;
        for (int32_t n = 0; n < model.getInstantCount(); ++n) {
            values.push_back(model.getValueAt(i, n));
        }
        return values;
    }

    std::unique_ptr<ScratchFolder> m_folder;
};
