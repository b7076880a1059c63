#pragma once
/// An owned text in 16 bytes: up to 15 characters inside itself, a longer
/// text in a block of exactly its length. Flattened models hold millions of
/// signal and equation names; a `std::string` takes 32 bytes before its
/// text, and its block keeps whatever room the text was built with.
///
/// Read through `view()`; the text is not zero-terminated.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class CompactText {
public:
    CompactText() noexcept { m_bytes[stateByte] = 0; }
    explicit CompactText(std::string_view text) { store(text); }
    CompactText(const CompactText& other) { store(other.view()); }
    CompactText(CompactText&& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.m_bytes[stateByte] = 0;
    }
    CompactText& operator=(const CompactText& other) {
        assign(other.view());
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
        if (onHeap()) {
            const Block block = heapBlock();
            return {block.text, block.length};
        }
        return {m_bytes, static_cast<uint8_t>(m_bytes[stateByte])};
    }
    operator std::string_view() const { return view(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return size() == 0; }

    friend bool operator==(const CompactText& a, std::string_view b) { return a.view() == b; }

private:
    static constexpr std::size_t inlineRoom = 15;
    static constexpr std::size_t stateByte = 15;
    // The state byte holds the length of an inline text, or this.
    static constexpr char heapState = static_cast<char>(0xff);

    struct Block {
        char* text;
        uint32_t length;
    };

    bool onHeap() const { return m_bytes[stateByte] == heapState; }
    Block heapBlock() const {
        Block block;
        std::memcpy(&block.text, m_bytes, sizeof block.text);
        std::memcpy(&block.length, m_bytes + sizeof block.text, sizeof block.length);
        return block;
    }
    /// Stores `text`, the object holding no block.
    void store(std::string_view text);
    void release() {
        if (onHeap()) {
            delete[] heapBlock().text;
            m_bytes[stateByte] = 0;
        }
    }

    char m_bytes[16];
};

static_assert(sizeof(CompactText) == 16);
