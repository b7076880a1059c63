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
        std::destroy_n(m_data, m_size);
        if (m_data != inlineData()) {
            std::allocator<T>().deallocate(m_data, m_capacity);
        }
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_capacity; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

    void reserve(std::size_t count) {
        if (count > m_capacity) {
            moveTo(count);
        }
    }

    template <typename... Args> T& emplace_back(Args&&... args) {
        if (m_size == m_capacity) {
            moveTo(m_capacity * 2);
        }
        T* added = std::construct_at(m_data + m_size, std::forward<Args>(args)...);
        ++m_size;
        return *added;
    }

private:
    T* inlineData() { return std::launder(reinterpret_cast<T*>(m_inline)); }

    void moveTo(std::size_t capacity) {
        T* moved = std::allocator<T>().allocate(capacity);
        std::uninitialized_move_n(m_data, m_size, moved);
        std::destroy_n(m_data, m_size);
        if (m_data != inlineData()) {
            std::allocator<T>().deallocate(m_data, m_capacity);
        }
        m_data = moved;
        m_capacity = static_cast<uint32_t>(capacity);
    }

    alignas(T) unsigned char m_inline[N * sizeof(T)];
    T* m_data = inlineData();
    uint32_t m_size = 0;
    uint32_t m_capacity = N;
};
