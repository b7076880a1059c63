/*
 * Tracks capacity apart from size, so reads are bounded by the current size even when the storage
 * is larger.
 */
#include "target/DataBlock.h"

#include "foundation/Log.h"

void DataBlock::resize(int size) {
    size = size < 0 ? 0 : size;
    if (size > m_capacity) {
        m_data = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(size));
        m_capacity = size;
    }
    m_size = size;
}

unsigned DataBlock::readBigEndian16(int index) const {
    if (index < 0 || index > m_size - 2) {
        throw ApplicationException("DataBlock: Read index out of range");
    }
    // High byte first: 0x01, 0x02 gives 1 * 256 + 2 = 258.
    return unsigned(m_data[std::size_t(index)]) * 256u + m_data[std::size_t(index) + 1];
}
