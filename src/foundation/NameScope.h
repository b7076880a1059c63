#pragma once
/// Names that share a beginning: a `NameScope` is a path ("c1/c2/") made of
/// its parent's text and a segment of its own, and a `NameKey` is a name
/// given as a scope and the leaf that follows it. A copy of a hierarchy D
/// calls deep names each signal by its path of calls: written out, those
/// names hold some D^2 characters, where one scope per call and one leaf per
/// name hold D.
///
///   top ─ "c1/" ─ "c2/"        the key (scope "c1/c2/", leaf "x")
///                              reads "c1/c2/x"
///
/// A key hashes (`hashName` of its text) and compares as its text would,
/// without writing the text: a scope keeps the state of the hash over its
/// own text. Whatever the texts hold ("a//b", a leaf with "/" in it), two
/// keys are equal exactly when their texts are.
///
/// A scope never changes once made and lives as long as a reference to it
/// (`NameScopeRef`); each scope holds its parent. The counts are atomic, so
/// that names that share scopes may be copied and freed on any thread.

#include "foundation/NameHash.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class NameScope;

/// A counted reference to a scope; empty for the top, whose text is empty.
class NameScopeRef {
public:
    NameScopeRef() = default;
    NameScopeRef(const NameScopeRef& other);
    NameScopeRef(NameScopeRef&& other) noexcept : m_scope(other.m_scope) { other.m_scope = nullptr; }
    NameScopeRef& operator=(NameScopeRef other) noexcept {
        std::swap(m_scope, other.m_scope);
        return *this;
    }
    ~NameScopeRef();

    /// Another reference to `scope` (null for the top).
    static NameScopeRef to(const NameScope* scope);
    const NameScope* get() const { return m_scope; }
    const NameScope* operator->() const { return m_scope; }
    explicit operator bool() const { return m_scope != nullptr; }

private:
    friend class NameScope;
    const NameScope* m_scope = nullptr;
};

class NameScope {
public:
    NameScope(const NameScope&) = delete;
    NameScope& operator=(const NameScope&) = delete;

    /// The scope that reads as `parent`'s text (none: the top's, empty)
    /// followed by `segment`.
    static NameScopeRef make(const NameScope* parent, std::string_view segment);

    const NameScope* parent() const { return m_parent.get(); }
    std::string_view segment() const { return m_segment; }
    /// The length of the whole text.
    std::size_t size() const { return m_size; }
    std::string text() const;
    /// `hashName` of the text followed by `leaf`.
    uint64_t hashWith(std::string_view leaf) const;

private:
    friend class NameScopeRef;
    NameScope(const NameScope* parent, std::string_view segment);
    ~NameScope() = default;

    /// The 16-character steps of the hash taken in before `tailStart`:
    /// those that end before the text's last character.
    static std::size_t stepsBefore(std::size_t size) { return size == 0 ? 0 : (size - 1) / 16; }
    /// Where the kept end of the text begins: 16 characters before the
    /// steps left, which the hash's last loads may reach back into.
    static std::size_t tailStart(std::size_t size) {
        const std::size_t steps = stepsBefore(size);
        return steps == 0 ? 0 : 16 * steps - 16;
    }

    mutable std::atomic<uint32_t> m_references{1};
    NameScopeRef m_parent;
    std::size_t m_size;
    /// The hash's state after its steps before the last character.
    uint64_t m_seed;
    /// The text from `tailStart(m_size)` on: at most 32 characters.
    char m_tail[32];
    std::string m_segment;
};

/// A name as a scope (null: none) and the leaf that follows it.
struct NameKey {
    NameKey() = default;
    /// A name in no scope: all leaf.
    NameKey(std::string_view text) : leaf(text) {}
    NameKey(const NameScope* inScope, std::string_view leafText) : scope(inScope), leaf(leafText) {}

    const NameScope* scope = nullptr;
    std::string_view leaf;

    std::size_t size() const { return (scope ? scope->size() : 0) + leaf.size(); }
    /// `hashName` of the text.
    uint64_t hash() const { return scope ? scope->hashWith(leaf) : hashName(leaf); }
    std::string text() const;
    /// Equal texts, whatever scopes and leaves make them.
    friend bool operator==(const NameKey& a, const NameKey& b) {
        // In line for names in one scope (all of them in a node without calls).
        return a.scope == b.scope ? a.leaf == b.leaf : sameText(a, b);
    }

private:
    /// `==` for keys in different scopes.
    static bool sameText(const NameKey& a, const NameKey& b);
};

struct NameKeyHash {
    std::size_t operator()(const NameKey& key) const { return key.hash(); }
};
