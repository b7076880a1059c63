/*
 * Lets the caller's function paint on a white image in memory, then saves that image as a bitmap.
 */
#include "platform/qt/QtPictureWriter.h"

#include "platform/qt/QtCanvas.h"

#include <QImage>
#include <algorithm>

void QtPictureWriter::writePicture(const std::string& path, int width, int height,
                                   const std::function<void(Canvas&)>& draw) {
    // A QImage with a side of 0 is null, so each side is at least one pixel.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QtCanvas canvas(&image);
        draw(canvas);
        canvas.end();
    }
    saveImage(image, path, ImageFormat::Bmp);
}
