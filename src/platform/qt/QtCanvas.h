#pragma once
/// The Canvas over a QPainter, keeping the Windows drawing rules of Canvas.h
/// on Qt's raster engine: no antialiasing (shapes and text), lines without
/// their end pixel, boxes without their right column and bottom row, arcs
/// counter-clockwise between rays, text by its top-left corner.
///
/// Font names of the model are mapped here only: "Microsoft Sans Serif" and
/// "Tahoma" to the system's sans-serif font, "Courier New" to its monospace
/// font; other names are handed to Qt as they are.

#include "platform/Canvas.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

class QPaintDevice;

class QtCanvas : public Canvas {
public:
    /// Paints with a painter the caller owns and keeps active.
    explicit QtCanvas(QPainter& painter);
    /// Opens and owns a painter on the device until end() or destruction.
    explicit QtCanvas(QPaintDevice* device);
    ~QtCanvas() override;

    void lineTo(int32_t x, int32_t y) override;
    void setPixel(int32_t x, int32_t y, Color color) override;
    void polygon(std::span<const Point> points) override;
    void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t startX, int32_t startY,
             int32_t endX, int32_t endY) override;
    Size textExtent(const std::string& text) override;
    void textOut(int32_t x, int32_t y, const std::string& text) override;
    void setClipRect(const Rect& rect) override;
    void clearClip() override;

    /// Ends an owned painter; nothing may be drawn afterwards.
    void end();

    static QColor toQColor(Color color);
    /// The family Qt is asked for when the model names `name`.
    static QString familyFor(const std::string& name);

private:
    void setUp();
    void applyPen();
    void applyBrush();
    void thinLine(Point from, Point to);
    const QFont& currentFont();

    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_painter;
    QFont m_font;
    std::string m_fontName;
    int32_t m_fontHeight = 0;
    bool m_fontValid = false;
};

/// An image of fixed size to paint on (initially filled with a colour), for
/// offscreen drawing, documentation pictures and tests.
class QtImageCanvas {
public:
    QtImageCanvas(int width, int height, Color background = 0xFFFFFF);

    Canvas& canvas() { return *m_canvas; }
    /// The image as painted so far.
    const QImage& image() const { return m_image; }
    /// Color of a pixel as 0x00BBGGRR.
    Color pixel(int x, int y) const;

private:
    QImage m_image;
    std::unique_ptr<QtCanvas> m_canvas;
};

enum class ImageFormat { Png, Bmp };

/// Writes the image safely (the old file stays until the new one is complete).
/// Throws ApplicationException "Could not write PATH." when it cannot be encoded
/// and the file helpers' error when it cannot be written.
void saveImage(const QImage& image, const std::string& path, ImageFormat format);

/// Makes model code that measures text outside a paint use a Qt canvas over a small image.
void installQtScratchCanvas();
/// Makes ScreenDpi answer the primary screen's logical pixels per inch.
void installQtScreenDpi();
