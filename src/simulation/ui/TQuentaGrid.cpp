// A string grid whose leading columns are read-only.

#include "simulation/ui/TQuentaGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Paints the cells by itself, without the base class's paint, so the style adds no selection
// highlight or focus frame. The header test comes before the column test: with fixedRows 1 and
// firstEditable 2, cell (0, 0) is a raised header, (1, 3) is grey and (2, 3) has the normal
// background.
class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(TQuentaGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int column = index.column();
        const int row = index.row();
        const QRect rect = option.rect;
        const QPalette& palette = m_grid->palette();
        const bool fixed = row < m_grid->fixedRows();
        QColor fill = palette.color(QPalette::Base);
        QColor text = palette.color(QPalette::Text);
        if (fixed) {
            fill = palette.color(QPalette::Button);
            text = Qt::black;
        } else if (column < m_grid->firstEditable()) {
            fill = TQuentaGrid::readOnlyColour();
            text = Qt::black;
        }
        // The owner's drawCell may change pen, brush, font or clip; save and restore keep such
        // changes from reaching the next cell.
        painter->save();
        painter->fillRect(rect, fill);
        if (fixed) {
            // A raised frame: light top and left, shadow bottom and right.
            painter->setPen(palette.color(QPalette::Light));
            painter->drawLine(rect.topLeft(), rect.topRight());
            painter->drawLine(rect.topLeft(), rect.bottomLeft());
            painter->setPen(palette.color(QPalette::Dark));
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            painter->drawLine(rect.topRight(), rect.bottomRight());
        }
        painter->setPen(text);
        if (m_grid->drawCell()) {
            m_grid->drawCell()(*painter, column, row, rect);
        } else {
            // drawText takes the baseline of the text, so the ascent is added to bring the top of
            // the letters 2 pixels below the cell's edge.
            const QFontMetrics metrics(m_grid->font());
            painter->drawText(rect.left() + 2, rect.top() + 2 + metrics.ascent(), index.data().toString());
        }
        painter->restore();
    }

private:
    TQuentaGrid* m_grid;
};

} // namespace

TQuentaGrid::TQuentaGrid(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setItemDelegate(new GridCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TQuentaGrid::setFirstEditable(int column) {
    m_firstEditable = column;
    viewport()->update();
}

void TQuentaGrid::setFixedRows(int rows) {
    m_fixedRows = rows;
    viewport()->update();
}

QString TQuentaGrid::cell(int column, int row) const {
    // The grid's own methods take the column first, QTableWidget takes the row first, hence the
    // swap. A cell that was not set yet has no item and reads as an empty string.
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void TQuentaGrid::setCell(int column, int row, const QString& text) {
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        // The table takes ownership of the new item; later calls change its text in place.
        setItem(row, column, new QTableWidgetItem(text));
    } else {
        it->setText(text);
    }
}

bool TQuentaGrid::isSelectable(int column, int row) const {
    return column >= m_firstEditable && row >= m_fixedRows;
}

void TQuentaGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !isSelectable(index.column(), index.row())) {
        // Refused: no selection, and an open editor closes (it loses the focus).
        setFocus();
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

QModelIndex TQuentaGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // The base class works out the target and a refused one leaves the cursor where it is: with
    // firstEditable 2, Left from column 2 leads to column 1 and so stays on 2.
    const QModelIndex next = QTableWidget::moveCursor(action, modifiers);
    if (next.isValid() && !isSelectable(next.column(), next.row())) {
        return currentIndex();
    }
    return next;
}

bool TQuentaGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Program code can make a read-only cell current without passing through the mouse and cursor
    // checks above, so editing is refused here as well; false tells the view that no editor
    // opened.
    if (index.isValid() && !isSelectable(index.column(), index.row())) {
        return false;
    }
    return QTableWidget::edit(index, trigger, event);
}
