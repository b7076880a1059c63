/*
 * Hands out canvases from one replaceable, program-wide factory, and falls back to a
 * RecordingCanvas when the factory is empty or returns null.
 */
#include "platform/ScratchCanvas.h"

#include "platform/RecordingCanvas.h"

namespace {

ScratchCanvasFactory& factory() {
    static ScratchCanvasFactory theFactory;
    return theFactory;
}

} // namespace

std::unique_ptr<Canvas> createScratchCanvas() {
    if (factory()) {
        if (std::unique_ptr<Canvas> canvas = factory()()) {
            return canvas;
        }
    }
    return std::make_unique<RecordingCanvas>();
}

void setScratchCanvasFactory(ScratchCanvasFactory newFactory) {
    factory() = std::move(newFactory);
}
