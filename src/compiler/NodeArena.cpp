// The room a node hands out for what it creates in bulk.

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
    if (m_size != 0 || count == 0) {
        return;
    }
    m_size = (size + 7) & ~std::size_t{7};
    m_unplaced = count;
}

bool ObjectRoom::addBlock() {
    if (m_unplaced == 0) {
        return false;
    }
    const std::size_t objects = std::min(m_unplaced, blockObjects);
    m_unplaced -= objects;
    m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(objects * m_size));
    m_taken = m_blocks.back().get();
    m_end = m_taken + objects * m_size;
    const std::pair span{reinterpret_cast<std::uintptr_t>(m_taken), reinterpret_cast<std::uintptr_t>(m_end)};
    m_spans.insert(std::upper_bound(m_spans.begin(), m_spans.end(), span), span);
    return true;
}

bool ObjectRoom::holds(const void* object) const {
    // The last block that starts at or before the object, if it reaches that far.
    const auto at = reinterpret_cast<std::uintptr_t>(object);
    const auto after = std::upper_bound(m_spans.begin(), m_spans.end(), at,
                                        [](std::uintptr_t a, const auto& span) { return a < span.first; });
    return after != m_spans.begin() && at < (after - 1)->second;
}

void NodeArena::addBlock(std::size_t atLeast) {
    // Rounded up to 8 so that the front stays aligned for objects.
    const std::size_t size = (std::max(atLeast, m_nextBlockSize) + 7) & ~std::size_t{7};
    m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    m_front = m_blocks.back().get();
    m_back = m_front + size;
    m_nextBlockSize = std::min(2 * m_nextBlockSize, largestBlock);
}
