#pragma once
/// Scratch canvases for measuring text outside a paint (the bounds of a text
/// graphic). The Qt layer installs a factory that gives a canvas over a small
/// image (`installQtScratchCanvas`); without one, a RecordingCanvas with its
/// fixed metrics is handed out, which keeps model tests independent of fonts.

#include "platform/Canvas.h"

#include <functional>
#include <memory>

using ScratchCanvasFactory = std::function<std::unique_ptr<Canvas>()>;

/// A new canvas owned by the caller.
std::unique_ptr<Canvas> createScratchCanvas();
/// An empty factory restores the recording default.
void setScratchCanvasFactory(ScratchCanvasFactory factory);
