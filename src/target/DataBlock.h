#pragma once
/// An owned block of bytes as the transfer layer moves them: a size and the
/// bytes. Resizing keeps the storage when it is large enough, so a block read
/// into again and again allocates only when a larger read comes.

#include <cstdint>
#include <memory>

class DataBlock {
public:
    DataBlock() = default;
    explicit DataBlock(int size) { resize(size); }

    int size() const { return m_size; }
    std::uint8_t* data() { return m_data.get(); }
    const std::uint8_t* data() const { return m_data.get(); }

    /// Sets the size; the content is unspecified afterwards. A negative size counts as 0.
    void resize(int size);

    /// The unsigned 16-bit big-endian value at byte `index`. Throws
    /// ApplicationException "DataBlock: Read index out of range" unless
    /// 0 <= index <= size - 2.
    unsigned readBigEndian16(int index) const;

private:
    int m_size = 0;
    int m_capacity = 0;
    std::unique_ptr<std::uint8_t[]> m_data;
};
