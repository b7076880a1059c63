/*
 * Checks that a name kept as a chain of scopes plus a leaf behaves exactly like its plain text.
 * For each seed, checkKeys builds a chain, cuts the same text at other places and compares hash,
 * equality and text of the keys; everything it draws comes from one generator, so a seed
 * reproduces its failure. The other tests cover the lifetime of a very deep chain and several
 * threads asking for one name's text at once.
 */
#include "foundation/CompactText.h"
#include "foundation/NameHash.h"
#include "foundation/NameScope.h"
#include "support/PropertyRuns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

/// Pieces of names as a user may write them: empty, slashes alone or
/// doubled, and lengths around the hash's 16-character steps.
std::string randomPiece(std::mt19937& random) {
    static const char* const odd[] = {"", "/", "//", "a", "a/", "/x", "a//b", "c/d/", "0123456789abcde/",
                                      "0123456789abcdef", "0123456789abcdef/"};
    // Two of the 13 choices lie past the 11 fixed pieces and give a random text of 0 to 69
    // characters.
    const std::size_t choice = random() % (std::size(odd) + 2);
    if (choice < std::size(odd)) {
        return odd[choice];
    }
    std::string text(random() % 70, 'x');
    for (char& c : text) {
        c = "ab/c"[random() % 4];
    }
    return text;
}

/// A chain of scopes over random segments, and its text.
struct Chain {
    std::vector<NameScopeRef> scopes;
    std::string text;
};

Chain randomChain(std::mt19937& random, std::size_t depth) {
    Chain chain;
    for (std::size_t k = 0; k < depth; ++k) {
        const std::string segment = randomPiece(random);
        chain.scopes.push_back(
            NameScope::make(chain.scopes.empty() ? nullptr : chain.scopes.back().get(), segment));
        chain.text += segment;
    }
    return chain;
}

/// The same text cut into scopes at other places.
Chain recut(std::mt19937& random, const std::string& text) {
    Chain chain;
    std::size_t at = 0;
    while (at < text.size()) {
        // The length may be 0, which adds an empty scope and leaves the position where it was; a
        // later draw moves on.
        const std::size_t length = std::min<std::size_t>(text.size() - at, random() % 40);
        chain.scopes.push_back(NameScope::make(chain.scopes.empty() ? nullptr : chain.scopes.back().get(),
                                               text.substr(at, length)));
        at += length;
    }
    chain.text = text;
    return chain;
}

bool checkKeys(unsigned seed) {
    std::mt19937 random(seed);
    // The depth runs from 1 to 12, as the key below takes the last scope and an empty chain has
    // none.
    const Chain chain = randomChain(random, 1 + random() % 12);
    const std::string leaf = randomPiece(random);
    const NameKey key(chain.scopes.back().get(), leaf);
    const std::string text = chain.text + leaf;
    bool fine = true;
    auto expect = [&](bool holds, const char* what) {
        if (!holds) {
            ADD_FAILURE() << what << " fails for seed " << seed << ", text \"" << text << "\"";
            fine = false;
        }
    };
    expect(key.text() == text && key.size() == text.size(), "the text");
    expect(key.hash() == hashName(text), "the hash");
    expect(key == NameKey(text) && NameKey(text) == key, "equality with the text");
    // The same text in other scopes, and a text one character off in each place.
    const std::size_t cut = text.empty() ? 0 : random() % text.size();
    const Chain other = recut(random, text.substr(0, cut));
    const NameKey same(other.scopes.empty() ? nullptr : other.scopes.back().get(),
                       std::string_view(text).substr(cut));
    expect(same == key && key == same, "equality with another cut");
    expect(same.hash() == key.hash(), "the hash of another cut");
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        // No piece contains a q, so writing one in always changes the text.
        changed[i] = changed[i] == 'q' ? 'r' : 'q';
        if (key == NameKey(changed)) {
            expect(false, "a changed character");
            break;
        }
    }
    expect(!(key == NameKey(text + "/")) &&
               (text.empty() || !(key == NameKey(text.substr(0, text.size() - 1)))),
           "another length");
    // A scoped text reads as the whole text, also when copied.
    const CompactText scoped = CompactText::scoped(key.scope, key.leaf);
    // The copy is taken before view() is called on either text, so it has to carry scope and leaf
    // itself.
    const CompactText copied(scoped);
    expect(copied.isScoped() && copied.key() == key, "a copy keeps the scope");
    expect(scoped.view() == text && copied.view() == text, "the text written out");
    return fine;
}

// Keys must hash and compare exactly as the names they stand for: the name
// index finds a signal by either, and a flattened model mixes both.
TEST(NameScope, KeysHashAndCompareAsTheirTexts) {
    const uint32_t first = property_runs::firstSeed();
    const int runs = property_runs::sequences(2000);
    for (uint32_t seed = first; seed < first + uint32_t(runs); ++seed) {
        // One bad seed ends the run, since its report already names seed and text.
        if (!checkKeys(seed)) {
            break;
        }
    }
}

TEST(NameScope, AScopeOutlivesItsMakerAndAChainThousandsDeepGoesAtOnce) {
    CompactText name;
    {
        NameScopeRef scope = NameScope::make(nullptr, "c1/");
        for (int k = 0; k < 100000; ++k) {
            scope = NameScope::make(scope.get(), "c/");
        }
        name = CompactText::scoped(scope.get(), "x");
    }
    // The block's own reference is gone, so the name alone keeps the chain: 3 characters of c1/,
    // 100000 times 2 and the leaf make 200004.
    EXPECT_EQ(name.size(), 3 + 2 * 100000 + 1);
    EXPECT_EQ(name.view().substr(0, 5), "c1/c/");
    // This assignment drops the last hold on 100001 scopes; releasing them by nested destructor
    // calls could use up the stack.
    name = CompactText("plain");
    EXPECT_EQ(name.view(), "plain");
}

TEST(NameScope, ThreadsWritingOutOneNameAllReadTheSameText) {
    NameScopeRef scope = NameScope::make(nullptr, "a fairly long first call name/");
    const CompactText name = CompactText::scoped(scope.get(), "signal");
    std::vector<std::string> seen(4);
    std::vector<std::thread> threads;
    for (std::string& text : seen) {
        threads.emplace_back([&name, &text] { text = std::string(name.view()); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& text : seen) {
        EXPECT_EQ(text, "a fairly long first call name/signal");
    }
    // Repeated calls must return the same storage, not a text built anew.
    EXPECT_EQ(name.view().data(), name.view().data());
}

} // namespace
