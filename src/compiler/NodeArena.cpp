#include "compiler/NodeArena.h"

#include <algorithm>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t largestBlock = 256 * 1024;

} // namespace

void* NodeArena::allocateObject(std::size_t size) {
    size = (size + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(m_back - m_front) < size) {
        addBlock(size);
    }
    void* object = m_front;
    m_front += size;
    return object;
}

std::string_view NodeArena::storeText(std::string_view text) {
    if (static_cast<std::size_t>(m_back - m_front) < text.size()) {
        addBlock(text.size());
    }
    m_back -= text.size();
    std::memcpy(m_back, text.data(), text.size());
    return {reinterpret_cast<const char*>(m_back), text.size()};
}

void NodeArena::released([[maybe_unused]] void* object, [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(object, size);
#endif
}

void NodeArena::addBlock(std::size_t atLeast) {
    // Rounded up to 8 so that the front stays aligned for objects.
    const std::size_t size = (std::max(atLeast, m_nextBlockSize) + 7) & ~std::size_t{7};
    m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    m_front = m_blocks.back().get();
    m_back = m_front + size;
    m_nextBlockSize = std::min(2 * m_nextBlockSize, largestBlock);
}
