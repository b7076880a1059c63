#pragma once
/// The system clipboard through Qt (`QClipboard`, `QMimeData`), for the
/// program's one `Clipboard`.
///
/// A private format travels as a MIME type made from its name:
/// "Quenta Schematic" is "application/x-quenta-schematic". Plain text is the
/// clipboard's text, UTF-8 on our side. The clipboard cannot be reached
/// without a QGuiApplication.

#include "platform/Clipboard.h"

#include <QString>

#include <vector>

class QClipboard;

class QtClipboardStore : public ClipboardStore {
public:
    uint32_t registerFormat(const std::string& name) override;
    bool isAvailable() override;
    bool hasData(uint32_t formatId) override;
    bool setData(uint32_t formatId, const std::string& bytes) override;
    std::optional<std::string> data(uint32_t formatId) override;

    /// The MIME type of a registered format id; empty for any other id.
    QString mimeType(uint32_t formatId) const;

    static constexpr uint32_t firstPrivateFormat = 0xC000;

private:
    QClipboard* clipboard() const;

    std::vector<QString> m_mimeTypes;
};
