/*
 * Defaults for document tabs: no undo or redo step to name, and recompiled blocks ignored unless a
 * subclass overrides.
 */
#include "foundation/ui/TTabFrame.h"

TTabFrame::TTabFrame(QWidget* parent) : QFrame(parent) {}

TTabFrame::~TTabFrame() = default;

const std::string& TTabFrame::undoText() {
    static const std::string none;
    return none;
}

const std::string& TTabFrame::redoText() {
    static const std::string none;
    return none;
}

void TTabFrame::blockChanged(Block*) {}
