// Metafile pictures: the input read both as the hexadecimal payload of a
// document and as the bytes of a metafile file, then played onto a canvas.

#include "FuzzSupport.h"
#include "library/Metafile.h"
#include "platform/MetafilePicture.h"
#include "platform/RecordingCanvas.h"

#include <sstream>

namespace {

void play(const MetafilePicture& picture) {
    RecordingCanvas canvas;
    picture.play(canvas, Rect{0, 0, 64, 48});
    picture.play(canvas, Rect{-5, 7, 3, 2000});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    fuzzing::expectClearErrors([&] {
        std::unique_ptr<MetafilePicture> picture = readMetafileHex(input);
        std::ostringstream out;
        writeMetafileHex(*picture, out);
        if (readMetafileHex(out.str())->getBytes() != picture->getBytes()) {
            fuzzing::fail("the payload does not read back the same");
        }
        play(*picture);
    });
    fuzzing::expectClearErrors([&] { play(*MetafilePicture::fromBytes(input)); });
    return 0;
}
