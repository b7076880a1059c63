#pragma once
/// The state and rules of the options dialog, without widgets: the texts of
/// its boxes, the units of the two size boxes, and how OK writes them into
/// the user's `Options` record. The Qt dialog shows these fields and feeds
/// the user's edits back; the controller owns the record.
///
/// Sizes: the default schematic width and height are stored in pixels and
/// shown in the unit chosen beside them, converted at the screen's pixels per
/// inch (ppi), to the nearest hundredth of an inch or centimetre:
///
///     903 pixels at 96 ppi -> "9.41" inches -> 903 pixels again
///     "9,41" inches        -> 903 pixels (a comma is the decimal point)
///
/// Buffer limits are shown in MB and KB and kept in range so that no limit is
/// 0 and none overflows the 32-bit byte count. A box whose whole text is no
/// number (a whole number for the whole-number boxes), or a number outside
/// its range, is refused with a message that names the box and its range;
/// OK then writes nothing. OK writes only the boxes the user changed since
/// `setup`: a number the boxes cannot show exactly (1000000 bytes of undo
/// shown as 976 KB) stays as it was when its box was left alone.

#include "foundation/Options.h"

#include <optional>
#include <string>

enum class SizeUnit { Pixels = 0, Inches = 1, Centimetres = 2 };

/// The size box's text after a change of unit (`parseReal` reads the text).
std::string convertSizeText(const std::string& text, SizeUnit from, SizeUnit to, int ppi);
/// The size box's text in pixels, truncated.
int sizeTextToPixels(const std::string& text, SizeUnit unit, int ppi);

class OptionsDialogModel {
public:
    /// The ranges of the whole-number boxes (those of the options themselves).
    static constexpr int minBufferMegabytes = Options::minBufferMegabytes;
    static constexpr int maxBufferMegabytes = Options::maxBufferMegabytes;
    static constexpr int minUndoKilobytes = Options::minUndoKilobytes;
    static constexpr int maxUndoKilobytes = Options::maxUndoKilobytes;
    static constexpr int minSaveFiles = Options::minSaveFiles;
    static constexpr int maxSaveFiles = Options::maxSaveFiles;
    static constexpr int minGridSize = Options::minGridSize;
    static constexpr int maxGridSize = Options::maxGridSize;

    /// The boxes, for the dialog to put the focus on a refused one.
    enum class Field { SimulatorSize, UndoSize, SaveFiles, Width, Height, GridSize };
    struct Refusal {
        Field field;
        /// "Width must be a number from 32 to 8191 pixels."
        std::string message;
    };

    /// Keeps the record (not owned) and fills every field from it, the sizes
    /// in the units chosen now.
    void setup(Options& options);
    /// Converts the width (height) text to `unit` and keeps the unit; the
    /// same unit changes nothing. The unit stays for the next use.
    void setWidthUnit(SizeUnit unit);
    void setHeightUnit(SizeUnit unit);
    /// The first box, in the dialog's order, whose text OK refuses.
    std::optional<Refusal> check() const;
    /// Writes every field into the record. Throws the internal error when
    /// `setup` was never called, and the refusal's message (writing nothing)
    /// when a box is refused.
    void ok();

    SizeUnit widthUnit() const { return m_widthUnit; }
    SizeUnit heightUnit() const { return m_heightUnit; }

    // The boxes' contents, as the user edits them.
    std::string simulatorSize;
    std::string undoSize;
    std::string saveFiles;
    bool openLastProject = false;
    std::string width;
    std::string height;
    std::string gridSize;
    bool alignPorts = false;
    bool autoValue = false;

private:
    struct Boxes {
        std::string simulatorSize, undoSize, saveFiles, width, height, gridSize;
        SizeUnit widthUnit = SizeUnit::Pixels;
        SizeUnit heightUnit = SizeUnit::Pixels;
    };
    Boxes boxes() const;

    Options* m_options = nullptr;
    /// The boxes as `setup` filled them.
    Boxes m_shown;
    SizeUnit m_widthUnit = SizeUnit::Pixels;
    SizeUnit m_heightUnit = SizeUnit::Pixels;
};
