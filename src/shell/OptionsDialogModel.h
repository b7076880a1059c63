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
/// 0 and none overflows the 32-bit byte count.

#include <string>

class Options;

enum class SizeUnit { Pixels = 0, Inches = 1, Centimetres = 2 };

/// The size box's text after a change of unit (`parseReal` reads the text).
std::string convertSizeText(const std::string& text, SizeUnit from, SizeUnit to, int ppi);
/// The size box's text in pixels, truncated.
int sizeTextToPixels(const std::string& text, SizeUnit unit, int ppi);

class OptionsDialogModel {
public:
    /// The ranges of the whole-number boxes.
    static constexpr int minBufferMegabytes = 1;
    static constexpr int maxBufferMegabytes = 2047;
    static constexpr int minUndoKilobytes = 1;
    static constexpr int maxUndoKilobytes = 2097151;
    static constexpr int minSaveFiles = 0;
    static constexpr int maxSaveFiles = 999;
    static constexpr int minGridSize = 2;
    static constexpr int maxGridSize = 1024;

    /// Keeps the record (not owned) and fills every field from it, the sizes
    /// in the units chosen now.
    void setup(Options& options);
    /// Converts the width (height) text to `unit` and keeps the unit; the
    /// same unit changes nothing. The unit stays for the next use.
    void setWidthUnit(SizeUnit unit);
    void setHeightUnit(SizeUnit unit);
    /// Writes every field into the record. Throws the internal error when
    /// `setup` was never called.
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
    Options* m_options = nullptr;
    SizeUnit m_widthUnit = SizeUnit::Pixels;
    SizeUnit m_heightUnit = SizeUnit::Pixels;
};
