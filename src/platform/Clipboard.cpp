/*
 * Moves text between the program and a platform clipboard store. Each public call first turns the
 * program's format number into a store id, where 0 means unknown, then asks whether the store is
 * available, and only then touches data. The ids of the private formats are fixed in the
 * constructor.
 */
#include "platform/Clipboard.h"

#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

ClipboardStore::~ClipboardStore() = default;

Clipboard::Clipboard(std::unique_ptr<ClipboardStore> store) : m_store(std::move(store)) {
    if (!m_store) {
        throw internalError("Clipboard::Clipboard()", "no clipboard store");
    }
    // Both ids are requested before either is tested.
    m_schematicFormat = m_store->registerFormat(schematicFormatName);
    m_graphicFormat = m_store->registerFormat(graphicFormatName);
    if (m_schematicFormat == 0 || m_graphicFormat == 0) {
        throw ApplicationException("Clipboard initialisation failed.");
    }
}

Clipboard::~Clipboard() = default;

uint32_t Clipboard::getFormatId(int format) const {
    switch (format) {
    case CLIPBOARD_SCHEMATIC:
        return m_schematicFormat;
    case CLIPBOARD_GRAPHIC:
        return m_graphicFormat;
    case CLIPBOARD_TEXT:
        return CF_TEXT;
    default:
        return 0;
    }
}

bool Clipboard::hasFormat(int format) const {
    uint32_t id = getFormatId(format);
    // The order matters: an unknown format never reaches the store, and data is queried only while
    // it is available.
    return id != 0 && m_store->isAvailable() && m_store->hasData(id);
}

void Clipboard::putText(int format, const std::string& text) {
    uint32_t id = getFormatId(format);
    if (id == 0) {
        throw internalError("Clipboard::putText()", "unknown clipboard format " + toString(format));
    }
    if (!m_store->isAvailable()) {
        throw ApplicationException(unavailableText);
    }
    bool stored = false;
    try {
        // Without a zero byte find gives npos and substr keeps the whole text.
        stored = m_store->setData(id, text.substr(0, text.find('\0')));
    } catch (...) {
        // An exception from the store ends in the same error as a refusal.
        stored = false;
    }
    if (!stored) {
        throw ApplicationException("Clipboard operation failed.");
    }
}

std::string Clipboard::getText(int format) const {
    uint32_t id = getFormatId(format);
    if (id == 0) {
        return std::string();
    }
    if (!m_store->isAvailable()) {
        throw ApplicationException(unavailableText);
    }
    std::optional<std::string> bytes = m_store->data(id);
    if (!bytes) {
        return std::string();
    }
    return bytes->substr(0, bytes->find('\0'));
}
