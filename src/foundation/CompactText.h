#pragma once
/// An owned text in 16 bytes: up to 15 characters inside itself, a longer
/// text in a block of exactly its length. Flattened models hold millions of
/// signal and equation names; a `std::string` takes 32 bytes before its
/// text, and its block keeps whatever room the text was built with.
///
/// Read through `view()`; the text is not zero-terminated.
///
/// A text may also be lent (`lent`): it stays where its owner keeps it, a
/// block that outlives this object, as a node keeps the long names of the
/// signals it creates in bulk. A copy of a lent text owns its own.
///
/// Or it may be a name in a scope (`scoped`): the scope it shares and its
/// own leaf, in a block of the leaf's size. `key` gives it as such, to hash
/// and compare; `view` writes the whole text out the first time it is asked
/// for and keeps it (safely when several threads ask at once).

#include "foundation/NameScope.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class CompactText {
public:
    CompactText() noexcept { m_bytes[stateByte] = 0; }
    explicit CompactText(std::string_view text) { store(text); }
    /// Refers to `text` where it lies, without copying it; a text of up to
    /// 15 characters is copied inside all the same.
    static CompactText lent(std::string_view text) {
        CompactText result;
        if (fitsInside(text)) {
            result.store(text);
        } else {
            result.lend(text);
        }
        return result;
    }
    /// The text of `scope` (none: the empty one) followed by `leaf`.
    static CompactText scoped(const NameScope* scope, std::string_view leaf);
    /// True when the text is kept inside the object.
    static bool fitsInside(std::string_view text) { return text.size() <= inlineRoom; }
    CompactText(const CompactText& other) { copy(other); }
    CompactText(CompactText&& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.m_bytes[stateByte] = 0;
    }
    CompactText& operator=(const CompactText& other) {
        if (this != &other) {
            CompactText replacement(other);
            *this = std::move(replacement);
        }
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.m_bytes[stateByte] = 0;
        }
        return *this;
    }
    ~CompactText() { release(); }

    /// Replaces the text; `text` may lie inside this one.
    void assign(std::string_view text);

    std::string_view view() const {
        if (outside()) {
            const Block block = heapBlock();
            return {block.text, block.length};
        }
        if (isScoped()) {
            return scopedText();
        }
        return {m_bytes, static_cast<uint8_t>(m_bytes[stateByte])};
    }
    /// The text as its scope and leaf, without writing it out; a text in no
    /// scope is all leaf.
    NameKey key() const {
        if (outside()) {
            const Block block = heapBlock();
            return NameKey(std::string_view(block.text, block.length));
        }
        if (isScoped()) {
            ScopedBlock* block = scopedBlock();
            return {block->scope.get(), std::string_view(block->leaf(), block->leafLength)};
        }
        return NameKey(std::string_view(m_bytes, static_cast<uint8_t>(m_bytes[stateByte])));
    }
    bool isScoped() const { return m_bytes[stateByte] == scopedState; }
    operator std::string_view() const { return view(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return size() == 0; }

    friend bool operator==(const CompactText& a, std::string_view b) { return a.view() == b; }

private:
    static constexpr std::size_t inlineRoom = 15;
    static constexpr std::size_t stateByte = 15;
    // The state byte holds the length of an inline text, or one of these.
    static constexpr char heapState = static_cast<char>(0xff);
    static constexpr char lentState = static_cast<char>(0xfe);
    static constexpr char scopedState = static_cast<char>(0xfd);

    /// A scoped name's block: its scope, held, the whole text once written
    /// out, and the leaf behind it.
    struct ScopedBlock {
        NameScopeRef scope;
        std::atomic<char*> text{nullptr};
        std::size_t leafLength;
        char* leaf() { return reinterpret_cast<char*>(this + 1); }
    };
    ScopedBlock* scopedBlock() const {
        ScopedBlock* block;
        std::memcpy(&block, m_bytes, sizeof block);
        return block;
    }
    std::string_view scopedText() const;
    /// Stores a copy of `other`, the object holding no block; a scoped name stays scoped.
    void copy(const CompactText& other);

    struct Block {
        char* text;
        uint32_t length;
    };

    /// The text lies in a block outside the object, its own or lent.
    bool outside() const { return m_bytes[stateByte] == heapState || m_bytes[stateByte] == lentState; }
    bool onHeap() const { return m_bytes[stateByte] == heapState; }
    Block heapBlock() const {
        Block block;
        std::memcpy(&block.text, m_bytes, sizeof block.text);
        std::memcpy(&block.length, m_bytes + sizeof block.text, sizeof block.length);
        return block;
    }
    /// Stores `text`, the object holding no block.
    void store(std::string_view text);
    /// Refers to `text`, which does not fit inside, the object holding no block.
    void lend(std::string_view text);
    void setBlock(Block block, char state) {
        std::memcpy(m_bytes, &block.text, sizeof block.text);
        std::memcpy(m_bytes + sizeof block.text, &block.length, sizeof block.length);
        m_bytes[stateByte] = state;
    }
    void release() {
        if (onHeap()) {
            delete[] heapBlock().text;
            m_bytes[stateByte] = 0;
        } else if (isScoped()) {
            releaseScoped();
        }
    }
    void releaseScoped();

    char m_bytes[16];
};

static_assert(sizeof(CompactText) == 16);
