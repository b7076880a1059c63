// Messages about a fault planted in random programs name only what the file
// holds: a signal the user declared, or an expression as written, never a
// name the compiler made up for a part of an expression (Primitive3,
// Slice1_o, Value2, Array1, pre1 and the like), nor the path of a call's
// copy (keepi1/o). So for the compile, for Simulate, and for the faults of
// a run.

#include "RandomProgram.h"

#include "compiler/BackEnd.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"
#include "foundation/Text.h"
#include "simulation/SimulationFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

/// How many programs a run tries: QUENTA_MESSAGE_NAMES_SEEDS for a long run.
uint32_t seedCount(uint32_t fallback) {
    const char* count = std::getenv("QUENTA_MESSAGE_NAMES_SEEDS");
    return count ? uint32_t(std::strtoul(count, nullptr, 10)) : fallback;
}

/// Every word of the text: what a message may name.
std::set<std::string> wordsOf(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

/// The names a message text gives outside its quotes of expressions and
/// other than an operation's ports: the words that end in a digit or hold
/// "_o", as the compiler's own names do, and the one after "signal " or
/// "Output ".
std::vector<std::string> namesIn(const std::string& text) {
    // A port of an operation (Unbound input i0 ...) is no signal.
    static const std::regex quoted("'[^']*'|input i[0-2] ");
    static const std::regex made("\\b[A-Za-z_][A-Za-z0-9_]*(?:[0-9]|_o[0-9]*)\\b");
    static const std::regex named(
        "(?:signal|Output|variable|in node|of node) ([A-Za-z_][A-Za-z0-9_/\\[\\]]*)");
    const std::string bare = std::regex_replace(text, quoted, "''");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), made); it != std::sregex_iterator(); ++it) {
        names.push_back(it->str());
    }
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), named); it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1].str());
    }
    return names;
}

struct Target {
    std::size_t begin; ///< of the equation's line
    std::size_t end;   ///< after its ";"
    std::string name;
    std::string expression;
};

/// The equations of the top-level node, the last node of the text.
std::vector<Target> equationsOfTop(const std::string& text) {
    std::vector<Target> targets;
    const std::size_t let = text.rfind("\nlet\n");
    const std::size_t tel = text.rfind("\ntel");
    static const std::regex equation("^  ([A-Za-z_][A-Za-z0-9_]*) = (.*);$");
    std::size_t at = let + 5;
    while (at < tel) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        std::smatch match;
        if (std::regex_match(line, match, equation)) {
            targets.push_back({at, end, match[1].str(), match[2].str()});
        }
        at = end + 1;
    }
    return targets;
}

/// The program with one fault planted in the top-level node, of the kind
/// `kind` picks: a signal written twice, a constant that clashes with a
/// signal (alone, as a start value, in an array, as an expression of
/// constants), an operation on bools that needs numbers, a concatenation of
/// scalars, an element of a scalar, a number as a condition, an equation
/// the reader refuses (nested too deeply in parentheses, previous values or
/// conversions, a call left open, or a tuple that no call gives), a loop
/// through an intermediate result, or a bool met by arithmetic on numbers
/// alone (`blamed` then holds the start of the one 3023 it must give).
std::string planted(const std::string& text, uint32_t kind, std::mt19937& random, std::string& twice,
                    bool& refused, std::string& blamed) {
    const std::vector<Target> targets = equationsOfTop(text);
    if (targets.empty()) {
        return text;
    }
    const Target& t = targets[random() % targets.size()];
    const Target& other = targets[random() % targets.size()];
    std::string equation;
    switch (kind % 13) {
    case 0:
        equation = t.name + " = " + t.expression + ";\n  " + t.name + " = " + t.expression + ";";
        twice = t.name;
        break;
    case 1:
        equation = t.name + " = " + (random() % 2 ? "true" : "-2.5") + " -> pre(" + t.name + ");";
        break;
    case 2:
        equation = t.name + " = not 1 -> pre(" + t.name + ");";
        break;
    case 3:
        equation = t.name + " = (" + t.expression + ") + (false);";
        break;
    case 4:
        equation = t.name + " = if (b0 < b1) then " + t.expression + " else " + other.expression + ";";
        break;
    case 5:
        equation = t.name + " = [" + t.expression + ", true];";
        break;
    case 6:
        equation = t.name + " = [" + t.name + ", " + t.name + "] | [" + other.name + "];";
        break;
    case 7:
        equation = t.name + " = " + other.name + "[1] + " + t.expression + ";";
        break;
    case 8: {
        static const char* const opens[] = {"(", "pre(", "real(", "int("};
        const uint32_t variant = random() % 5;
        equation = t.name + " = ";
        if (variant < 4) {
            for (int i = 0; i <= LustreParser::maxNesting; ++i) {
                equation += opens[variant];
            }
            equation += t.expression + std::string(LustreParser::maxNesting + 1, ')') + ";";
        } else {
            equation += "pre(" + t.expression + ";";
        }
        refused = true;
        break;
    }
    case 9:
        equation = t.name + " = if 1 then " + t.expression + " else " + other.expression + ";";
        break;
    case 11:
        equation = "(" + t.name + ", " + other.name + ") = (" + t.expression + ") and true;";
        refused = true;
        break;
    case 12:
        equation = t.name + " = 2 * 3 + true;";
        blamed = "Operation Add in expression '2 * 3 + true' at line ";
        break;
    default:
        equation = t.name + " = if true then (if true then " + t.name + " else " + t.expression + ") else " +
                   t.expression + ";";
        break;
    }
    return text.substr(0, t.begin) + "  " + equation + text.substr(t.end);
}

TEST(MessageNames, AFaultInARandomProgramIsNamedAsTheFileWritesIt) {
    const uint32_t seeds = seedCount(50);
    uint32_t faulted = 0;
    uint32_t writtenTwice = 0;
    uint32_t loops = 0;
    uint32_t refusals = 0;
    uint32_t blames = 0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        random_programs::Options options;
        const random_programs::Program program = random_programs::generate(seed, options);
        std::mt19937 random(seed);
        std::string twice;
        bool refused = false;
        std::string blamed;
        const std::string text = planted(program.lustre, seed, random, twice, refused, blamed);
        SCOPED_TRACE(text);
        const std::set<std::string> words = wordsOf(text);
        Compiler compiler;
        compiler.compileLustre(text, "/p/random.lus");
        // A refused equation is its one message: nothing it began is reported after it.
        if (refused) {
            ++refusals;
            ASSERT_EQ(compiler.getMessages().size(), 1u) << "seed " << seed;
            EXPECT_TRUE(compiler.getMessages().get(0)->id == 1104 ||
                        compiler.getMessages().get(0)->id == 1107 ||
                        compiler.getMessages().get(0)->id == 1109)
                << compiler.getMessages().get(0)->text;
        }
        // The operation that meets the bool is the one named, once, never the numbers it adds.
        if (!blamed.empty()) {
            ++blames;
            std::size_t said = 0;
            for (std::size_t i = 0; i < compiler.getMessages().size(); ++i) {
                const CompilerMessage* message = compiler.getMessages().get(i);
                if (message->id == 3023) {
                    EXPECT_TRUE(message->text.starts_with(blamed)) << message->text;
                    ++said;
                }
            }
            EXPECT_EQ(said, 1u) << "seed " << seed;
        }
        CompilerMessages later;
        if (Node* top = compiler.findNode(program.top)) {
            if (top->checkRecursive(later)) {
                (void)prepareFlatNode(*top, later, IdentityRemoval::Remove, StartFolding::Complete,
                                      Scalarization::Split);
            }
        }
        for (const CompilerMessages* list : {&compiler.getMessages(), &later}) {
            faulted += list->errorCount() > 0;
            for (std::size_t i = 0; i < list->size(); ++i) {
                const CompilerMessage* message = list->get(i);
                // A signal written twice is the one named, not one it was merged into.
                if (message->id == 3002 && !twice.empty()) {
                    ++writtenTwice;
                    // Placed at a source of it, in the file.
                    EXPECT_EQ(message->fileName, "/p/random.lus") << message->text;
                    EXPECT_GT(message->line, 0) << message->text;
                    EXPECT_EQ(message->text.rfind("Multiple sources for signal " + twice + "[", 0) == 0 ||
                                  message->text == "Multiple sources for signal " + twice + " in node " +
                                                       program.top + ".",
                              true)
                        << message->text;
                }
                std::vector<const CompilerMessage*> lines{message};
                for (const auto& detail : message->details) {
                    lines.push_back(detail.get());
                }
                loops += message->id == 2001;
                for (const auto& detail : message->details) {
                    // A signal of a loop in the top-level node (not in a call: a/b).
                    const std::string& signal = detail->variableName;
                    if (signal.find('/') == std::string::npos && !signal.empty()) {
                        EXPECT_TRUE(words.count(signal.substr(0, signal.find('['))))
                            << signal << " in [" << message->id << "] " << message->text;
                    }
                }
                for (const CompilerMessage* line : lines) {
                    for (std::string name : namesIn(line->text)) {
                        // An element of an array split into its elements (aw[3]) is named by its array.
                        name = name.substr(0, name.find('['));
                        EXPECT_TRUE(words.count(name)) << name << " in [" << message->id << "] " << line->text;
                    }
                }
            }
        }
    }
    // The faults must show, or the run proves little.
    EXPECT_GT(faulted, seeds / 2);
    EXPECT_GT(writtenTwice, 0u);
    EXPECT_GT(loops, 0u);
    EXPECT_GT(refusals, 0u);
    EXPECT_GT(blames, 0u);
}

TEST(MessageNames, ANameThatIsNoSignalInARandomProgramIsOneMessageAtItsPlace) {
    const uint32_t seeds = seedCount(30);
    uint32_t planted = 0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        random_programs::Options options;
        const random_programs::Program program = random_programs::generate(seed, options);
        const std::vector<Target> targets = equationsOfTop(program.lustre);
        if (targets.empty()) {
            continue;
        }
        std::mt19937 random(seed);
        const Target& t = targets[random() % targets.size()];
        // Read in an expression, as a condition, or written as a target.
        std::string equation;
        switch (seed % 3) {
        case 0:
            equation = t.name + " = if true then (" + t.expression + ") else zork;";
            break;
        case 1:
            equation = t.name + " = if zork then (" + t.expression + ") else (" + t.expression + ");";
            break;
        default:
            equation = t.name + " = " + t.expression + ";\n  zork = if true then (" + t.expression +
                       ") else (" + t.expression + ");";
            break;
        }
        const std::string text =
            program.lustre.substr(0, t.begin) + "  " + equation + program.lustre.substr(t.end);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text);
        Compiler compiler;
        compiler.compileLustre(text, "/p/random.lus");
        std::vector<const CompilerMessage*> unknown;
        for (std::size_t i = 0; i < compiler.getMessages().size(); ++i) {
            const CompilerMessage* message = compiler.getMessages().get(i);
            EXPECT_NE(message->id, 3004) << message->text;
            if (message->id == 3003) {
                unknown.push_back(message);
            }
        }
        std::string said;
        for (std::size_t i = 0; i < compiler.getMessages().size(); ++i) {
            said += std::to_string(compiler.getMessages().get(i)->id) + " " +
                    compiler.getMessages().get(i)->text + "\n";
        }
        ASSERT_EQ(unknown.size(), 1u) << said;
        ++planted;
        const CompilerMessage& message = *unknown[0];
        EXPECT_TRUE(message.text.starts_with("Unknown signal zork ")) << message.text;
        EXPECT_TRUE(message.text.ends_with(" of node " + program.top + ".")) << message.text;
        // Its place is the name as written.
        ASSERT_GT(message.line, 0) << message.text;
        std::size_t at = 0;
        for (int32_t l = 1; l < message.line; ++l) {
            at = text.find('\n', at) + 1;
        }
        EXPECT_EQ(text.substr(at + std::size_t(message.column) - 1, 4), "zork") << message.text;
        EXPECT_EQ(message.length, 4) << message.text;
    }
    EXPECT_GT(planted, seeds / 2);
}

/// Every line of the list and their detail lines: their texts.
std::vector<std::string> textsOf(const CompilerMessages& messages) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        texts.push_back(messages.get(i)->text);
        for (const auto& detail : messages.get(i)->details) {
            texts.push_back(detail->text);
        }
    }
    return texts;
}

TEST(MessageNames, AByteThatIsNoUtf8InARandomProgramIsNamedNeverQuotedRaw) {
    const uint32_t seeds = seedCount(30);
    uint32_t named = 0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        random_programs::Options options;
        const random_programs::Program program = random_programs::generate(seed, options);
        const std::vector<Target> targets = equationsOfTop(program.lustre);
        if (targets.empty()) {
            continue;
        }
        std::mt19937 random(seed);
        const Target& t = targets[random() % targets.size()];
        // A byte that starts no UTF-8 character, or one cut off before ASCII:
        // Latin-1 letters (é), stray continuation bytes, bytes no UTF-8 has.
        static const unsigned char bytes[] = {0xE9, 0xFC, 0x80, 0xBF, 0xC0, 0xC3, 0xF5, 0xFF};
        const unsigned char byte = bytes[random() % std::size(bytes)];
        static constexpr char digits[] = "0123456789ABCDEF";
        const std::string shown = std::string("'\\x") + digits[byte >> 4] + digits[byte & 0xF] + "'";
        // In an expression, in a name, or in a comment, where it is no fault.
        const std::string stray(1, static_cast<char>(byte));
        std::string equation;
        const uint32_t where = seed % 3;
        switch (where) {
        case 0:
            equation = t.name + " = " + t.expression + " + " + stray + ";";
            break;
        case 1:
            equation = t.name + stray + " = " + t.expression + ";";
            break;
        default:
            equation = t.name + " = " + t.expression + "; -- caf" + stray;
            break;
        }
        const std::string text =
            program.lustre.substr(0, t.begin) + "  " + equation + program.lustre.substr(t.end);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text);
        Compiler compiler;
        compiler.compileLustre(text, "/p/random.lus");
        CompilerMessages later;
        if (Node* top = compiler.findNode(program.top)) {
            if (top->checkRecursive(later)) {
                (void)prepareFlatNode(*top, later, IdentityRemoval::Remove, StartFolding::Complete,
                                      Scalarization::Split);
            }
        }
        bool saidByte = false;
        for (const CompilerMessages* list : {&compiler.getMessages(), &later}) {
            for (const std::string& line : textsOf(*list)) {
                EXPECT_EQ(findInvalidUtf8(line), std::string::npos) << line;
                saidByte = saidByte || line.find(shown) != std::string::npos;
            }
        }
        if (where == 2) {
            EXPECT_EQ(compiler.getMessages().errorCount(), 0u);
            continue;
        }
        EXPECT_TRUE(saidByte) << shown;
        named += saidByte;
    }
    EXPECT_GT(named, seeds / 3);
}

/// The declared outputs of the top-level node with their types ("int",
/// "real", "bool"), arrays left out.
std::vector<std::pair<std::string, std::string>> scalarOutputsOfTop(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> outputs;
    const std::size_t returns = text.rfind("returns (");
    const std::string list = text.substr(returns, text.find(')', returns) - returns);
    static const std::regex declared("([A-Za-z_][A-Za-z0-9_]*) : (int|real|bool)\\b(?!\\^)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), declared); it != std::sregex_iterator(); ++it) {
        outputs.emplace_back((*it)[1].str(), (*it)[2].str());
    }
    return outputs;
}

/// The program with one fault planted that the compile of each node alone
/// cannot see, or that its own compile now reports: a call of a node no
/// file defines, a loop through a called node, a local of a called node
/// that nothing drives, an output a called node reads and never writes, a
/// called node defined twice with a local that nothing writes or reads.
/// Kinds 5 and above plant nothing: the run's own faults are looked for.
std::string plantedForSimulate(const std::string& text, uint32_t kind, std::mt19937& random) {
    const std::vector<Target> targets = equationsOfTop(text);
    const auto outputs = scalarOutputsOfTop(text);
    if (targets.empty() || outputs.empty()) {
        return text;
    }
    const auto& [name, type] = outputs[random() % outputs.size()];
    const Target* target = nullptr;
    for (const Target& t : targets) {
        if (t.name == name) {
            target = &t;
        }
    }
    if (!target) {
        return text;
    }
    std::string callee;
    std::string equation;
    switch (kind % 8) {
    case 0:
        equation = name + " = nosuch(" + target->expression + ");";
        break;
    case 1:
        callee = "node pass(a : " + type + ") returns (o : " + type + ");\nlet\n  o = a;\ntel\n";
        equation = name + " = pass(" + name + ");";
        break;
    case 2:
        callee = "node hole(a : " + type + ") returns (o : " + type + ");\nvar m : " + type +
                 ";\nlet\n  o = if true then m else a;\ntel\n";
        equation = name + " = hole(" + target->expression + ");";
        break;
    case 3:
        callee = "node half(a : " + type + ") returns (o : " + type + ");\nvar l : " + type +
                 ";\nlet\n  l = o;\ntel\n";
        equation = name + " = half(" + target->expression + ");";
        break;
    case 4: {
        const std::string idle = "node idle(a : " + type + ") returns (o : " + type + ");\nvar m : " + type +
                                 ";\nlet\n  o = a;\ntel\n";
        callee = idle + idle;
        equation = name + " = idle(" + target->expression + ");";
        break;
    }
    default:
        return text;
    }
    // The callee goes before the top-level node, which stays the last.
    const std::size_t top = text.rfind("node ");
    return text.substr(0, top) + callee + text.substr(top, target->begin - top) + "  " + equation +
           text.substr(target->end);
}

/// Checks one message and its detail lines against the words of the file.
void expectWritten(const CompilerMessage& message, const std::set<std::string>& words, const std::string& text) {
    std::vector<const CompilerMessage*> lines{&message};
    for (const auto& detail : message.details) {
        lines.push_back(detail.get());
    }
    for (const CompilerMessage* line : lines) {
        for (std::string name : namesIn(line->text)) {
            name = name.substr(0, name.find('['));
            EXPECT_TRUE(words.count(name)) << name << " in [" << message.id << "] " << line->text;
        }
        for (const std::string* field : {&line->nodeName, &line->variableName}) {
            if (!field->empty()) {
                EXPECT_TRUE(words.count(field->substr(0, field->find('['))))
                    << *field << " of [" << message.id << "] " << line->text;
            }
        }
        // A place points at what it names: a call at its callee, a node
        // defined twice at its name, a signal nothing drives at its declaration.
        const std::string named = message.id == 2007   ? "nosuch"
                                  : message.id == 2017 ? "idle("
                                  : message.id == 8003 ? "m :"
                                                       : "";
        if (!named.empty() && (line->line > 0 || message.id != 2007)) {
            ASSERT_GT(line->line, 0) << line->text;
            std::size_t at = 0;
            for (int32_t l = 1; l < line->line; ++l) {
                at = text.find('\n', at) + 1;
            }
            EXPECT_EQ(text.substr(at + std::size_t(line->column) - 1, named.size()), named) << line->text;
        }
    }
}

TEST(MessageNames, SimulateAndTheRunNameOnlyWhatTheFileHolds) {
    const uint32_t seeds = seedCount(32);
    static const std::vector<const char*> ints{"0", "-1", "3", "2147483647", "-2147483648"};
    static const std::vector<const char*> reals{"0", "-1", "3", "1e30", "-3e38", "1e-40", "1e20"};
    static const std::vector<const char*> bools{"0", "1"};
    std::set<int32_t> seen;
    uint32_t runFaults = 0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        random_programs::Options options;
        const random_programs::Program program = random_programs::generate(seed, options);
        std::mt19937 random(seed);
        const std::string text = plantedForSimulate(program.lustre, seed, random);
        const std::set<std::string> words = wordsOf(text);
        SimulationFixture sim;
        std::string fault;
        bool started = false;
        try {
            sim.compiler.compileLustre(text, "/p/random.lus");
            Node* top = sim.compiler.findNode(program.top);
            // What Simulate does after the compile of the whole project.
            if (top && sim.compiler.getMessages().errorCount() == 0 && top->checkRecursive(sim.compiler.getMessages())) {
                started = sim.model.start(*top, 0.001f, sim.compiler.getMessages());
            }
            if (started) {
                for (int32_t i = 0; i < sim.model.getSignalCount(); ++i) {
                    if (sim.model.getKind(i) == 1) {
                        const ScalarType type = sim.model.getType(i);
                        const auto& edges = type == ScalarType::Int ? ints : type == ScalarType::Real ? reals : bools;
                        sim.model.force(i, edges[random() % edges.size()]);
                    }
                }
                sim.run(20);
            }
        } catch (const ApplicationException& e) {
            fault = e.what();
        }
        const CompilerMessages& messages = sim.compiler.getMessages();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text);
            seen.insert(messages.get(i)->id);
            expectWritten(*messages.get(i), words, text);
        }
        if (!fault.empty()) {
            SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text);
            runFaults += fault.starts_with("Math error");
            // No path of a call's copy outside the quoted expressions.
            EXPECT_EQ(std::regex_replace(fault, std::regex("'[^']*'"), "''").find('/'), std::string::npos) << fault;
            for (std::string name : namesIn(fault)) {
                name = name.substr(0, name.find('['));
                EXPECT_TRUE(words.count(name)) << name << " in " << fault;
            }
        }
    }
    if (std::getenv("QUENTA_MESSAGE_NAMES_SEEDS") != nullptr) {
        std::printf("%u programs, %u run faults\n", seeds, runFaults);
    }
    // Each planted kind must show, or the run proves little.
    for (int32_t id : {2001, 2007, 2013, 2017, 8003}) {
        EXPECT_TRUE(seen.count(id)) << id;
    }
    EXPECT_GT(runFaults, 0u);
}

/// The program with a fault planted that fails its file, of the kind `kind`
/// picks: after the top-level node's last equation a stray character, a
/// stray byte or a stray line; an equation the reader refuses; a call with
/// an argument of another type than its node takes, the node defined after
/// the top-level node or before it. Kind 6 plants a call that fits, of a
/// node defined after its caller, which fails nothing. `fails` says which.
std::string plantedFailure(const std::string& text, uint32_t kind, std::mt19937& random, bool& fails) {
    const std::vector<Target> targets = equationsOfTop(text);
    const auto outputs = scalarOutputsOfTop(text);
    fails = true;
    if (targets.empty()) {
        fails = false;
        return text;
    }
    const std::size_t tel = text.rfind("\ntel");
    const Target& last = targets.back();
    switch (kind % 7) {
    case 0:
        return text.substr(0, last.end) + " @" + text.substr(last.end);
    case 1:
        return text.substr(0, last.end) + "\xE9" + text.substr(last.end);
    case 2:
        return text.substr(0, tel) + "\n  zork" + text.substr(tel);
    case 3: {
        const Target& t = targets[random() % targets.size()];
        return text.substr(0, t.begin) + "  " + t.name + " = " + t.expression + " @ 1;" + text.substr(t.end);
    }
    default:
        break;
    }
    const Target* target = nullptr;
    std::string type;
    for (const auto& [name, declared] : outputs) {
        for (const Target& t : targets) {
            if (t.name == name && target == nullptr) {
                target = &t;
                type = declared;
            }
        }
    }
    // A constant takes the type of the port it meets: no clash to plant.
    static const std::regex constant("[-+0-9.e()]*|true|false");
    if (target == nullptr || std::regex_match(target->expression, constant)) {
        fails = false;
        return text;
    }
    std::string callee;
    if (kind % 7 == 6) {
        fails = false;
        callee = "node other(a : " + type + ") returns (o : " + type + ");\nlet\n  o = a;\ntel\n";
    } else if (type == "bool") {
        callee = "node other(a : int) returns (o : bool);\nlet\n  o = a > 0;\ntel\n";
    } else {
        const bool real = type == "real";
        callee = "node other(a : bool) returns (o : " + type + ");\nlet\n  o = if a then " +
                 (real ? "1.0" : "1") + " else " + (real ? "0.0" : "0") + ";\ntel\n";
    }
    const std::string called = text.substr(0, target->begin) + "  " + target->name + " = other(" +
                               target->expression + ");" + text.substr(target->end);
    if (kind % 7 == 5) {
        const std::size_t top = called.rfind("node ");
        return called.substr(0, top) + callee + called.substr(top);
    }
    return called + callee;
}

// A file whose compile meets an error of its own fails, wherever the
// compile meets it: a reader's refusal, or a caller placed before the node
// it calls, met when that node comes. The output of a refused equation is
// not said again as one without a source.
TEST(MessageNames, AFaultOfARandomProgramFailsItsFileWhereverTheCompileMeetsIt) {
    const uint32_t seeds = seedCount(35);
    uint32_t failures = 0;
    uint32_t callsAfter = 0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        random_programs::Options options;
        const random_programs::Program program = random_programs::generate(seed, options);
        std::mt19937 random(seed);
        bool fails = false;
        const std::string text = plantedFailure(program.lustre, seed, random, fails);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text);
        Compiler compiler;
        const uint32_t before = compiler.ownErrorsMet();
        const CompilationUnit* unit = compiler.compileLustre(text, "/p/random.lus");
        const CompilerMessages& messages = compiler.getMessages();
        std::string said;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            said += "[" + std::to_string(messages.get(i)->id) + "] " + messages.get(i)->text + "\n";
            EXPECT_NE(messages.get(i)->id, 2002) << said;
        }
        EXPECT_EQ(unit->failed, fails) << said;
        EXPECT_EQ(compiler.ownErrorsMet() != before, fails) << said;
        EXPECT_EQ(messages.errorCount() > 0, fails) << said;
        failures += fails;
        callsAfter += seed % 7 == 4 && fails;
    }
    EXPECT_GT(failures, seeds / 2);
    EXPECT_GT(callsAfter, 0u);
}

/// The program with a call planted in the top-level node that does not fit
/// the node it calls, or that drops an output of it: one argument too many
/// (3015), one target too many (3016), or one target for two outputs, the
/// call alone or inside an expression (the warning 3024).
std::string plantedCall(const std::string& text, uint32_t kind, std::mt19937& random, std::string& callee) {
    const std::vector<Target> targets = equationsOfTop(text);
    const auto outputs = scalarOutputsOfTop(text);
    if (targets.empty() || outputs.empty()) {
        return text;
    }
    const auto& [name, type] = outputs[random() % outputs.size()];
    const Target* target = nullptr;
    for (const Target& t : targets) {
        if (t.name == name) {
            target = &t;
        }
    }
    if (!target) {
        return text;
    }
    const std::string& e = target->expression;
    std::string node;
    std::string equation;
    switch (kind % 4) {
    case 0:
        callee = "fit";
        node = "node fit(a : " + type + ") returns (o : " + type + ");\nlet\n  o = a;\ntel\n";
        equation = name + " = fit(" + e + ", " + e + ");";
        break;
    case 1:
        callee = "fit";
        node = "node fit(a : " + type + ") returns (o : " + type + ");\nlet\n  o = a;\ntel\n";
        equation = "(" + name + ", " + name + ") = fit(" + e + ");";
        break;
    case 2:
        callee = "two";
        node = "node two(a : " + type + ") returns (o, p : " + type + ");\nlet\n  o = a;\n  p = a;\ntel\n";
        equation = name + " = two(" + e + ");";
        break;
    default:
        callee = "two";
        node = "node two(a : " + type + ") returns (o, p : " + type + ");\nlet\n  o = a;\n  p = a;\ntel\n";
        equation = name + " = if true then two(" + e + ") else (" + e + ");";
        break;
    }
    const std::size_t top = text.rfind("node ");
    return text.substr(0, top) + node + text.substr(top, target->begin - top) + "  " + equation +
           text.substr(target->end);
}

TEST(MessageNames, ACallThatDoesNotFitItsNodeIsSaidAtTheCallAndOnlyThere) {
    const uint32_t seeds = seedCount(24);
    std::set<int32_t> seen;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        random_programs::Options options;
        const random_programs::Program program = random_programs::generate(seed, options);
        std::mt19937 random(seed);
        std::string callee;
        const std::string text = plantedCall(program.lustre, seed, random, callee);
        if (callee.empty()) {
            continue;
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text);
        const std::set<std::string> words = wordsOf(text);
        Compiler compiler;
        compiler.compileLustre(text, "/p/random.lus");
        // What Simulate and Generate Code run after the compile of the project.
        CompilerMessages later;
        if (Node* top = compiler.findNode(program.top)) {
            (void)top->checkEquationsResolved(later);
            if (top->checkRecursive(later)) {
                (void)prepareFlatNode(*top, later, IdentityRemoval::Remove, StartFolding::Complete,
                                      Scalarization::Split);
            }
        }
        bool said = false;
        for (const CompilerMessages* list : {&compiler.getMessages(), &later}) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                const CompilerMessage& message = *list->get(i);
                // The node of that name is defined.
                EXPECT_NE(message.id, 2007) << message.text;
                expectWritten(message, words, text);
                if (message.id != 3015 && message.id != 3016 && message.id != 3024) {
                    continue;
                }
                said = true;
                seen.insert(message.id);
                EXPECT_EQ(message.kind, message.id == 3024 ? MessageKind::Warning : MessageKind::Error);
                // At the call as written, which the text quotes with its place.
                ASSERT_GT(message.line, 0) << message.text;
                std::size_t at = 0;
                for (int32_t l = 1; l < message.line; ++l) {
                    at = text.find('\n', at) + 1;
                }
                EXPECT_EQ(text.substr(at + std::size_t(message.column) - 1, callee.size() + 1), callee + "(")
                    << message.text;
                EXPECT_NE(message.text.find("at line " + std::to_string(message.line) + ", column " +
                                            std::to_string(message.column) + " of node " + program.top),
                          std::string::npos)
                    << message.text;
            }
        }
        EXPECT_TRUE(said);
    }
    for (int32_t id : {3015, 3016, 3024}) {
        EXPECT_TRUE(seen.count(id)) << id;
    }
}

} // namespace
