#pragma once
/// The system clipboard as the three editors use it. Each kind of content
/// travels as 8-bit text in a format of its own: schematic selections in
/// "Quenta Schematic", symbol graphics in "Quenta Graphic", and plain text in
/// the system's text format, so that a schematic can never be pasted into a
/// symbol while plain text stays exchangeable with other programs.
///
/// One `Clipboard` exists in the program; the main window makes it over the
/// platform's `ClipboardStore` and owns it, the controller and the editors
/// borrow it. The two private formats are registered when it is made.
///
/// Texts are bytes, not converted; a text ends at its first zero byte. Every
/// failure to store or read is an `ApplicationException`; only the
/// availability test stays quiet, because the editors ask it on every idle
/// update to enable Paste.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

/// What a clipboard text holds.
enum ClipboardFormat : int {
    CLIPBOARD_SCHEMATIC = 0, // partial schematic XML
    CLIPBOARD_GRAPHIC = 1,   // the symbol editor's graphic selection XML
    CLIPBOARD_TEXT = 2,      // plain text
};

/// The format id of plain text, the same on every store.
constexpr uint32_t CF_TEXT = 1;

/// The system clipboard of one platform, by format id. Private formats get
/// their ids from `registerFormat`; plain text is `CF_TEXT`.
class ClipboardStore {
public:
    virtual ~ClipboardStore();

    /// The id of the private format of that name, never `CF_TEXT`; the same
    /// name gives the same id. 0 when the platform refuses.
    virtual uint32_t registerFormat(const std::string& name) = 0;
    /// Whether the clipboard can be used at all now.
    virtual bool isAvailable() = 0;
    virtual bool hasData(uint32_t formatId) = 0;
    /// Replaces the whole content by `bytes` in that one format; false when
    /// the platform did not take it.
    virtual bool setData(uint32_t formatId, const std::string& bytes) = 0;
    /// The bytes held in that format; none when the clipboard holds no such data.
    virtual std::optional<std::string> data(uint32_t formatId) = 0;
};

class Clipboard {
public:
    /// Registers "Quenta Schematic" and then "Quenta Graphic". Throws
    /// "Clipboard initialisation failed." when the store refuses either.
    explicit Clipboard(std::unique_ptr<ClipboardStore> store);
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    /// The store's id of a `ClipboardFormat`; 0 for any other value.
    uint32_t getFormatId(int format) const;
    /// Whether the clipboard holds data of that format; false for an unknown
    /// format and while the clipboard cannot be reached.
    bool hasFormat(int format) const;
    /// Replaces the clipboard content by `text` (up to its first zero byte) in
    /// that format. Throws `unavailableText` when the clipboard cannot be
    /// reached and "Clipboard operation failed." when it does not take the data.
    void putText(int format, const std::string& text);
    /// The clipboard text of that format up to its first zero byte; "" when it
    /// holds none or the format is unknown. Throws `unavailableText` when the
    /// clipboard cannot be reached.
    std::string getText(int format) const;

    static constexpr const char* schematicFormatName = "Quenta Schematic";
    static constexpr const char* graphicFormatName = "Quenta Graphic";
    static constexpr const char* unavailableText =
        "Clipboard operation failed: the system clipboard is not available.";

private:
    std::unique_ptr<ClipboardStore> m_store;
    uint32_t m_schematicFormat = 0;
    uint32_t m_graphicFormat = 0;
};
