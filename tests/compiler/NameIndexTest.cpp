#include "compiler/NameIndex.h"

#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "foundation/ApplicationException.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// The hash reads a name in a few wide loads whose place depends on its
// length: it must read every character of the name and nothing around it.
TEST(NameIndexHash, DependsOnEveryCharacterOfTheNameAndOnNothingElse) {
    for (std::size_t length = 0; length <= 40; ++length) {
        SCOPED_TRACE(length);
        std::string name;
        for (std::size_t i = 0; i < length; ++i) {
            name += static_cast<char>('a' + i % 26);
        }
        // The same text amid other bytes hashes the same.
        const std::string left = "@@@@@@@@@@@@@@@@" + name + "################";
        const std::string right = "%%%%%%%%%%%%%%%%" + name + "&&&&&&&&&&&&&&&&";
        const uint64_t hash = hashName(name);
        EXPECT_EQ(hashName(std::string_view(left).substr(16, length)), hash);
        EXPECT_EQ(hashName(std::string_view(right).substr(16, length)), hash);
        // Changing any one character, or the length, changes it.
        std::unordered_set<uint64_t> seen{hash};
        for (std::size_t i = 0; i < length; ++i) {
            std::string changed = name;
            changed[i] = 'Z';
            EXPECT_TRUE(seen.insert(hashName(changed)).second) << i;
        }
        EXPECT_TRUE(seen.insert(hashName(name + "a")).second);
    }
}

/// The equations a name carries in the index, as a set.
std::multiset<const Equation*> equationsOf(const NameIndex& index, std::string_view name) {
    std::multiset<const Equation*> found;
    index.forEachEquation(name, [&found](Equation* equation) { found.insert(equation); });
    return found;
}

// Growth from an empty table, removal marks that searches must pass over,
// and names that carry several equations, against a plain map of what was
// put in: names from a small pool, so that probes collide and one name often
// carries several equations.
TEST(NameIndex, FindsWhatWasAddedAndNothingThatWasRemoved) {
    NameIndex index;
    std::vector<std::unique_ptr<Equation>> equations;
    std::map<std::string, std::multiset<const Equation*>> expected;
    std::mt19937 random(7);
    const auto nameOf = [](unsigned n) { return "n" + std::to_string(n); };
    for (int step = 0; step < 20000; ++step) {
        const std::string name = nameOf(random() % 600);
        if (random() % 3 != 0 || expected[name].empty()) {
            equations.push_back(std::make_unique<Equation>(nullptr, OP_ADD, name));
            index.addEquation(index.locate(name), equations.back().get());
            expected[name].insert(equations.back().get());
        } else {
            const Equation* leaving = *expected[name].begin();
            expected[name].erase(expected[name].begin());
            EXPECT_EQ(index.removeEquation(leaving), expected[name].empty()) << name;
        }
        if (step % 1000 == 999) {
            std::size_t names = 0;
            for (unsigned n = 0; n < 650; ++n) {
                const std::string probe = nameOf(n);
                const auto it = expected.find(probe);
                const bool carried = it != expected.end() && !it->second.empty();
                names += carried;
                ASSERT_EQ(index.contains(probe), carried) << probe << " at step " << step;
                EXPECT_EQ(equationsOf(index, probe), carried ? it->second : std::multiset<const Equation*>{});
            }
            EXPECT_EQ(index.size(), names);
        }
    }
}

// A batch is taken in part by part of the table, not in the order noted: it
// must end as adding each name as it came does, with names that several
// equations carry and names that a signal and equations share.
TEST(NameIndex, TakesInABatchAsItWouldEachNameAsItCame) {
    Node node("n");
    std::vector<Variable*> signals;
    // Enough names for a table of several parts.
    for (int i = 0; i < 12000; ++i) {
        signals.push_back(node.addLocal("v" + std::to_string(i)));
    }
    std::vector<std::unique_ptr<Equation>> equations;
    std::mt19937 random(11);
    for (int i = 0; i < 16000; ++i) {
        const unsigned n = random() % 8000;
        equations.push_back(
            std::make_unique<Equation>(nullptr, OP_ADD, (n % 2 ? "v" : "e") + std::to_string(n)));
    }
    NameIndex oneByOne;
    NameIndex together;
    together.reserve(signals.size() + equations.size());
    NameBatch batch(together, signals.size() + equations.size());
    for (Variable* signal : signals) {
        oneByOne.setVariable(oneByOne.locate(signal->getName()), signal);
        batch.noteVariable(signal, signal->getName());
    }
    for (const std::unique_ptr<Equation>& equation : equations) {
        oneByOne.addEquation(oneByOne.locate(equation->getName()), equation.get());
        batch.noteEquation(equation.get(), equation->getName());
    }
    together.add(batch);
    EXPECT_EQ(together.size(), oneByOne.size());
    for (unsigned n = 0; n < 12100; ++n) {
        for (const std::string& probe : {"v" + std::to_string(n), "e" + std::to_string(n)}) {
            SCOPED_TRACE(probe);
            ASSERT_EQ(together.contains(probe), oneByOne.contains(probe));
            EXPECT_EQ(together.findVariable(probe), oneByOne.findVariable(probe));
            EXPECT_EQ(equationsOf(together, probe), equationsOf(oneByOne, probe));
        }
    }
    // A second signal of one name is a programming fault, as it is one by one.
    NameBatch again(together, 1);
    again.noteVariable(signals.front(), signals.front()->getName());
    EXPECT_THROW(together.add(again), ApplicationException);
}

} // namespace
