#include "compiler/NodeArena.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t largestBlock = 256 * 1024;

} // namespace

void NodeArena::released([[maybe_unused]] void* object, [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(object, size);
#endif
}

void ObjectRoom::reserve(std::size_t count, std::size_t size) {
    if (m_block || count == 0) {
        return;
    }
    m_size = (size + 7) & ~std::size_t{7};
    m_block = std::make_unique_for_overwrite<std::byte[]>(count * m_size);
    m_taken = m_block.get();
    m_end = m_taken + count * m_size;
}

void NodeArena::addBlock(std::size_t atLeast) {
    // Rounded up to 8 so that the front stays aligned for objects.
    const std::size_t size = (std::max(atLeast, m_nextBlockSize) + 7) & ~std::size_t{7};
    m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    m_front = m_blocks.back().get();
    m_back = m_front + size;
    m_nextBlockSize = std::min(2 * m_nextBlockSize, largestBlock);
}
