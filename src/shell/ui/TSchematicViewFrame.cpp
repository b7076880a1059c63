/*
 * Shows a schematic in a scrolling tab, painted by a private sheet widget. The sheet keeps a
 * reference and draws from the schematic at each paint, so the schematic must outlive the tab.
 * `refresh` only schedules such a repaint. Focus belongs to the scroll area, not to the frame
 * itself.
 */
#include "shell/ui/TSchematicViewFrame.h"

#include "platform/qt/QtCanvas.h"
#include "schematic/Schematic.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

class SheetWidget : public QWidget {
public:
    SheetWidget(Schematic& schematic, QWidget* parent) : QWidget(parent), m_schematic(schematic) {
        // The extra pixel leaves room for lines on the far edges: a width of 800 gives columns 0
        // to 800.
        setFixedSize(schematic.getWidth() + 1, schematic.getHeight() + 1);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QtCanvas canvas(painter);
        SchematicDrawParams params;
        params.width = m_schematic.getWidth();
        params.height = m_schematic.getHeight();
        m_schematic.draw(canvas, params);
    }

private:
    Schematic& m_schematic;
};

} // namespace

// The sheet is created with the scroll area as its parent, so `m_scrollArea` must stay declared
// before `m_sheet`.
TSchematicViewFrame::TSchematicViewFrame(Schematic& schematic, QWidget* parent)
    : TTabFrame(parent), m_scrollArea(new QScrollArea(this)),
      m_sheet(new SheetWidget(schematic, m_scrollArea)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea->setWidget(m_sheet);
    m_scrollArea->setBackgroundRole(QPalette::Dark);
    m_scrollArea->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_scrollArea);
}

bool TSchematicViewFrame::isFocused() {
    return m_scrollArea->hasFocus();
}

void TSchematicViewFrame::setFocus() {
    m_scrollArea->setFocus(Qt::OtherFocusReason);
}

void TSchematicViewFrame::refresh() {
    m_sheet->update();
}
