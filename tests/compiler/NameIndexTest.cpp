#include "compiler/NameIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_set>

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
        const uint64_t hash = NameIndex::hashOf(name);
        EXPECT_EQ(NameIndex::hashOf(std::string_view(left).substr(16, length)), hash);
        EXPECT_EQ(NameIndex::hashOf(std::string_view(right).substr(16, length)), hash);
        // Changing any one character, or the length, changes it.
        std::unordered_set<uint64_t> seen{hash};
        for (std::size_t i = 0; i < length; ++i) {
            std::string changed = name;
            changed[i] = 'Z';
            EXPECT_TRUE(seen.insert(NameIndex::hashOf(changed)).second) << i;
        }
        EXPECT_TRUE(seen.insert(NameIndex::hashOf(name + "a")).second);
    }
}

} // namespace
