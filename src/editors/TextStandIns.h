#pragma once
/// The characters that the text tab's edit control cannot hold as
/// themselves, and the characters that stand in for them while a text is in
/// the control, so that a save gives back every character the user did not
/// touch.
///
/// The control takes U+2029 (paragraph separator) and U+FDD0 and U+FDD1
/// (which it uses to mark frames) for line breaks. While a text is shown,
/// each of them is replaced by a private-use character that the text does
/// not hold; reading the text back turns the stand-ins into the originals:
///
///     file    "-- a<U+2029>b\n"
///     control "-- a<U+E000>b\n"    (U+E000 is not in the file)
///     saved   "-- a<U+2029>b\n"
///
/// Texts are UTF-8. A private-use character the user types later that
/// happens to be a stand-in is read back as the original; the stand-ins are
/// chosen anew for every whole text shown.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TextStandIns {
public:
    /// The characters the control cannot hold.
    static constexpr std::array<uint32_t, 3> held = {0x2029, 0xFDD0, 0xFDD1};

    /// Stand-ins that `text` does not hold, for the text about to be shown.
    static TextStandIns chooseFor(std::string_view text);

    /// The text as the control is given it: every held character replaced by its stand-in.
    std::string toControl(std::string_view text) const;
    /// The text read from the control as it is saved: every stand-in replaced by its original.
    std::string fromControl(std::string_view text) const;

    uint32_t standInFor(std::size_t index) const { return m_standIns[index]; }

private:
    std::string replaced(std::string_view text, const std::array<uint32_t, 3>& from,
                         const std::array<uint32_t, 3>& to) const;

    std::array<uint32_t, 3> m_standIns = {0xE000, 0xE001, 0xE002};
};
