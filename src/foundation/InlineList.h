#pragma once
/// A list that keeps its first `N` elements inside itself and moves to the
/// heap only beyond them. Most equations have two or three bindings: with the
/// bindings inline, a flattened model of a million equations makes a million
/// allocations fewer and keeps each equation's bindings next to it.
///
/// Only what its users need: appending, indexing, iterating, reserving.
/// Elements keep their addresses until the list grows past its room.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

template <typename T, std::size_t N> class InlineList {
public:
    InlineList() = default;
    InlineList(const InlineList&) = delete;
    InlineList& operator=(const InlineList&) = delete;
    ~InlineList() {
        std::destroy_n(data(), m_size);
        if (onHeap()) {
            std::allocator<T>().deallocate(m_heap, m_capacity);
        }
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_capacity; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }

    void reserve(std::size_t count) {
        if (count > m_capacity) {
            moveTo(count);
        }
    }

    template <typename... Args> T& emplace_back(Args&&... args) {
        if (m_size == m_capacity) {
            moveTo(m_capacity * 2);
        }
        T* added = std::construct_at(data() + m_size, std::forward<Args>(args)...);
        ++m_size;
        return *added;
    }

private:
    // The room says where the elements are: inline while it is N.
    bool onHeap() const { return m_capacity > N; }
    T* data() { return onHeap() ? m_heap : std::launder(reinterpret_cast<T*>(m_inline)); }
    const T* data() const { return onHeap() ? m_heap : std::launder(reinterpret_cast<const T*>(m_inline)); }

    void moveTo(std::size_t capacity) {
        T* moved = std::allocator<T>().allocate(capacity);
        T* old = data();
        std::uninitialized_move_n(old, m_size, moved);
        std::destroy_n(old, m_size);
        if (onHeap()) {
            std::allocator<T>().deallocate(m_heap, m_capacity);
        }
        m_heap = moved;
        m_capacity = static_cast<uint32_t>(capacity);
    }

    union {
        alignas(T) unsigned char m_inline[N * sizeof(T)];
        T* m_heap;
    };
    uint32_t m_size = 0;
    uint32_t m_capacity = N;
};
