/*
 * Keeps format names and one clipboard content in memory, with switches that make registering or
 * storing fail.
 */
#include "platform/MemoryClipboard.h"

#include <algorithm>

uint32_t MemoryClipboardStore::registerFormat(const std::string& name) {
    if (m_refuseRegistration || name.empty()) {
        return 0;
    }
    auto found = std::find(m_formatNames.begin(), m_formatNames.end(), name);
    if (found == m_formatNames.end()) {
        found = m_formatNames.insert(found, name);
    }
    // The id is the name's place in the list, so "a", "b", "a" give 0xC000, 0xC001, 0xC000.
    return firstPrivateFormat + uint32_t(found - m_formatNames.begin());
}

bool MemoryClipboardStore::hasData(uint32_t formatId) {
    return m_content.count(formatId) != 0;
}

bool MemoryClipboardStore::setData(uint32_t formatId, const std::string& bytes) {
    // Clearing comes before the refusal, so a refused store leaves the clipboard empty.
    m_content.clear();
    if (m_refuseStore) {
        return false;
    }
    m_content[formatId] = bytes;
    return true;
}

std::optional<std::string> MemoryClipboardStore::data(uint32_t formatId) {
    auto found = m_content.find(formatId);
    if (found == m_content.end()) {
        return std::nullopt;
    }
    return found->second;
}
