// Owned texts in 16 bytes.

#include "foundation/CompactText.h"

#include <limits>
#include <new>
#include <stdexcept>

void CompactText::store(std::string_view text) {
    if (text.size() <= inlineRoom) {
        std::memcpy(m_bytes, text.data(), text.size());
        // An inline length is at most 15, so it cannot be mistaken for one of the three state
        // values from 0xfd up.
        m_bytes[stateByte] = static_cast<char>(text.size());
        return;
    }
    if (text.size() > std::numeric_limits<uint32_t>::max()) {
        throw std::length_error("CompactText: text too long");
    }
    Block block{new char[text.size()], static_cast<uint32_t>(text.size())};
    std::memcpy(block.text, text.data(), text.size());
    setBlock(block, heapState);
}

void CompactText::lend(std::string_view text) {
    if (text.size() > std::numeric_limits<uint32_t>::max()) {
        throw std::length_error("CompactText: text too long");
    }
    // The cast only makes the pointer fit Block: release() frees nothing in the lent state, so the
    // owner's text is left alone.
    setBlock(Block{const_cast<char*>(text.data()), static_cast<uint32_t>(text.size())}, lentState);
}

void CompactText::assign(std::string_view text) {
    // The new text first: `text` may be a part of the old one.
    CompactText replacement(text);
    *this = std::move(replacement);
}

CompactText CompactText::scoped(const NameScope* scope, std::string_view leaf) {
    if (!scope) {
        return CompactText(leaf);
    }
    if (scope->size() + leaf.size() > std::numeric_limits<uint32_t>::max()) {
        throw std::length_error("CompactText: text too long");
    }
    // One allocation holds the header and, right behind it, the leaf's characters, where leaf()
    // looks for them.
    void* room = ::operator new(sizeof(ScopedBlock) + leaf.size());
    auto* block = new (room) ScopedBlock{NameScopeRef::to(scope), {nullptr}, leaf.size()};
    if (!leaf.empty()) {
        std::memcpy(block->leaf(), leaf.data(), leaf.size());
    }
    CompactText result;
    std::memcpy(result.m_bytes, &block, sizeof block);
    result.m_bytes[stateByte] = scopedState;
    return result;
}

std::string_view CompactText::scopedText() const {
    ScopedBlock* block = scopedBlock();
    const std::size_t size = block->scope->size() + block->leafLength;
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees the characters behind it.
    char* text = block->text.load(std::memory_order_acquire);
    if (!text) {
        const std::string whole = NameKey{block->scope.get(), {block->leaf(), block->leafLength}}.text();
        char* written = new char[size];
        std::memcpy(written, whole.data(), size);
        // Of two threads that write it at once, the first keeps its text.
        if (block->text.compare_exchange_strong(text, written, std::memory_order_acq_rel)) {
            text = written;
        } else {
            // The failed exchange has loaded the other thread's pointer into `text`, which is
            // returned; only this thread's copy goes.
            delete[] written;
        }
    }
    return {text, size};
}

// A scoped name gets a block of its own with the same scope and leaf; a whole text already written
// out is not copied, but made again when asked for. A lent text becomes an owned one through
// store().
void CompactText::copy(const CompactText& other) {
    if (other.isScoped()) {
        const NameKey key = other.key();
        CompactText made = scoped(key.scope, key.leaf);
        std::memcpy(m_bytes, made.m_bytes, sizeof m_bytes);
        // The block now belongs to this object; without the reset, the destructor of `made` would
        // free it.
        made.m_bytes[stateByte] = 0;
        return;
    }
    store(other.view());
}

void CompactText::releaseScoped() {
    ScopedBlock* block = scopedBlock();
    // Null when the whole text was never asked for, and then delete[] does nothing.
    delete[] block->text.load(std::memory_order_relaxed);
    // Placement new built the block in raw memory, so its destructor is called by hand, before
    // that memory is returned.
    block->~ScopedBlock();
    ::operator delete(block);
    m_bytes[stateByte] = 0;
}
