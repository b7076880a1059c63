/*
 * Paints a block's symbol, enlarged, on a white tab. The frame shares ownership of the block, so
 * the symbol stays drawable while the tab is open, and each repaint reads the block afresh.
 */
#include "shell/ui/TSymbolViewFrame.h"

#include "library/Block.h"
#include "library/DrawParams.h"
#include "platform/qt/QtCanvas.h"

#include <QPainter>

namespace {

/// Symbols are drawn four times their size, a margin around them.
constexpr float symbolScale = 4.0f;
constexpr int margin = 32;

} // namespace

TSymbolViewFrame::TSymbolViewFrame(std::shared_ptr<Block> block, QWidget* parent)
    : TTabFrame(parent), m_block(std::move(block)) {
    // A plain frame takes no focus from clicks or the Tab key; this policy allows both.
    setFocusPolicy(Qt::StrongFocus);
}

void TSymbolViewFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QtCanvas canvas(painter);
    DrawParams params;
    params.scaleX = symbolScale;
    params.scaleY = symbolScale;
    params.unitScale = symbolScale;
    params.width = m_block->getWidth();
    params.height = m_block->getHeight();
    params.offsetX = margin;
    params.offsetY = margin;
    m_block->drawGraphics(canvas, params);
    // Drawn after the graphics, so ports lie on top.
    m_block->drawPorts(canvas, params);
}
