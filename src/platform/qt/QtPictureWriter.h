#pragma once
/// Writes pictures as Windows bitmap files (".bmp"), the form the block
/// documentation page refers to, painted through a QtCanvas on a white image.

#include "platform/PictureWriter.h"

class QtPictureWriter : public PictureWriter {
public:
    std::string extension() const override { return ".bmp"; }
    void writePicture(const std::string& path, int width, int height,
                      const std::function<void(Canvas&)>& draw) override;
};
