#pragma once
/// A `ClipboardStore` in memory, for tests: one content at a time, as the
/// system clipboard holds it, with switches that make it refuse format
/// registration, become unreachable or refuse to store.
///
/// Tests that play "another program" put data with `setData` directly.

#include "platform/Clipboard.h"

#include <map>
#include <vector>

class MemoryClipboardStore : public ClipboardStore {
public:
    uint32_t registerFormat(const std::string& name) override;
    bool isAvailable() override { return m_available; }
    bool hasData(uint32_t formatId) override;
    bool setData(uint32_t formatId, const std::string& bytes) override;
    std::optional<std::string> data(uint32_t formatId) override;

    /// Private format ids start here, as registered formats do on the system clipboard.
    static constexpr uint32_t firstPrivateFormat = 0xC000;

    void setRefuseRegistration(bool refuse) { m_refuseRegistration = refuse; }
    void setAvailable(bool available) { m_available = available; }
    void setRefuseStore(bool refuse) { m_refuseStore = refuse; }
    /// Adds data in a further format without dropping what is there, as a
    /// program that offers several formats at once does.
    void addData(uint32_t formatId, const std::string& bytes) { m_content[formatId] = bytes; }

private:
    std::vector<std::string> m_formatNames;
    std::map<uint32_t, std::string> m_content;
    bool m_refuseRegistration = false;
    bool m_available = true;
    bool m_refuseStore = false;
};
