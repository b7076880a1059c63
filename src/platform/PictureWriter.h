#pragma once
/// Renders one picture into an image file: the caller says what to draw on a
/// canvas, the implementation owns the image and its file format (the Qt
/// side writes Windows bitmaps). The block library writes its documentation
/// pictures through it without depending on a toolkit.

#include <functional>
#include <string>

class Canvas;

class PictureWriter {
public:
    virtual ~PictureWriter() = default;
    /// The ending of the picture file names, such as ".bmp".
    virtual std::string extension() const = 0;
    /// Makes a white picture of width × height pixels, lets `draw` paint it and
    /// writes it to `path`. Throws ApplicationException when it cannot.
    virtual void writePicture(const std::string& path, int width, int height,
                              const std::function<void(Canvas&)>& draw) = 0;
};
