// The symbol editor tab's widgets: tool bars, canvas, preview box, text
// editor and colour grid.

#include "editors/ui/TSymbolFrame.h"

#include "foundation/ApplicationException.h"
#include "foundation/CommandAction.h"
#include "foundation/Source.h"
#include "foundation/ui/DrawnIcon.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"

#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

// Joins a symbol editor to its Qt widgets. Mouse events, tool buttons and menu actions go to the
// `SymbolEditor`, mostly through `guarded`, which turns an exception into an error box; the editor
// answers through the view methods, which repaint, scroll, resize or show the text field. Paint
// events run the other way: the editor draws into an off-screen image shared by the symbol tabs,
// and the result is copied to the widget. `setup` must give the editor its block before the tab is
// shown if that first showing is to zoom the symbol to fit.
static_assert(int(KeyLeft) == int(Qt::Key_Left) && int(KeyUp) == int(Qt::Key_Up) &&
              int(KeyRight) == int(Qt::Key_Right) && int(KeyDown) == int(Qt::Key_Down) &&
              int(KeyDelete) == int(Qt::Key_Delete) && int(KeyEscape) == int(Qt::Key_Escape) &&
              int(KeyReturn) == int(Qt::Key_Return) && int(KeyEnter) == int(Qt::Key_Enter));

// Red sits in the lowest byte and blue in the third, so 0x000080 is dark red and 0xFF0000 is blue.
// The order is also the layout of the colour grid: the first eight entries form its top row, the
// last eight its bottom row.
const Color TSymbolFrame::gridColours[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                             0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                             0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

namespace {

/// The off-screen image every symbol tab paints through, made with the
/// screen's size when the first tab is made.
QImage& sharedBitmap() {
    // The initialiser runs once, on the first call, and the size is then fixed; 1024 x 768 serves
    // when there is no primary screen. A later, larger exposed area is handled in
    // `paintThroughBitmap`, not by growing this image.
    static QImage bitmap = [] {
        QSize size(1024, 768);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            size = screen->size();
        }
        return QImage(size, QImage::Format_RGB32);
    }();
    return bitmap;
}

// Each held key sets its own bit, so Shift and Ctrl together give `ModShift | ModCtrl`; other Qt
// modifiers are dropped.
unsigned modifiersOf(Qt::KeyboardModifiers modifiers) {
    unsigned result = 0;
    if (modifiers & Qt::ShiftModifier) {
        result |= ModShift;
    }
    if (modifiers & Qt::AltModifier) {
        result |= ModAlt;
    }
    if (modifiers & Qt::ControlModifier) {
        result |= ModCtrl;
    }
    return result;
}

QColor toQColor(Color colour) {
    return QtCanvas::toQColor(colour);
}

// Packs red into the low byte, then green, then blue, and drops alpha: red 166, green 196, blue
// 225 become 0xE1C4A6.
Color fromQColor(const QColor& colour) {
    return Color(colour.red()) | (Color(colour.green()) << 8) | (Color(colour.blue()) << 16);
}

} // namespace

/// The drawing canvas: an opaque widget that forwards the mouse.
class SymbolPaintBox : public QWidget {
public:
    explicit SymbolPaintBox(TSymbolFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
        setObjectName("PaintBox");
        // Qt no longer clears the background before a paint, so `paintCanvas` has to cover the
        // whole exposed rectangle, or old pixels would stay.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt reports moves only while a button is held; the editor would then
        // miss plain hovering.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override { m_frame.paintCanvas(this, event->rect()); }
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        // The box itself moves inside the scroll area, so this position already counts from the
        // sheet's corner and needs no scroll offset added.
        m_frame.guarded([&] { m_frame.m_editor->mouseDown(p.x(), p.y(), modifiersOf(event->modifiers())); });
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        m_frame.guarded([&] { m_frame.m_editor->mouseMove(p.x(), p.y(), modifiersOf(event->modifiers())); });
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        m_frame.guarded([&] { m_frame.m_editor->mouseUp(p.x(), p.y(), modifiersOf(event->modifiers())); });
        // The editor has handled the release by now, so the menu shows the state that the click
        // left behind. `popup` returns at once; the chosen action arrives later as a signal.
        if (event->button() == Qt::RightButton) {
            m_frame.updateMenu();
            m_frame.m_menu->popup(mapToGlobal(p));
        }
    }
    void enterEvent(QEnterEvent*) override { m_frame.m_editor->mouseEnter(); }
    void leaveEvent(QEvent*) override { m_frame.m_editor->mouseLeave(); }

private:
    TSymbolFrame& m_frame;
};

// A display-only second view of the symbol. It stays hidden until the Preview switch is on;
// `setCanvasSize` places it beside the sheet and `setPreviewSize` sets its extent.
class SymbolPreviewBox : public QWidget {
public:
    explicit SymbolPreviewBox(TSymbolFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
        setObjectName("PreviewBox");
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override { m_frame.paintPreview(this, event->rect()); }

private:
    TSymbolFrame& m_frame;
};

/// 16 colours in 8 x 2 cells: the left button picks the foreground, any other the background.
class SymbolColourGrid : public QWidget {
public:
    static constexpr int cell = 14;
    explicit SymbolColourGrid(TSymbolFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
        setObjectName("ColorGrid");
        // `drawRect` outlines reach one pixel past the given width and height, so the last column
        // and row need one more: 8 * 14 + 1 = 113 by 29.
        setFixedSize(8 * cell + 1, 2 * cell + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int i = 0; i < 16; ++i) {
            // Index 10 gives column 2, row 1, and so the corner (28, 14). Neighbouring cells share
            // their border line.
            const QRect r((i % 8) * cell, (i / 8) * cell, cell, cell);
            painter.fillRect(r, toQColor(TSymbolFrame::gridColours[i]));
            painter.setPen(Qt::gray);
            painter.drawRect(r);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        // The reverse of the layout used for painting: (30, 20) gives column 2, row 1, index 10,
        // which is 0x00FF00. The extra border pixel at x = 112 gives column 8 and is refused, as
        // are releases further out, which Qt still delivers here after a press inside.
        const int column = p.x() / cell, row = p.y() / cell;
        if (column < 0 || column > 7 || row < 0 || row > 1) {
            return;
        }
        const Color colour = TSymbolFrame::gridColours[row * 8 + column];
        const bool left = event->button() == Qt::LeftButton;
        m_frame.guarded([&] { m_frame.m_editor->colorGridClicked(left, colour, colour); });
        // The indicator reads its colours from the editor when it paints, so it has to be told
        // that they may have changed.
        m_frame.m_indicator->update();
    }

private:
    TSymbolFrame& m_frame;
};

/// The background square behind the foreground square, whose thick border
/// shows the foreground colour; a click opens the colour dialog for either.
class SymbolColourIndicator : public QWidget {
public:
    explicit SymbolColourIndicator(TSymbolFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
        setObjectName("ColorIndicator");
        setFixedSize(32, 29);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(Qt::black);
        painter.setBrush(toQColor(m_frame.m_editor->getBackground()));
        painter.drawRect(backgroundBox());
        // A pen of width 4 lies half on each side of its path; moving the rectangle in by 2 keeps
        // the thick border inside the 18 x 16 box.
        painter.setPen(QPen(toQColor(m_frame.m_editor->getForeground()), 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(foregroundBox().adjusted(2, 2, -2, -2));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        // The two boxes overlap, and the foreground one is painted on top, so it is tested first:
        // (14, 12) lies in both and counts as foreground.
        if (foregroundBox().contains(p)) {
            m_frame.guarded([&] { m_frame.m_editor->foregroundClicked(); });
        } else if (backgroundBox().contains(p)) {
            m_frame.guarded([&] { m_frame.m_editor->backgroundClicked(); });
        }
        update();
    }

private:
    static QRect foregroundBox() { return {0, 0, 18, 16}; }
    static QRect backgroundBox() { return {12, 11, 18, 16}; }
    TSymbolFrame& m_frame;
};

// The order matters. The editor is made before the widgets whose handlers call it, and the
// vertical layout and the scroll box must exist before `buildToolBars`, which fetches the first
// and places the second between the bars.
TSymbolFrame::TSymbolFrame(QWidget* parent, SymbolEditorHost& host) : TTabFrame(parent), m_host(host) {
    setObjectName("SymbolFrame");
    sharedBitmap();
    m_editor = std::make_unique<SymbolEditor>(*this, host.symbolPropertiesWindow());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scrollBox = new QScrollArea(this);
    m_scrollBox->setObjectName("ScrollBox");
    // The scroll box holds the keyboard focus for the whole sheet: `isFocused`, `setFocus` and
    // `focusCanvas` all refer to it.
    m_scrollBox->setFocusPolicy(Qt::StrongFocus);
    // The content keeps the size that `fitContent` gives it instead of being stretched to the
    // viewport; the scroll ranges follow from that size.
    m_scrollBox->setWidgetResizable(false);
    m_scrollBox->installEventFilter(this);
    m_content = new QWidget;
    m_content->setObjectName("ScrollContent");
    m_paintBox = new SymbolPaintBox(*this, m_content);
    m_previewBox = new SymbolPreviewBox(*this, m_content);
    m_previewBox->hide();
    m_scrollBox->setWidget(m_content);
    // A child of the viewport, not of the scrolled content, so its geometry is in viewport
    // coordinates and it does not move when the sheet scrolls.
    m_textEdit = new QLineEdit(m_scrollBox->viewport());
    m_textEdit->setObjectName("TextEdit");
    m_textEdit->hide();
    m_textEdit->installEventFilter(this);

    buildToolBars();
    buildMenu();
}

TSymbolFrame::~TSymbolFrame() {
    // The widgets that call the editor go before it does.
    m_textEdit->removeEventFilter(this);
    // The filters come off first because deleting the scroll box also deletes the text field and
    // the paint boxes under it; a focus change on the way would otherwise run `eventFilter` on
    // widgets that are half gone.
    m_scrollBox->removeEventFilter(this);
    delete m_scrollBox;
}

// Builds the three bars and then the tab's layout: top bar, a middle row with the tools beside the
// scroll box, and the colour bar. The scroll box has the stretch, so it takes the spare room.
void TSymbolFrame::buildToolBars() {
    auto* top = new QToolBar(this);
    top->setObjectName("ToolBar1");
    top->setIconSize(QSize(16, 16));
    m_zoomOutButton = new QToolButton(top);
    m_zoomOutButton->setObjectName("ZoomOutButton");
    m_zoomOutButton->setText("-");
    m_zoomOutButton->setIcon(drawnIcon("zoom-out"));
    m_zoomOutButton->setIconSize(top->iconSize());
    m_zoomOutButton->setToolTip("Zoom out");
    top->addWidget(m_zoomOutButton);
    m_zoomBox = new QComboBox(top);
    m_zoomBox->setObjectName("ZoomBox");
    m_zoomBox->setEditable(true);
    // Typed text is passed to `zoomBoxEntered` and never becomes a new row, so the row numbers
    // keep matching `symbolZoomLevels`.
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomBox->setToolTip("Zoom Level");
    for (float level : SymbolEditor::symbolZoomLevels) {
        m_zoomBox->addItem(QString::number(int(level * 100)) + "%");
    }
    // A combo box selects its first row by itself when items are added. Clearing that lets the
    // text read 100% without any row being chosen.
    m_zoomBox->setCurrentIndex(-1);
    m_zoomBox->setEditText("100%");
    top->addWidget(m_zoomBox);
    m_zoomInButton = new QToolButton(top);
    m_zoomInButton->setObjectName("ZoomInButton");
    m_zoomInButton->setText("+");
    m_zoomInButton->setIcon(drawnIcon("zoom-in"));
    m_zoomInButton->setIconSize(top->iconSize());
    m_zoomInButton->setToolTip("Zoom in");
    top->addWidget(m_zoomInButton);
    top->addSeparator();
    // Makes one on/off switch. `toggled` fires for changes made in code as well as for clicks, so
    // `apply` follows the button's state either way. It is captured by value because the
    // connection outlives this call.
    auto toggle = [&](const char* name, const char* icon, const char* text, const char* hint,
                      std::function<void(bool)> apply) {
        QAction* action = top->addAction(drawnIcon(icon), text);
        action->setObjectName(name);
        action->setToolTip(hint);
        action->setCheckable(true);
        connect(action, &QAction::toggled, this, [this, apply](bool on) { guarded([&] { apply(on); }); });
        return action;
    };
    toggle("ShowGridButton", "grid", "Grid", "Show Grid", [this](bool on) { m_editor->setShowGrid(on); });
    toggle("SnapGridButton", "snap-to-grid", "Snap", "Snap to Grid",
           [this](bool on) { m_editor->setSnapToGrid(on); });
    top->addSeparator();
    toggle("PortNamesButton", "port-names", "Names", "Show Port Names",
           [this](bool on) { m_editor->setShowPortNames(on); });
    // The visibility has to change before `fitContent`, which asks whether the preview is hidden
    // to decide how wide the content is.
    toggle("PreviewButton", "preview", "Preview", "Show Preview", [this](bool on) {
        m_editor->setShowPreview(on);
        m_previewBox->setVisible(on);
        fitContent();
    });
    connect(m_zoomOutButton, &QToolButton::clicked, this,
            [this] { guarded([&] { m_editor->zoomOut(-1, -1); }); });
    connect(m_zoomInButton, &QToolButton::clicked, this,
            [this] { guarded([&] { m_editor->zoomIn(-1, -1); }); });
    // `activated` fires only when the user picks a row, so text written by `zoomChanged` does not
    // come back as a choice.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int index) { guarded([&] { m_editor->zoomBoxChange(index); }); });
    // This fires on Return and also when the field loses focus, so the editor may receive text
    // that has not changed.
    connect(m_zoomBox->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { guarded([&] { m_editor->zoomBoxEntered(toStdString(m_zoomBox->currentText())); }); });

    auto* left = new QToolBar(this);
    left->setObjectName("ToolBar2");
    left->setIconSize(QSize(16, 16));
    left->setOrientation(Qt::Vertical);
    // An action group is exclusive by default, which keeps one tool button checked at a time.
    auto* tools = new QActionGroup(left);
    struct ToolButton {
        const char* name;
        const char* icon;
        const char* text;
        const char* hint;
        SymbolTool tool;
    } buttons[] = {{"SelectToolButton", "select-tool", "Select", "Select Tool", SymbolTool::SelectTool},
                   {"ZoomToolButton", "zoom-tool", "Zoom", "Zoom Tool", SymbolTool::ZoomTool},
                   {"RectangleToolButton", "rectangle", "Rect", "Rectangle Tool", SymbolTool::RectangleTool},
                   {"LineToolButton", "line", "Line", "Line Tool", SymbolTool::LineTool},
                   {"CircleToolButton", "circle", "Circle", "Circle Tool", SymbolTool::CircleTool},
                   {"ArcToolButton", "arc", "Arc", "Arc Tool", SymbolTool::ArcTool},
                   {"PolyToolButton", "polygon", "Poly", "Polygon Tool", SymbolTool::PolygonTool},
                   {"TextToolButton", "text", "Text", "Text Tool", SymbolTool::TextTool}};
    for (const ToolButton& button : buttons) {
        QAction* action = left->addAction(drawnIcon(button.icon), button.text);
        action->setObjectName(button.name);
        action->setToolTip(button.hint);
        action->setCheckable(true);
        action->setChecked(button.tool == SymbolTool::SelectTool);
        tools->addAction(action);
        // The lambda needs its own copy of the tool, since the `buttons` array is gone once this
        // method returns.
        const SymbolTool tool = button.tool;
        connect(action, &QAction::triggered, this,
                [this, tool] { guarded([&] { m_editor->selectTool(tool); }); });
    }
    // Importing is a single act, not a mode: the action is not checkable and stays out of the
    // group, so the current tool keeps its mark.
    QAction* meta = left->addAction(drawnIcon("image"), "Image");
    meta->setObjectName("MetaToolButton");
    meta->setToolTip("Import Image");
    connect(meta, &QAction::triggered, this, [this] { guarded([&] { m_editor->importPicture(); }); });

    auto* bottom = new QToolBar(this);
    bottom->setObjectName("ToolBar3");
    m_indicator = new SymbolColourIndicator(*this, bottom);
    bottom->addWidget(m_indicator);
    bottom->addWidget(new SymbolColourGrid(*this, bottom));

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(left);
    middle->addWidget(m_scrollBox, 1);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(top);
    layout->addLayout(middle, 1);
    layout->addWidget(bottom);
}

// The menu is built once with all its entries; `updateMenu` later decides which of them show, are
// enabled or carry a check mark.
void TSymbolFrame::buildMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName("SymbolFrameMenu");
    QMenu* style = m_menu->addMenu("Line Style");
    m_lineStyle = style->menuAction();
    m_solid = style->addAction("Solid");
    m_dot = style->addAction("Dot");
    m_dash = style->addAction("Dash");
    // No group ties these three together, so a click alone would leave two marks. `updateMenu`
    // sets each from the editor's line style before the menu is shown again.
    for (QAction* action : {m_solid, m_dot, m_dash}) {
        action->setCheckable(true);
    }
    connect(m_solid, &QAction::triggered, this,
            [this] { guarded([&] { m_editor->setLineStyle(LineStyle::Solid); }); });
    connect(m_dot, &QAction::triggered, this,
            [this] { guarded([&] { m_editor->setLineStyle(LineStyle::Dot); }); });
    connect(m_dash, &QAction::triggered, this,
            [this] { guarded([&] { m_editor->setLineStyle(LineStyle::Dash); }); });
    QMenu* arrows = m_menu->addMenu("Arrowheads");
    m_arrowheads = arrows->menuAction();
    m_arrowStart = arrows->addAction("Start");
    m_arrowEnd = arrows->addAction("End");
    m_arrowStart->setCheckable(true);
    m_arrowEnd->setCheckable(true);
    connect(m_arrowStart, &QAction::triggered, this,
            [this] { guarded([&] { m_editor->toggleArrowStart(); }); });
    connect(m_arrowEnd, &QAction::triggered, this, [this] { guarded([&] { m_editor->toggleArrowEnd(); }); });
    // Connects an action to an editor command and returns the action, so that it can be created,
    // wired and stored in one expression.
    auto command = [this](QAction* action, int id) {
        connect(action, &QAction::triggered, this,
                [this, id] { guarded([&] { m_editor->executeCommand(id); }); });
        return action;
    };
    m_font = command(m_menu->addAction("Font"), CA_FONT);
    m_menu->addSeparator();
    m_orderActions = {command(m_menu->addAction("Bring to Front"), CA_BRINGTOFRONY),
                      command(m_menu->addAction("Bring Forward"), CA_BRINGFORWARD),
                      command(m_menu->addAction("Send Backward"), CA_SENDBACKWARD),
                      command(m_menu->addAction("Send to Back"), CA_SENDTOBACK)};
    m_menu->addSeparator();
    m_properties = command(m_menu->addAction("Properties..."), CA_PROPERTIES);
    // Brings the entries up to date whichever way the menu is opened, not only after a right click
    // on the canvas.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { updateMenu(); });
}

// Takes one snapshot from the editor and applies it to every entry, so the entries agree with each
// other. The menu keeps no state of its own that the editor would have to follow.
void TSymbolFrame::updateMenu() {
    const SymbolMenuState state = m_editor->menuState();
    m_font->setVisible(state.fontVisible);
    for (QAction* action : m_orderActions) {
        action->setVisible(state.orderVisible);
    }
    m_properties->setEnabled(state.propertiesEnabled);
    // Hiding a submenu's own action removes the whole submenu from the pop-up menu.
    m_arrowheads->setVisible(state.arrowheadsVisible);
    m_lineStyle->setVisible(state.lineStyleVisible);
    m_arrowStart->setChecked(state.arrowStart);
    m_arrowEnd->setChecked(state.arrowEnd);
    m_solid->setChecked(state.lineStyle == LineStyle::Solid);
    m_dot->setChecked(state.lineStyle == LineStyle::Dot);
    m_dash->setChecked(state.lineStyle == LineStyle::Dash);
}

// The block and source are shared with the editor, while the clipboard goes on as a bare pointer
// and must outlive the editor's use of it.
void TSymbolFrame::setup(std::shared_ptr<Block> block, std::shared_ptr<Source> source, Clipboard& clipboard) {
    m_editor->setup(std::move(block), std::move(source), &clipboard);
}

void TSymbolFrame::showEvent(QShowEvent* event) {
    TTabFrame::showEvent(event);
    // The scroll box has its real size only once the tab is shown.
    if (!m_fitted && m_editor->getBlock() != nullptr) {
        // Set before the call, so the fit is tried once even if it throws, and later showings keep
        // the zoom the user has chosen. A tab shown without a block leaves the flag clear and fits
        // at a later showing.
        m_fitted = true;
        guarded([&] { m_editor->zoomToFit(); });
    }
}

// Qt does not expect exceptions to pass through its event handling, so handlers started by widgets
// run in here. An `ApplicationException` is caught first and shown as it is; other standard
// exceptions get a prefix that marks them as internal errors.
void TSymbolFrame::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const ApplicationException& e) {
        showError(e);
    } catch (const std::exception& e) {
        showError(std::string("C++ error: ") + e.what());
    }
}

// Returning true swallows the event. Return and Escape finish the text entry and go no further,
// while a loss of focus hides the field, tells the editor, and still reaches the line edit so that
// it can end its own focus handling.
bool TSymbolFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_textEdit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                guarded([&] { m_editor->textEditorEnter(toStdString(m_textEdit->text())); });
                return true;
            }
            if (key == Qt::Key_Escape) {
                guarded([&] { m_editor->textEditorEscape(); });
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            m_textEdit->hide();
            m_editor->textEditorExit();
        }
        return false;
    }
    if (watched == m_scrollBox && event->type() == QEvent::KeyPress) {
        // The arrows and Delete act through keyDown, which the main window
        // calls for every key typed in the tab; here they only stop the
        // scroll box from scrolling.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
            key == Qt::Key_Delete) {
            return true;
        }
    }
    return TTabFrame::eventFilter(watched, event);
}

// ---- TTabFrame ----

bool TSymbolFrame::isFocused() {
    // False while the in-place text field has the focus, since that is a separate widget.
    return m_scrollBox->hasFocus();
}

void TSymbolFrame::setFocus() {
    m_scrollBox->setFocus();
}

bool TSymbolFrame::isCommandEnabled(int id) {
    return m_editor->isCommandEnabled(id);
}

const std::string& TSymbolFrame::undoText() {
    return m_editor->undoText();
}

const std::string& TSymbolFrame::redoText() {
    return m_editor->redoText();
}

// The `TTabFrame` calls go to the editor without `guarded`, so an exception from a command reaches
// the caller; the same command chosen from the pop-up menu is reported here instead.
void TSymbolFrame::executeCommand(int id) {
    m_editor->executeCommand(id);
}

void TSymbolFrame::keyDown(int key) {
    m_editor->keyDown(key);
}

void TSymbolFrame::refresh() {
    m_editor->refresh();
}

// ---- SymbolEditorView ----

void TSymbolFrame::repaint() {
    // `update` only queues a paint, and Qt merges several requests into one, so the editor may
    // call this freely during one action; the drawing happens later, in the paint events.
    m_paintBox->update();
    m_previewBox->update();
}

// Cursor kinds without a case show the arrow. The shape is set on the canvas alone, so the preview
// and the text field keep their own.
void TSymbolFrame::setCursor(SymbolCursor cursor) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursor) {
    case SymbolCursor::Cross:
        shape = Qt::CrossCursor;
        break;
    case SymbolCursor::IBeam:
        shape = Qt::IBeamCursor;
        break;
    case SymbolCursor::SizeWE:
        shape = Qt::SizeHorCursor;
        break;
    case SymbolCursor::SizeNS:
        shape = Qt::SizeVerCursor;
        break;
    case SymbolCursor::SizeNWSE:
        shape = Qt::SizeFDiagCursor;
        break;
    case SymbolCursor::SizeNESW:
        shape = Qt::SizeBDiagCursor;
        break;
    default:
        break;
    }
    m_paintBox->setCursor(shape);
}

void TSymbolFrame::focusCanvas() {
    // Moving the focus first makes an active text field lose it, and `eventFilter` then hides the
    // field and calls `textEditorExit`. The editor must therefore expect that call while it is
    // still inside this one. The hide below covers a field that did not have the focus.
    m_scrollBox->setFocus();
    m_textEdit->hide();
}

// The outer size includes the frame and any scroll bars, so it stays the same when the bars appear
// or vanish; `viewportClientSize` is the part in which the sheet is visible.
Size TSymbolFrame::viewportOuterSize() {
    return {m_scrollBox->width(), m_scrollBox->height()};
}

Size TSymbolFrame::viewportClientSize() {
    return {m_scrollBox->viewport()->width(), m_scrollBox->viewport()->height()};
}

Point TSymbolFrame::scrollPosition() {
    return {m_scrollBox->horizontalScrollBar()->value(), m_scrollBox->verticalScrollBar()->value()};
}

// A scroll bar clamps to its current range: with a maximum of 400, asking for 500 gives 400. When
// the sheet grows, `setCanvasSize` therefore has to come before scrolling into the new part.
void TSymbolFrame::setScrollPosition(Point position) {
    m_scrollBox->horizontalScrollBar()->setValue(position.x);
    m_scrollBox->verticalScrollBar()->setValue(position.y);
}

// The preview starts one pixel past the sheet, so a sheet 300 wide puts it at x = 301. Both boxes
// must be in place before the content is fitted around them.
void TSymbolFrame::setCanvasSize(Size size) {
    m_paintBox->setGeometry(0, 0, size.cx, size.cy);
    m_previewBox->move(size.cx + 1, 0);
    fitContent();
}

void TSymbolFrame::setPreviewSize(Size size) {
    // Keeps the box at least one pixel each way, so an empty size such as 0 x 0 becomes 1 x 1.
    m_previewBox->resize(std::max(size.cx, 1), std::max(size.cy, 1));
    fitContent();
}

// Sizes the scrolled content around the boxes: a 300 x 200 sheet with a 100 x 250 preview gives
// 401 x 250. `isHidden` tells whether the preview itself was switched off; `isVisible` would also
// be false whenever the whole tab is not on show.
void TSymbolFrame::fitContent() {
    // A hidden preview takes no room: the sheet alone decides what scrolls.
    if (m_previewBox->isHidden()) {
        m_content->resize(m_paintBox->size());
        return;
    }
    m_content->resize(m_paintBox->width() + 1 + m_previewBox->width(),
                      std::max(m_paintBox->height(), m_previewBox->height()));
}

void TSymbolFrame::zoomChanged(const std::string& text, bool canZoomIn, bool canZoomOut) {
    // Keeps the zoom box from announcing a text change that comes from the editor and not from the
    // user.
    const QSignalBlocker blocker(m_zoomBox);
    m_zoomBox->setEditText(toQString(text));
    m_zoomInButton->setEnabled(canZoomIn);
    m_zoomOutButton->setEnabled(canZoomOut);
}

void TSymbolFrame::showTextEditor(const Rect& box, const std::string& text) {
    // The box is in viewport coordinates. A narrow or flat one is widened to at least 20 x 12, so
    // that there is room to type: a box 5 wide becomes 20.
    m_textEdit->setGeometry(box.left, box.top, std::max(box.right - box.left, 20),
                            std::max(box.bottom - box.top, 12));
    m_textEdit->setText(toQString(text));
    m_textEdit->show();
    // The focus comes after `show`, because a hidden widget cannot take it at once. Having the
    // focus matters, as losing it is what closes the field.
    m_textEdit->setFocus();
}

// Returns nothing when the dialog is cancelled, which Qt reports as an invalid colour. The custom
// colours are shared by the whole program and are set again at each opening, so ones the user
// added before do not last.
std::optional<Color> TSymbolFrame::chooseColor(Color initial) {
    // The custom colours the form carries: one light blue, the rest white.
    QColorDialog::setCustomColor(0, toQColor(0xE1C4A6));
    for (int i = 1; i < QColorDialog::customCount(); ++i) {
        QColorDialog::setCustomColor(i, Qt::white);
    }
    const QColor colour =
        QColorDialog::getColor(toQColor(initial), this, QString(), QColorDialog::DontUseNativeDialog);
    if (!colour.isValid()) {
        return std::nullopt;
    }
    return fromQColor(colour);
}

// `name` and `size` are both input and result, and are left untouched on cancel. An empty name
// starts from the default family, and the size is raised to at least 1 because Qt refuses a point
// size of zero or less.
bool TSymbolFrame::chooseFont(std::string& name, int32_t& size) {
    bool ok = false;
    QFont initial(name.empty() ? QtCanvas::familyFor("Microsoft Sans Serif") : toQString(name));
    initial.setPointSize(std::max(size, 1));
    const QFont font = QFontDialog::getFont(&ok, initial, this, QString(), QFontDialog::ScalableFonts);
    if (!ok) {
        return false;
    }
    name = toStdString(font.family());
    size = font.pointSize();
    return true;
}

std::optional<std::string> TSymbolFrame::choosePictureFile() {
    std::string fileName;
    if (!openFileDialog("Load Windows Meta File", "Windows Meta Files|*.WMF;*.EMF;*.wmf;*.emf", fileName)) {
        return std::nullopt;
    }
    return fileName;
}

// ---- Painting ----

void TSymbolFrame::paintCanvas(QWidget* box, const QRect& clip) {
    paintThroughBitmap(box, clip,
                       [this](Canvas& canvas, const Rect& area) { m_editor->paint(canvas, area); });
}

void TSymbolFrame::paintPreview(QWidget* box, const QRect& clip) {
    // The exposed area may be just a part of the box, so the full size goes along with it for the
    // editor to lay out the whole preview.
    const Size size{box->width(), box->height()};
    paintThroughBitmap(box, clip, [this, size](Canvas& canvas, const Rect& area) {
        m_editor->paintPreview(canvas, area, size);
    });
}

// The image's corner stands for the corner of the exposed rectangle, not of the widget. For a clip
// at (100, 50) of 200 x 80, the callback gets the area 100, 50, 300, 130 and must draw the point
// (100, 50) at (0, 0), because the copy below takes the image from its origin.
void TSymbolFrame::paintThroughBitmap(QWidget* box, const QRect& clip,
                                      const std::function<void(Canvas&, const Rect&)>& paint) {
    QImage& shared = sharedBitmap();
    QImage own;
    QImage* bitmap = &shared;
    // An exposed rectangle can exceed the shared image, for instance in a window spread over two
    // screens. A temporary image of the right size then serves this one paint.
    if (clip.width() > shared.width() || clip.height() > shared.height()) {
        own = QImage(clip.size(), QImage::Format_RGB32);
        bitmap = &own;
    }
    {
        // The inner block ends the canvas before the image is read, so that drawing on it is
        // finished when the copy starts.
        QtCanvas canvas(bitmap);
        // `QRect::right` and `bottom` name the last pixel inside, while `Rect` wants the edge
        // after it, hence the + 1: left 100 and width 200 give right 299 and an edge of 300.
        guarded([&] { paint(canvas, {clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1}); });
    }
    QPainter painter(box);
    painter.drawImage(clip.topLeft(), *bitmap, QRect(0, 0, clip.width(), clip.height()));
}

// Draws the whole canvas into an image of its own, apart from the shared one and from what is
// scrolled into view. It runs without `guarded`, so a drawing error reaches the caller.
QImage TSymbolFrame::renderCanvas() {
    const Size size = m_editor->canvasSize();
    QImage image(size.cx, size.cy, QImage::Format_RGB32);
    {
        QtCanvas canvas(&image);
        m_editor->paint(canvas, {0, 0, size.cx, size.cy});
    }
    return image;
}

// Attaches the document before the frame is handed out, so its first showing finds a block to fit.
// The frame belongs to its Qt parent, which deletes it.
TSymbolFrame* createSymbolFrame(QWidget* parent, SymbolEditorHost& host, std::shared_ptr<Block> block,
                                std::shared_ptr<Source> source, Clipboard& clipboard) {
    auto* frame = new TSymbolFrame(parent, host);
    frame->setup(std::move(block), std::move(source), clipboard);
    return frame;
}
