#pragma once
/// A string grid of the program's own whose leading columns are read-only:
/// cells of a column left of `firstEditable` can neither be selected nor
/// edited and are drawn on grey. The first `fixedRows` rows are header cells
/// drawn as raised buttons, part of the grid as in a spreadsheet (no separate
/// header views), so cell (column, row) counts them.
///
/// Every cell is drawn by the grid: fill and text colours by its kind, then
/// the owner's `drawCell` when set, else the text 2 pixels in from the
/// top-left corner.

#include <QTableWidget>

#include <functional>

class TQuentaGrid : public QTableWidget {
    Q_OBJECT

public:
    /// The owner's drawing of a cell's content: painter, column, row, rectangle.
    using DrawCell = std::function<void(QPainter&, int, int, const QRect&)>;

    explicit TQuentaGrid(QWidget* parent = nullptr);

    /// The read-only fill: red 227, green 224, blue 221.
    static QColor readOnlyColour() { return QColor(227, 224, 221); }

    int firstEditable() const { return m_firstEditable; }
    void setFirstEditable(int column);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int rows);
    void setDrawCell(DrawCell draw) { m_drawCell = std::move(draw); }
    const DrawCell& drawCell() const { return m_drawCell; }

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    /// Whether a cell may be selected: neither fixed nor left of `firstEditable`.
    bool isSelectable(int column, int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    int m_firstEditable = 0;
    int m_fixedRows = 1;
    DrawCell m_drawCell;
};
