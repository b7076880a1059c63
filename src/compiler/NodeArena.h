#pragma once
/// Room for what a node creates in bulk (the signals of a flattened copy and
/// their long names), handed out from a few large blocks that the node owns.
/// Copying a node of a million signals made an allocation for each signal and
/// for each long name, which cost about as much as the rest of the copy.
///
/// Objects come from the front of the current block and texts from its back,
/// so that neither pads the other to an alignment. Nothing goes back before
/// the arena ends: what its owner deletes leaves its room unused. Blocks
/// double from 4 KB up to 256 KB, so a small node takes little and a large
/// one leaves at most the end of its last block unused.
///
/// Under AddressSanitizer the room of a destroyed object is poisoned
/// (`released`), so that a use after its deletion is still reported.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

/// Room for a known number of objects of one size, for a node that creates
/// them in bulk and must tell later whether one lies there (`holds`), to give
/// back only what came from the heap. The room comes in blocks of up to
/// `blockObjects` objects, as they are taken: one block for a million
/// equations would be fresh memory at every copy, each of its pages cleared
/// by the system as it is first written, where blocks of this size reuse
/// what the heap was given back.
class ObjectRoom {
public:
    static constexpr std::size_t blockObjects = 2048;

    /// Room for `count` objects of `size` bytes; only once.
    void reserve(std::size_t count, std::size_t size);
    /// The room for the next object; null when all is taken.
    void* take() {
        if (m_taken == m_end && !addBlock()) {
            return nullptr;
        }
        void* object = m_taken;
        m_taken += m_size;
        return object;
    }
    bool holds(const void* object) const;

private:
    bool addBlock();

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    /// The blocks' first and past-the-end addresses, in ascending order, for `holds`.
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> m_spans;
    std::byte* m_taken = nullptr;
    std::byte* m_end = nullptr;
    std::size_t m_size = 0;
    /// Objects reserved that no block holds yet.
    std::size_t m_unplaced = 0;
};

class Equation;
class Variable;

// A node's signals and equations are owned through `std::unique_ptr` all
// over the compiler; those in its arena or its room for copies must only be
// destroyed, their room going back with the node. Ending each as it was made
// is the deleter's business, so that every owner stays a plain unique_ptr.
// (A class's own operator delete would have to be a destroying one, to see
// where the object lies; GCC 12 takes that for a mismatch with the global
// new that made a heap object, and warns wherever it sees both.)
template <> struct std::default_delete<Variable> {
    void operator()(Variable* variable) const noexcept;
};
template <> struct std::default_delete<Equation> {
    void operator()(Equation* equation) const noexcept;
};

class NodeArena {
public:
    NodeArena() = default;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    /// Room for an object of `size` bytes, aligned to 8.
    void* allocateObject(std::size_t size) {
        size = (size + 7) & ~std::size_t{7};
        if (static_cast<std::size_t>(m_back - m_front) < size) {
            addBlock(size);
        }
        void* object = m_front;
        m_front += size;
        return object;
    }
    /// A copy of the text that lives as long as the arena.
    std::string_view storeText(std::string_view text) {
        if (static_cast<std::size_t>(m_back - m_front) < text.size()) {
            addBlock(text.size());
        }
        m_back -= text.size();
        std::memcpy(m_back, text.data(), text.size());
        return {reinterpret_cast<const char*>(m_back), text.size()};
    }
    /// Marks the room of an object destroyed in place as no longer in use.
    static void released(void* object, std::size_t size);

private:
    void addBlock(std::size_t atLeast);

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::size_t m_nextBlockSize = 4096;
    std::byte* m_front = nullptr;
    std::byte* m_back = nullptr;
};
