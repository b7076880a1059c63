#pragma once
/// A picture in one of the Windows metafile formats, kept as the exact bytes
/// of its file: enhanced metafiles (EMF) and Windows metafiles (WMF), plain or
/// with the placeable header. What it loads it saves back byte for byte.
///
/// Loading checks the header and nothing else; bytes that are no such picture
/// raise ApplicationException "Illegal metafile data.". Drawing plays the
/// common records (lines, polylines, polygons, Béziers, rectangles, ellipses,
/// arcs, pens, brushes, fonts, simple text, the window and viewport mapping)
/// through a Canvas, mapping the picture's frame onto the box. A record the
/// player does not know is skipped; every size, count and offset read from
/// the bytes is checked against the record that holds it, so damaged data
/// draws less, never reads past the end and never allocates more than the
/// data could describe.

#include "platform/Geometry.h"

#include <iosfwd>
#include <memory>
#include <string>

class Canvas;

class MetafilePicture {
public:
    enum class Format { Enhanced, Windows, PlaceableWindows };

    /// Takes the bytes of a metafile file. Throws "Illegal metafile data." when
    /// they are none of the formats.
    static std::unique_ptr<MetafilePicture> fromBytes(std::string bytes);
    /// Reads a metafile file; the file helpers' error when it cannot be read,
    /// "Illegal metafile data." when it is no metafile.
    static std::unique_ptr<MetafilePicture> loadFromFile(const std::string& path);

    /// The picture's file form, exactly as loaded.
    const std::string& getBytes() const { return m_bytes; }
    void saveToStream(std::ostream& stream) const;
    Format getFormat() const { return m_format; }

    /// The natural size in screen pixels (ScreenDpi); 0 when the picture does not say.
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }

    /// Plays the records into the box (right and bottom excluded). The canvas's
    /// pen, brush, font, current position and clipping are the same afterwards.
    void play(Canvas& canvas, const Rect& box) const;

private:
    MetafilePicture(std::string bytes, Format format);

    std::string m_bytes;
    Format m_format;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
