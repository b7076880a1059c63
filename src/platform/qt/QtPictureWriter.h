#pragma once
/// Writes pictures as PNG files, painted through a QtCanvas on a white
/// image (the block library's documentation pictures).

#include "platform/PictureWriter.h"

class QtPictureWriter : public PictureWriter {
public:
    std::string extension() const override { return ".png"; }
    void writePicture(const std::string& path, int width, int height,
                      const std::function<void(Canvas&)>& draw) override;
};
