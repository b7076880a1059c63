// Owned texts in 16 bytes.

#include "foundation/CompactText.h"

#include <limits>
#include <stdexcept>

void CompactText::store(std::string_view text) {
    if (text.size() <= inlineRoom) {
        std::memcpy(m_bytes, text.data(), text.size());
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
    setBlock(Block{const_cast<char*>(text.data()), static_cast<uint32_t>(text.size())}, lentState);
}

void CompactText::assign(std::string_view text) {
    // The new text first: `text` may be a part of the old one.
    CompactText replacement(text);
    *this = std::move(replacement);
}
