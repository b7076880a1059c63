// The Canvas over a QPainter, with the drawing rules of Canvas.h.

#include "platform/qt/QtCanvas.h"

#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "platform/ScratchCanvas.h"
#include "platform/ScreenDpi.h"
#include "platform/qt/QtText.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPolygon>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int defaultPixelSize = 11;

/// Windows' cosmetic dash and dot patterns, in pen widths.
const QList<qreal> dashPattern{18, 6};
const QList<qreal> dotPattern{3, 3};

/// Coordinates handed to Qt's integer rectangles and points stay within this,
/// so that Qt's own width and position arithmetic cannot overflow; that far
/// out everything lies off any device.
constexpr int64_t coordinateLimit = int64_t{1} << 29;

int limited(int64_t value) {
    return static_cast<int>(std::clamp(value, -coordinateLimit, coordinateLimit));
}

/// The box with left below right and top below bottom, each within the limit.
QRect orderedBox(int32_t left, int32_t top, int32_t right, int32_t bottom, int shrink) {
    const int l = limited(std::min(left, right));
    const int r = limited(std::max(left, right));
    const int t = limited(std::min(top, bottom));
    const int b = limited(std::max(top, bottom));
    return QRect(l, t, std::max(0, r - l - shrink), std::max(0, b - t - shrink));
}

/// The rectangle Qt strokes so that a box excludes its right column and bottom row.
QRect innerRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return orderedBox(left, top, right, bottom, 1);
}

/// Qt's arc angle (degrees, counter-clockwise from 3 o'clock, parametric on the
/// ellipse) of the point where the ray from the centre through (x, y) meets it.
double arcAngle(const QRectF& box, double x, double y) {
    const QPointF c = box.center();
    const double rx = box.width() / 2;
    const double ry = box.height() / 2;
    const double dx = rx > 0 ? (x - c.x()) / rx : x - c.x();
    const double dy = ry > 0 ? (c.y() - y) / ry : c.y() - y;
    if (dx == 0 && dy == 0) {
        return 0;
    }
    return std::atan2(dy, dx) * 180 / std::numbers::pi;
}

} // namespace

QtCanvas::QtCanvas(QPainter& painter) : m_painter(&painter) {
    setUp();
}

QtCanvas::QtCanvas(QPaintDevice* device)
    : m_ownPainter(std::make_unique<QPainter>(device)), m_painter(m_ownPainter.get()) {
    setUp();
}

QtCanvas::~QtCanvas() {
    end();
}

void QtCanvas::setUp() {
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, false);
    m_painter->setBackgroundMode(Qt::TransparentMode);
}

void QtCanvas::end() {
    if (m_ownPainter && m_ownPainter->isActive()) {
        m_ownPainter->end();
    }
}

QColor QtCanvas::toQColor(Color color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QString QtCanvas::familyFor(const std::string& name) {
    if (name == "Microsoft Sans Serif" || name == "Tahoma") {
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    if (name == "Courier New") {
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }
    return toQString(name);
}

void QtCanvas::applyPen() {
    if (getPenStyle() == PenStyle::Clear) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    const int32_t width = getPenWidth();
    QPen pen(toQColor(getPenColor()));
    // Width 0 is Qt's cosmetic one-pixel pen, the same line as Windows draws for 0 and 1.
    pen.setWidth(width > 1 ? width : 0);
    if (width > 1) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        // A flat cap leaves out the end pixel of an aliased one-pixel line.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    }
    if (getPenStyle() == PenStyle::Dash) {
        pen.setDashPattern(dashPattern);
    } else if (getPenStyle() == PenStyle::Dot) {
        pen.setDashPattern(dotPattern);
    }
    m_painter->setPen(pen);
}

void QtCanvas::applyBrush() {
    if (getBrushStyle() == BrushStyle::Clear) {
        m_painter->setBrush(Qt::NoBrush);
    } else {
        m_painter->setBrush(toQColor(getBrushColor()));
    }
}

const QFont& QtCanvas::currentFont() {
    if (m_fontValid && m_fontName == getFontName() && m_fontHeight == getFontHeight()) {
        return m_font;
    }
    m_fontName = getFontName();
    m_fontHeight = getFontHeight();
    QFont font(familyFor(m_fontName));
    if (m_fontName == "Courier New") {
        font.setStyleHint(QFont::Monospace);
    } else if (m_fontName == "Microsoft Sans Serif" || m_fontName == "Tahoma") {
        font.setStyleHint(QFont::SansSerif);
    }
    font.setStyleStrategy(QFont::NoAntialias); // after the hint, which resets the strategy
    const int32_t height = m_fontHeight;
    if (height < 0) {
        // The character height: Qt's pixel size is the em height, which excludes the internal leading.
        font.setPixelSize(std::max(1, -std::max(height, -100000)));
    } else if (height > 0) {
        // The cell height (ascent + descent): scale the em so that the cell fits.
        const int cell = std::min(height, 100000);
        font.setPixelSize(cell);
        const QFontMetrics metrics(font);
        const int measured = metrics.ascent() + metrics.descent();
        if (measured > 0) {
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(double(cell) * cell / measured))));
        }
    } else {
        font.setPixelSize(defaultPixelSize);
    }
    m_font = font;
    m_fontValid = true;
    return m_font;
}

void QtCanvas::lineTo(int32_t x, int32_t y) {
    const Point from = getPosition();
    setPosition({x, y});
    if (getPenStyle() == PenStyle::Clear || (from.x == x && from.y == y)) {
        return;
    }
    applyPen();
    if (getPenWidth() > 1) {
        m_painter->drawLine(QPoint(from.x, from.y), QPoint(x, y));
        return;
    }
    // Qt leaves out the far end of a line in its own order of the two ends,
    // not the end the line was drawn to; the thin line is therefore laid
    // pixel by pixel, from the start on, without the end.
    thinLine(from, {x, y});
}

void QtCanvas::thinLine(Point from, Point to) {
    const int64_t dx = int64_t{to.x} - from.x;
    const int64_t dy = int64_t{to.y} - from.y;
    const int64_t steps = std::max(std::abs(dx), std::abs(dy));
    // Only the steps that can land on the device (and inside the clip) are visited,
    // so that a line with far-away ends costs no more than its visible part.
    QRect visible = m_painter->device()
                        ? QRect(0, 0, m_painter->device()->width(), m_painter->device()->height())
                        : QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);
    if (m_painter->hasClipping()) {
        visible &= m_painter->clipBoundingRect().toAlignedRect();
    }
    if (visible.isEmpty()) {
        return;
    }
    // Position on the minor axis at step i, rounded to the nearest pixel (halves away from the start).
    const auto along = [steps](int64_t start, int64_t delta, int64_t i) {
        // Up to 2^33 × 2^33: wider than 64 bits.
        const __int128 magnitude = delta < 0 ? -static_cast<__int128>(delta) : delta;
        const auto offset =
            static_cast<int64_t>((2 * i * magnitude + steps) / (2 * static_cast<__int128>(steps)));
        return start + (delta < 0 ? -offset : offset);
    };
    // The range of steps whose major coordinate is visible.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int64_t start = xMajor ? from.x : from.y;
    const int64_t direction = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t low = xMajor ? visible.left() : visible.top();
    const int64_t high = xMajor ? visible.right() : visible.bottom();
    int64_t first = direction > 0 ? low - start : start - high;
    int64_t last = direction > 0 ? high - start : start - low;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, steps - 1);
    const PenStyle style = getPenStyle();
    const int64_t period = style == PenStyle::Dash ? 24 : 6;
    const int64_t on = style == PenStyle::Dash ? 18 : 3;
    QPolygon pixels;
    for (int64_t i = first; i <= last; ++i) {
        if (style != PenStyle::Solid && i % period >= on) {
            continue;
        }
        const int64_t px = xMajor ? from.x + direction * i : along(from.x, dx, i);
        const int64_t py = xMajor ? along(from.y, dy, i) : from.y + direction * i;
        if (visible.contains(static_cast<int>(px), static_cast<int>(py))) {
            pixels << QPoint(static_cast<int>(px), static_cast<int>(py));
        }
    }
    if (!pixels.isEmpty()) {
        QPen dotPen(toQColor(getPenColor()), 0);
        dotPen.setCapStyle(Qt::SquareCap);
        m_painter->setPen(dotPen);
        m_painter->drawPoints(pixels);
    }
}

void QtCanvas::setPixel(int32_t x, int32_t y, Color color) {
    m_painter->fillRect(QRect(limited(x), limited(y), 1, 1), toQColor(color));
}

void QtCanvas::polygon(std::span<const Point> points) {
    if (points.empty()) {
        return;
    }
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points) {
        polygon << QPoint(p.x, p.y);
    }
    applyPen();
    applyBrush();
    m_painter->drawPolygon(polygon, Qt::OddEvenFill);
}

void QtCanvas::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    applyPen();
    applyBrush();
    m_painter->drawEllipse(innerRect(left, top, right, bottom));
}

void QtCanvas::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    applyPen();
    applyBrush();
    m_painter->drawRect(innerRect(left, top, right, bottom));
}

void QtCanvas::arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t startX, int32_t startY,
                   int32_t endX, int32_t endY) {
    if (getPenStyle() == PenStyle::Clear) {
        return;
    }
    const QRectF box(innerRect(left, top, right, bottom));
    const double start = arcAngle(box, startX, startY);
    double span = arcAngle(box, endX, endY) - start;
    while (span <= 0) {
        span += 360; // counter-clockwise; equal rays give the whole ellipse
    }
    applyPen();
    m_painter->drawArc(box, static_cast<int>(std::lround(start * 16)),
                       static_cast<int>(std::lround(span * 16)));
}

Size QtCanvas::textExtent(const std::string& text) {
    const QFontMetrics metrics(currentFont());
    return {metrics.horizontalAdvance(toQString(text)), metrics.ascent() + metrics.descent()};
}

void QtCanvas::textOut(int32_t x, int32_t y, const std::string& text) {
    const QFont& font = currentFont();
    m_painter->setFont(font);
    m_painter->setPen(toQColor(getFontColor()));
    m_painter->setBackgroundMode(Qt::TransparentMode);
    m_painter->drawText(QPoint(limited(x), limited(int64_t{y} + QFontMetrics(font).ascent())),
                        toQString(text));
}

void QtCanvas::setClipRect(const Rect& rect) {
    Canvas::setClipRect(rect);
    m_painter->setClipRect(orderedBox(rect.left, rect.top, rect.right, rect.bottom, 0));
}

void QtCanvas::clearClip() {
    Canvas::clearClip();
    m_painter->setClipping(false);
}

QtImageCanvas::QtImageCanvas(int width, int height, Color background)
    : m_image(std::max(1, width), std::max(1, height), QImage::Format_RGB32) {
    m_image.fill(QtCanvas::toQColor(background));
    m_canvas = std::make_unique<QtCanvas>(&m_image);
}

Color QtImageCanvas::pixel(int x, int y) const {
    const QRgb rgb = m_image.pixel(x, y);
    return static_cast<Color>(qRed(rgb)) | (static_cast<Color>(qGreen(rgb)) << 8) |
           (static_cast<Color>(qBlue(rgb)) << 16);
}

void saveImage(const QImage& image, const std::string& path, ImageFormat format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format == ImageFormat::Png ? "PNG" : "BMP")) {
        throw ApplicationException("Could not write " + path + ".");
    }
    writeFileSafely(path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void installQtScratchCanvas() {
    setScratchCanvasFactory([]() -> std::unique_ptr<Canvas> {
        struct ScratchCanvas : QtCanvas {
            explicit ScratchCanvas(std::unique_ptr<QImage> image)
                : QtCanvas(image.get()), m_image(std::move(image)) {}
            ~ScratchCanvas() override { end(); }
            std::unique_ptr<QImage> m_image;
        };
        return std::make_unique<ScratchCanvas>(std::make_unique<QImage>(1, 1, QImage::Format_RGB32));
    });
}

void installQtScreenDpi() {
    ScreenDpi::setSource([]() -> int {
        if (!QGuiApplication::instance()) {
            return ScreenDpi::defaultDpi;
        }
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : ScreenDpi::defaultDpi;
    });
}
