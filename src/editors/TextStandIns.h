#pragma once
/// The characters that the text tab's edit control cannot hold as
/// themselves, and the characters that stand in for them while a text is in
/// the control, so that a save gives back every character the user did not
/// touch.
///
/// The control takes U+2029 (paragraph separator) and U+FDD0 and U+FDD1
/// (which it uses to mark frames) for line breaks. Each of them that comes
/// into the control is replaced by its stand-in: a character that has not
/// been in the control since the whole text was shown (private-use
/// characters first, then code points no one types). Reading the text back
/// turns every stand-in into its original:
///
///     file    "-- a<U+2029>b\n"
///     control "-- a<U+E000>b\n"    (U+E000 is not in the file)
///     saved   "-- a<U+2029>b\n"
///
/// A character that comes in later (typed, pasted, dropped) and is a
/// stand-in already gets a stand-in of its own the same way, so that no
/// character in the control, nor one that Undo brings back, ever changes
/// what it stands for:
///
///     pasted  "<U+E000>"  ->  control "<U+E001>"  ->  saved "<U+E000>"
///
/// Stand-ins run out only for a text of more than a million different
/// characters (`canShow`). Texts are UTF-8; bytes that are no UTF-8 pass
/// unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TextStandIns {
public:
    /// The characters the control cannot hold.
    static constexpr std::array<uint32_t, 3> held = {0x2029, 0xFDD0, 0xFDD1};

    TextStandIns();

    /// Stand-ins for a whole new text about to be shown (the control's undo
    /// history goes with the text it held before).
    static TextStandIns chooseFor(std::string_view text);
    /// False only for a text that holds a character the control cannot hold
    /// and also every character that could stand in for it.
    static bool canShow(std::string_view text);

    /// The text as the control is given it: every held character, and every
    /// character that stands in for another, replaced by its stand-in (chosen
    /// now where it has none). Throws ApplicationException when no character
    /// is left to stand in, which `canShow` tells beforehand for a whole text.
    std::string toControl(std::string_view text);
    /// The text read from the control as it is saved: every stand-in replaced by its original.
    std::string fromControl(std::string_view text) const;

    /// The character that stands in for `original` in the control, 0 while none does.
    uint32_t standInFor(uint32_t original) const;

private:
    /// Notes every character of `text` as one the control has held, and
    /// gives each character of it that needs one a stand-in. False when
    /// none is left.
    bool admit(std::string_view text);
    /// The first character, in the order of preference, that the control
    /// has never held and that is free to stand in; 0 when none is left.
    uint32_t nextFree();

    /// Every code point the control has held since the whole text was shown.
    std::vector<bool> m_seen;
    /// (original, stand-in) pairs, in the order they were made.
    std::vector<std::pair<uint32_t, uint32_t>> m_pairs;
    /// Where the search for a free character goes on: every one before it is taken.
    std::size_t m_range = 0;
    uint32_t m_next = 0;
};
