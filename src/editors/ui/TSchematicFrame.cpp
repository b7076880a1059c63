// The schematic document tab: toolbar, scrolled canvas and in-place text
// editor over the editor's rules.

#include "editors/ui/TSchematicFrame.h"

#include "editors/SchematicEditorHost.h"
#include "foundation/ApplicationException.h"
#include "foundation/CommandAction.h"
#include "foundation/Options.h"
#include "foundation/ui/BlockDrag.h"
#include "foundation/ui/DrawnIcon.h"
#include "platform/Clipboard.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtCursors.h"
#include "platform/qt/QtText.h"
#include "schematic/Schematic.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

/// The one off-screen image of all schematic tabs: as large as the screen,
/// grown when a paint needs more, never freed before the program ends.
QImage& offscreenImage(const QSize& needed) {
    // Made at the first paint and shared from then on. Painting happens on the GUI thread, one
    // paint event at a time, so the tabs can use it in turn without a lock.
    static QImage image;
    QSize size = needed;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.expandedTo(screen->size());
    }
    // Growing takes the larger of old and new in each direction, so neither side shrinks. With an
    // image of 2500x1080 and a needed size of 1920x1200, the height is too small and the new image
    // becomes 2500x1200.
    if (image.isNull() || image.width() < size.width() || image.height() < size.height()) {
        image = QImage(size.expandedTo(image.size()), QImage::Format_RGB32);
    }
    return image;
}

// Packs red into the low byte, green into the second and blue into the third, dropping alpha. Red
// 255, green 128, blue 0 gives 0x0080FF. The casts come before the shifts so that the shifting is
// done in Color.
Color toColor(const QColor& colour) {
    return static_cast<Color>(colour.red()) | static_cast<Color>(colour.green()) << 8 |
           static_cast<Color>(colour.blue()) << 16;
}

} // namespace

/// The canvas: paints through the off-screen image and hands mouse and drag
/// events to the editor in schematic units.
class TSchematicFrame::SheetWidget : public QWidget {
public:
    SheetWidget(TSchematicFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
        // Qt then does not erase the background before a paint, which would flicker. In return
        // paintEvent must cover the whole clip rectangle itself, which its final drawImage does.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking Qt reports moves only while a button is held, and the editor would get
        // no hover positions.
        setMouseTracking(true);
        setAcceptDrops(true);
        // Start size only; setCanvasSize replaces it.
        setFixedSize(1024, 768);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QRect clip = event->rect();
        // The image may be larger than the clip and still hold pixels of an earlier paint, perhaps
        // of another tab, so only the clip-sized corner at its origin is used below.
        QImage& image = offscreenImage(clip.size());
        {
            // The inner scope ends this painter before the image is drawn to the widget, so that
            // all drawing has reached the image by then.
            QPainter painter(&image);
            QtCanvas canvas(painter);
            // QRect::right() and bottom() name the last pixel inside, while the editor gets edges
            // one past it. A clip with left 10 and width 20 has right() 29 and is passed as 10 to
            // 30.
            m_frame.m_editor.paint(canvas, {clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1},
                                   toColor(palette().color(QPalette::Base)));
        }
        QPainter painter(this);
        // Copies from the image's origin to the clip's corner, so the editor's paint has to place
        // the clip's top left corner at (0, 0) of the image.
        painter.drawImage(clip.topLeft(), image, QRect(QPoint(0, 0), clip.size()));
    }
    void mousePressEvent(QMouseEvent* event) override {
        const auto [x, y] = sheetPoint(event->position());
        m_frame.m_editor.mouseDown(x, y, ctrl(event));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const auto [x, y] = sheetPoint(event->position());
        m_frame.m_editor.mouseMove(x, y, ctrl(event));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const auto [x, y] = sheetPoint(event->position());
        m_frame.m_editor.mouseUp(x, y, ctrl(event));
    }
    /// Qt sends this in place of the second press; the editor expects the
    /// double click first and then that press.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        m_frame.m_editor.doubleClick();
        mousePressEvent(event);
    }
    void leaveEvent(QEvent*) override { m_frame.m_editor.mouseLeave(); }
    void contextMenuEvent(QContextMenuEvent* event) override { m_frame.showMenu(event->globalPos()); }

    void dragEnterEvent(QDragEnterEvent* event) override {
        // Leaving the enter event unaccepted makes Qt send no moves and no drop for this drag, so
        // foreign data does not reach the editor.
        if (!event->mimeData()->hasFormat(blockMimeType)) {
            return;
        }
        event->acceptProposedAction();
        const auto [x, y] = sheetPoint(event->position());
        m_frame.m_editor.dragEnter(x, y);
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!event->mimeData()->hasFormat(blockMimeType)) {
            return;
        }
        event->acceptProposedAction();
        const auto [x, y] = sheetPoint(event->position());
        m_frame.m_editor.dragMove(x, y);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { m_frame.m_editor.dragLeave(); }
    void dropEvent(QDropEvent* event) override {
        if (!event->mimeData()->hasFormat(blockMimeType)) {
            return;
        }
        event->acceptProposedAction();
        const auto [x, y] = sheetPoint(event->position());
        m_frame.m_editor.drop(x, y);
    }

private:
    // Turns widget pixels into schematic units: whole pixel first, then division by the zoom, then
    // truncation towards zero. At zoom 2, x = 101.7 gives 101, 50.5 and finally 50; at zoom 0.5 it
    // gives 202. A drag that leaves the canvas can yield negative values: -3 at zoom 2 becomes -1.
    std::pair<int32_t, int32_t> sheetPoint(const QPointF& position) const {
        const double zoom = m_frame.m_editor.getZoom();
        return {static_cast<int32_t>(std::trunc(std::floor(position.x()) / zoom)),
                static_cast<int32_t>(std::trunc(std::floor(position.y()) / zoom))};
    }
    static bool ctrl(const QInputEvent* event) { return event->modifiers().testFlag(Qt::ControlModifier); }

    TSchematicFrame& m_frame;
};

// The editor takes this frame as its view while the widget pointers are still unset. The view
// functions further down, such as showZoom and setCanvasSize, work only once this body has made
// the widgets. No schematic is shown until setup.
TSchematicFrame::TSchematicFrame(SchematicEditorHost& host, QWidget* parent)
    : TTabFrame(parent), m_host(host), m_editor(*this, host) {
    setObjectName("SchematicFrame");
    resize(747, 501);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolBar = new QWidget(this);
    // addButton finds the tool bar by this name and appends to its layout, so name and layout must
    // both be in place before the first button is made.
    toolBar->setObjectName("ToolBar1");
    auto* tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(1);
    layout->addWidget(toolBar);

    // Each addButton call appends at the right end, so the order of these calls is the order on
    // the tool bar. The last two arguments say whether the button stays down and whether it starts
    // down.
    m_selectTool = addButton("SelectToolButton", "select-tool", "Sel", "Select Tool (S)", true, true);
    m_zoomTool = addButton("ZoomToolButton", "zoom-tool", "Zm", "Zoom Tool (Z)", true, false);
    m_scrollTool = addButton("ScrollToolButton", "scroll-tool", "Scr", "Scroll Tool (R)", true, false);
    m_showNames = addButton("ShowNamesButton", "signal-names", "N", "Show Signal Names (N)", true, false);
    m_showValues = addButton("ShowValuesButton", "signal-values", "V", "Show Signal Values (V)", true, false);
    m_showPortNames = addButton("ShowPortNamesButton", "port-names", "P", "Show Port Names (P)", true, true);
    m_showFrame = addButton("ShowFrameButton", "frame", "F", "Show Frame (F)", true, true);
    m_showGrid = addButton("ShowGridButton", "grid", "G", "Show Grid (G)", true, true);
    m_snapToGrid = addButton("SnapToGridButton", "snap-to-grid", "T", "Snap to Grid (T)", true, true);
    m_zoomOut = addButton("ZoomOutButton", "zoom-out", "-", "Zoom Out (F2)", false, false);
    m_zoomBox = new QComboBox(toolBar);
    m_zoomBox->setObjectName("ZoomBox");
    m_zoomBox->setToolTip("Zoom Level");
    m_zoomBox->setEditable(true);
    // A typed zoom must not become a new item, because an item's index has to remain its index in
    // zoomLevels. Removing the completer keeps Qt from completing what the user types.
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomBox->setCompleter(nullptr);
    m_zoomBox->setFixedWidth(65);
    // Items follow the order of zoomLevels, which zoomItemChosen and showZoom depend on when they
    // exchange indexes.
    for (float level : SchematicEditor::zoomLevels) {
        m_zoomBox->addItem(toQString(SchematicEditor::zoomText(level)));
    }
    // Changes only what the box shows. The box reports choices through activated, which Qt sends
    // for user choices and not for this call.
    m_zoomBox->setCurrentIndex(3);
    // Return and loss of focus arrive at the inner line edit, not at the combo box, so the filter
    // for zoomBoxEntered sits there.
    m_zoomBox->lineEdit()->installEventFilter(this);
    tools->addWidget(m_zoomBox);
    m_zoomIn = addButton("ZoomInButton", "zoom-in", "+", "Zoom In (F3)", false, false);
    m_parent = addButton("ParentButton", "parent", "Up", "Pop Context (X)", false, false);
    // Stays disabled until setParentFile names a file.
    m_parent->setEnabled(false);
    m_pathText = new QLabel(toolBar);
    m_pathText->setObjectName("PathText");
    tools->addWidget(m_pathText, 1);

    QList<QToolButton*> toolButtons{m_selectTool, m_zoomTool, m_scrollTool};
    for (QToolButton* button : toolButtons) {
        // Auto-exclusive buttons with the same parent form one group, so pressing one tool
        // releases the other two. The view switches share the parent but are left out of the group
        // and stay independent.
        button->setAutoExclusive(true);
    }
    connect(m_selectTool, &QToolButton::clicked, this, [this] { chooseTool(SchematicTool::Select); });
    connect(m_zoomTool, &QToolButton::clicked, this, [this] { chooseTool(SchematicTool::Zoom); });
    connect(m_scrollTool, &QToolButton::clicked, this, [this] { chooseTool(SchematicTool::Scroll); });
    const std::pair<QToolButton*, ViewSwitch> switches[] = {
        {m_showNames, ViewSwitch::SignalNames},   {m_showValues, ViewSwitch::Values},
        {m_showPortNames, ViewSwitch::PortNames}, {m_showFrame, ViewSwitch::Frame},
        {m_showGrid, ViewSwitch::Grid},           {m_snapToGrid, ViewSwitch::SnapToGrid}};
    for (const auto& [button, which] : switches) {
        // Connected to clicked rather than toggled, so that setChecked in applyViewOptions updates
        // a button without calling setViewSwitch. The init captures copy the pair, since the array
        // is gone when the constructor returns.
        connect(button, &QToolButton::clicked, this,
                [this, button = button, which = which] { m_editor.setViewSwitch(which, button->isChecked()); });
    }
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { m_editor.zoomOut(-1, -1); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { m_editor.zoomIn(-1, -1); });
    connect(m_parent, &QToolButton::clicked, this, [this] { m_editor.openParent(); });
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) { m_editor.zoomItemChosen(index); });

    m_scrollBox = new QScrollArea(this);
    m_scrollBox->setObjectName("SchematicScrollBox");
    // The scroll box holds the keyboard focus on behalf of the tab; isFocused and setFocus both
    // refer to it.
    m_scrollBox->setFocusPolicy(Qt::StrongFocus);
    m_scrollBox->setBackgroundRole(QPalette::Dark);
    m_canvas = new SheetWidget(*this, m_scrollBox);
    m_canvas->setObjectName("SchematicBox");
    m_scrollBox->setWidget(m_canvas);
    layout->addWidget(m_scrollBox, 1);

    // As a child of the canvas the editor scrolls along with the sheet, and the position given to
    // showTextEditor is in canvas pixels.
    m_nameEdit = new QLineEdit(m_canvas);
    m_nameEdit->setObjectName("NameEdit");
    m_nameEdit->resize(105, 19);
    m_nameEdit->hide();
    m_nameEdit->installEventFilter(this);
    connect(m_nameEdit, &QLineEdit::returnPressed, this, [this] { nameEditEnter(); });

    m_menu = new QMenu(this);
    m_menu->setObjectName("SchematicEditorMenu");
    struct Item {
        const char* name;
        const char* text;
        QKeySequence keys;
        int id;
    };
    const Item items[] = {{"Undo1", "&Undo", QKeySequence::Undo, CA_UNDO},
                          {"Cut1", "Cu&t", QKeySequence::Cut, CA_CUT},
                          {"Copy1", "&Copy", QKeySequence::Copy, CA_COPY},
                          {"Paste1", "&Paste", QKeySequence::Paste, CA_PASTE},
                          {"Properties1", "Properties...", QKeySequence(), CA_PROPERTIES}};
    for (const Item& item : items) {
        // Separators before Cut and Properties give three groups: Undo, the clipboard commands,
        // and Properties.
        if (item.id == CA_CUT || item.id == CA_PROPERTIES) {
            m_menu->addSeparator();
        }
        QAction* action = m_menu->addAction(item.text);
        action->setObjectName(item.name);
        action->setShortcut(item.keys);
        // showMenu reads the id back from here to ask isCommandEnabled. The lambda below keeps its
        // own copy, because item refers to an array that ends with the constructor.
        action->setData(item.id);
        connect(action, &QAction::triggered, this, [this, id = item.id] { executeCommand(id); });
    }
}

TSchematicFrame::~TSchematicFrame() {
    // Reports the closing while this frame's members are still alive, so that the receiver can
    // drop its pointers to the frame. The callback may be unset, as may the others in
    // m_properties.
    if (m_properties.frameClosed) {
        m_properties.frameClosed(*this);
    }
}

// Needs the tool bar named ToolBar1 with its layout already set. The tool bar owns the new button.
QToolButton* TSchematicFrame::addButton(const char* name, const char* icon, const QString& text,
                                        const QString& hint, bool checkable, bool down) {
    QWidget* toolBar = findChild<QWidget*>("ToolBar1");
    auto* button = new QToolButton(toolBar);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(drawnIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    // Has an effect only on a checkable button, so it must follow setCheckable.
    button->setChecked(down);
    // A click on the tool bar then leaves the focus where it was. Otherwise it would take the
    // focus from an open name editor, and eventFilter would hide that editor.
    button->setFocusPolicy(Qt::NoFocus);
    toolBar->layout()->addWidget(button);
    return button;
}

// Until this is called m_clipboard is null, which isCommandEnabled and executeCommand check for.
void TSchematicFrame::setup(Schematic& schematic, Clipboard& clipboard) {
    m_clipboard = &clipboard;
    m_editor.setup(schematic, clipboard);
    applyViewOptions();
}

void TSchematicFrame::setContextPath(const std::string& path) {
    m_editor.setContextPath(path);
    // The slash is only for display: an empty path shows as "/", and "a/b" as "/a/b", while the
    // editor keeps the path as given.
    m_pathText->setText(toQString("/" + path));
}

void TSchematicFrame::setParentFile(const std::string& file) {
    m_editor.setParentFile(file);
    m_parent->setEnabled(!file.empty());
}

// Copies the host's options into the buttons only; setChecked sends no clicked, so the editor is
// not called. It runs at setup and at every showEvent, so a tab that comes back to the front picks
// up options changed in the meantime.
void TSchematicFrame::applyViewOptions() {
    const Options& options = m_host.getOptions();
    m_showNames->setChecked(options.showsignalnames);
    m_showValues->setChecked(options.showvalues);
    m_showPortNames->setChecked(options.showportnames);
    m_showFrame->setChecked(options.showframe);
    m_showGrid->setChecked(options.showgrid);
    m_snapToGrid->setChecked(options.snaptogrid);
}

void TSchematicFrame::updateCanvasSize() {
    m_editor.updateCanvasSize();
}

void TSchematicFrame::addBlock(const std::shared_ptr<Block>& block) {
    m_editor.addBlock(block);
}

void TSchematicFrame::print() {
    // A printer set in m_printer takes precedence. Otherwise the frame makes its own at the first
    // print and keeps it for later ones.
    QPrinter* printer = m_printer;
    if (printer == nullptr) {
        if (!m_ownPrinter) {
            m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        }
        printer = m_ownPrinter.get();
    }
    // The layout is computed from the page size and resolution of the very printer painted on
    // below; measures of another device would not fit the page.
    const SchematicPrintLayout layout = m_editor.printLayout(printer->width(), printer->height(),
                                                             printer->logicalDpiX(), printer->logicalDpiY());
    QPainter painter;
    if (!painter.begin(printer)) {
        throw ApplicationException("The printer could not be started.");
    }
    QtCanvas canvas(painter);
    m_editor.print(canvas, layout);
    painter.end();
}

// ---- TTabFrame ----

bool TSchematicFrame::isFocused() {
    // False while the name editor or the zoom box has the focus, since only the scroll box itself
    // counts.
    return m_scrollBox->hasFocus();
}

void TSchematicFrame::setFocus() {
    m_scrollBox->setFocus(Qt::OtherFocusReason);
}

bool TSchematicFrame::isCommandEnabled(int id) {
    // While the name editor is open, Cut, Copy and Paste refer to its text: the first two need a
    // selection, Paste needs text on the clipboard. Other commands are still answered by the
    // schematic editor.
    if (isTextEditorVisible()) {
        if (id == CA_CUT || id == CA_COPY) {
            return m_nameEdit->hasSelectedText();
        }
        if (id == CA_PASTE) {
            return m_clipboard != nullptr && m_clipboard->hasFormat(CLIPBOARD_TEXT);
        }
    }
    return m_editor.isCommandEnabled(id);
}

const std::string& TSchematicFrame::undoText() {
    // The function returns a reference, so the text is kept in a member; it changes at the next
    // call. Redo has a member of its own, so both texts can be held at once.
    m_undoText = getSchematic() != nullptr ? getSchematic()->getUndoText() : std::string();
    return m_undoText;
}

const std::string& TSchematicFrame::redoText() {
    m_redoText = getSchematic() != nullptr ? getSchematic()->getRedoText() : std::string();
    return m_redoText;
}

// Sends clipboard commands to the name editor while it is open and everything else to the
// schematic editor. CA_PRINT prints first and is then passed on to the editor as well.
void TSchematicFrame::executeCommand(int id) {
    if (id == CA_PRINT) {
        print();
    }
    const bool inEditor = isTextEditorVisible() && m_clipboard != nullptr;
    if (inEditor && (id == CA_CUT || id == CA_COPY)) {
        // The selection must reach the clipboard before del removes it. Cut counts on
        // isCommandEnabled having confirmed a selection, because without one del removes the
        // character after the cursor.
        m_clipboard->putText(CLIPBOARD_TEXT, toStdString(m_nameEdit->selectedText()));
        if (id == CA_CUT) {
            m_nameEdit->del();
        }
        // The editor did not carry out this command itself, so it is told here that one has
        // finished.
        m_editor.commandDone();
    } else if (inEditor && id == CA_PASTE) {
        // QLineEdit::insert replaces the selected text, if there is some.
        m_nameEdit->insert(toQString(m_clipboard->getText(CLIPBOARD_TEXT)));
        m_editor.commandDone();
    } else {
        m_editor.executeCommand(id);
    }
}

// Makes a key act like a mouse click. setChecked alone sends no clicked, so the signal is sent by
// hand, and only after the state has changed, because the connected handler reads isChecked.
void TSchematicFrame::toggle(QToolButton* button) {
    button->setChecked(!button->isChecked());
    Q_EMIT button->clicked(button->isChecked());
}

void TSchematicFrame::chooseTool(SchematicTool tool) {
    QToolButton* button = tool == SchematicTool::Zoom     ? m_zoomTool
                          : tool == SchematicTool::Scroll ? m_scrollTool
                                                          : m_selectTool;
    // Needed for the key path, where no click has pressed the button; the exclusive group releases
    // the others. It sends no clicked, so chooseTool is not entered again.
    button->setChecked(true);
    m_editor.setTool(tool);
}

void TSchematicFrame::keyDown(int key) {
    // Letters belong to the name being typed; otherwise an S in a name would switch to the select
    // tool.
    if (isTextEditorVisible()) {
        return;
    }
    switch (key) {
    case Qt::Key_Escape:
        m_editor.escape();
        break;
    case Qt::Key_Delete:
        executeCommand(CA_DELETE);
        break;
    case Qt::Key_F:
        toggle(m_showFrame);
        break;
    case Qt::Key_G:
        toggle(m_showGrid);
        break;
    case Qt::Key_N:
        toggle(m_showNames);
        break;
    case Qt::Key_P:
        toggle(m_showPortNames);
        break;
    case Qt::Key_T:
        toggle(m_snapToGrid);
        break;
    case Qt::Key_V:
        toggle(m_showValues);
        break;
    case Qt::Key_S:
        chooseTool(SchematicTool::Select);
        break;
    case Qt::Key_Z:
        chooseTool(SchematicTool::Zoom);
        break;
    case Qt::Key_R:
        chooseTool(SchematicTool::Scroll);
        break;
    case Qt::Key_X:
        m_editor.openParent();
        break;
    case Qt::Key_F2:
        m_editor.zoomOut(-1, -1);
        break;
    case Qt::Key_F3:
        m_editor.zoomIn(-1, -1);
        break;
    default:
        break;
    }
}

void TSchematicFrame::showEvent(QShowEvent* event) {
    applyViewOptions();
    TTabFrame::showEvent(event);
}

void TSchematicFrame::keyPressEvent(QKeyEvent* event) {
    // Esc does not reach keyDown through the main window; it ends a pending wire here.
    if (event->key() == Qt::Key_Escape && !isTextEditorVisible()) {
        m_editor.escape();
        return;
    }
    TTabFrame::keyPressEvent(event);
}

void TSchematicFrame::refresh() {
    // update only schedules a paint, so the properties callback below runs before the canvas is
    // redrawn.
    m_canvas->update();
    if (m_properties.changed) {
        m_properties.changed(*this);
    }
}

void TSchematicFrame::blockChanged(Block*) {
    m_editor.blockChanged();
}

bool TSchematicFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_nameEdit) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Moves the focus before hiding, since Qt would otherwise pick the next focus widget
            // itself. textEntered is not called, so the typed text is dropped.
            setFocus();
            m_nameEdit->hide();
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            // Losing the focus also closes the editor without passing on its text; only Return
            // enters it, through nameEditEnter.
            m_nameEdit->hide();
        }
    } else if (watched == m_zoomBox->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                zoomBoxEntered();
                // Consumes the key so that the combo box does not handle Return in its own way
                // too.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the box enters its text as Return does, so zoomTyped can receive the same
            // text twice, or text the user never changed.
            zoomBoxEntered();
        }
    }
    return TTabFrame::eventFilter(watched, event);
}

void TSchematicFrame::nameEditEnter() {
    // Runs while the name editor is still open, so isTextEditorVisible is true during textEntered.
    // The focus then moves to the sheet before the editor is hidden, as on Escape.
    m_editor.textEntered(toStdString(m_nameEdit->text()));
    setFocus();
    m_nameEdit->hide();
}

void TSchematicFrame::zoomBoxEntered() {
    m_editor.zoomTyped(toStdString(m_zoomBox->currentText()));
}

void TSchematicFrame::showMenu(const QPoint& globalPos) {
    // Works out the enabled state afresh each time, since it depends on the selection, the
    // clipboard and whether the name editor is open.
    for (QAction* action : m_menu->actions()) {
        if (!action->isSeparator()) {
            action->setEnabled(isCommandEnabled(action->data().toInt()));
        }
    }
    m_menu->popup(globalPos);
}

// ---- SchematicEditorView ----

void TSchematicFrame::invalidate() {
    m_canvas->update();
}

void TSchematicFrame::setCursor(EditorCursor cursor) {
    switch (cursor) {
    case EditorCursor::SizeDiagonal:
        m_canvas->setCursor(Qt::SizeFDiagCursor);
        break;
    case EditorCursor::SizeHorizontal:
        m_canvas->setCursor(Qt::SizeHorCursor);
        break;
    case EditorCursor::SizeVertical:
        m_canvas->setCursor(Qt::SizeVerCursor);
        break;
    case EditorCursor::Text:
        m_canvas->setCursor(Qt::IBeamCursor);
        break;
    case EditorCursor::Magnify:
        m_canvas->setCursor(screenCursor(CURSOR_MAGNIFY));
        break;
    case EditorCursor::Hand:
        m_canvas->setCursor(screenCursor(CURSOR_HAND));
        break;
    case EditorCursor::Default:
        // The default cursor follows the current tool: magnifier for zoom, hand for scroll, arrow
        // for select.
        m_canvas->setCursor(m_editor.getTool() == SchematicTool::Zoom     ? screenCursor(CURSOR_MAGNIFY)
                            : m_editor.getTool() == SchematicTool::Scroll ? screenCursor(CURSOR_HAND)
                                                                          : QCursor(Qt::ArrowCursor));
        break;
    }
}

int TSchematicFrame::getScrollX() {
    return m_scrollBox->horizontalScrollBar()->value();
}

int TSchematicFrame::getScrollY() {
    return m_scrollBox->verticalScrollBar()->value();
}

void TSchematicFrame::setScroll(int x, int y) {
    // A scroll bar limits the value to its range, so getScrollX may return less than was asked:
    // with a maximum of 300, 500 becomes 300.
    m_scrollBox->horizontalScrollBar()->setValue(x);
    m_scrollBox->verticalScrollBar()->setValue(y);
}

int TSchematicFrame::getClientWidth() {
    return m_scrollBox->viewport()->width();
}

int TSchematicFrame::getClientHeight() {
    return m_scrollBox->viewport()->height();
}

void TSchematicFrame::setCanvasSize(int width, int height) {
    // Keeps both sides at one pixel or more, so a width of 0 becomes 1. The fixed size is also
    // what the scroll area derives its scroll ranges from.
    m_canvas->setFixedSize(std::max(width, 1), std::max(height, 1));
}

void TSchematicFrame::showZoom(float zoom, int index) {
    // Each button is disabled at its end of zoomLevels, which therefore must be in ascending
    // order. At a zoom between two levels both stay enabled.
    m_zoomIn->setEnabled(zoom < SchematicEditor::zoomLevels.back());
    m_zoomOut->setEnabled(zoom > SchematicEditor::zoomLevels.front());
    // A negative index leaves the chosen item alone, and only the text shows the zoom.
    if (index >= 0) {
        const QSignalBlocker blocker(m_zoomBox);
        m_zoomBox->setCurrentIndex(index);
    }
    // Must come after setCurrentIndex, which puts the item's own text into the edit field.
    m_zoomBox->setEditText(toQString(SchematicEditor::zoomText(zoom)));
}

void TSchematicFrame::showTextEditor(int x, int y, const std::string& text) {
    m_nameEdit->move(x, y);
    m_nameEdit->setText(toQString(text));
    // Shown before it is given the focus, because a hidden widget cannot take the focus at once.
    m_nameEdit->show();
    m_nameEdit->setFocus(Qt::OtherFocusReason);
    // Typing replaces the old name, as in-place editors on the desktop do.
    m_nameEdit->selectAll();
}

bool TSchematicFrame::isTextEditorVisible() {
    // isHidden tells whether the editor itself was hidden, while isVisible would also turn false
    // when the whole tab is in the background.
    return !m_nameEdit->isHidden();
}

void TSchematicFrame::refreshProperties(SchematicElement* element) {
    if (m_properties.setup && getSchematic() != nullptr) {
        m_properties.setup(*this, *getSchematic(), element);
    }
}

void TSchematicFrame::showProperties() {
    if (m_properties.show) {
        m_properties.show();
    }
}

void TSchematicFrame::schematicReloaded() {
    if (m_properties.reloaded && getSchematic() != nullptr) {
        // Passes the schematic without an element, because pointers to the earlier elements no
        // longer hold after a reload.
        m_properties.reloaded(*getSchematic());
    }
}
