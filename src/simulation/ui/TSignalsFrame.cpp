// The signals tab's widgets: the list of rows and the waveforms.

#include "simulation/ui/TSignalsFrame.h"

#include "foundation/CommandAction.h"
#include "foundation/Log.h"
#include "foundation/Project.h"
#include "foundation/Xml.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"
#include "simulation/SignalSettingsFile.h"
#include "simulation/SignalsModel.h"
#include "simulation/ui/SignalsPainter.h"
#include "simulation/ui/TExportCsvDialog.h"
#include "simulation/ui/TQuentaPaintBox.h"
#include "simulation/ui/TQuentaScrollBox.h"

#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <cstring>

namespace {

constexpr int listFontPixels = 11;
constexpr int defaultColumnWidth = 64;
// Width in pixels given to the signal names when a settings file lists no column for them.
constexpr int signalColumnWidth = 193;
constexpr int forceEditHeight = 19;

// Buttons other than left and right, the side buttons included, count as the middle one.
MouseButton buttonOf(const QMouseEvent* event) {
    switch (event->button()) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    default:
        return MouseButton::Middle;
    }
}

// Packs the colour with red in the lowest byte and drops alpha: red 255, green 128, blue 0 becomes
// 255 + 128 * 256 = 33023. Colours picked in runListClick pass through here before they go to the
// view.
uint32_t toPlatform(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

/// The row icons: 1 a folder; for signals 2 bool, 3 int, 4 real, 5 packet, 0
/// anything else, plus 4 for an output and 8 for a local.
std::vector<QPixmap> makeSignalsImages() {
    std::vector<QPixmap> images;
    const char* letters = "?fbirp";
    const QColor kinds[] = {QColor(0, 128, 0), QColor(192, 0, 0), QColor(96, 96, 96)};
    for (int index = 0; index < 14; ++index) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        if (index == 1) {
            p.setPen(QColor(128, 96, 0));
            p.setBrush(QColor(240, 200, 80));
            p.drawRect(1, 4, 13, 9);
            p.drawRect(1, 2, 5, 2);
        } else {
            // Brings an icon number back to its letter: 0 to 5 stay, 6 to 9 lose 4 and 10 to 13
            // lose 8. Number 11 gives 3, the letter i, and takes the third colour, grey, so it is
            // an int local.
            const int base = index < 6 ? index : index < 10 ? index - 4 : index - 8;
            const QColor kind = kinds[index < 6 ? 0 : index < 10 ? 1 : 2];
            p.setPen(kind);
            p.setBrush(Qt::white);
            p.drawRect(1, 1, 13, 13);
            QFont font(QtCanvas::familyFor("Tahoma"));
            font.setPixelSize(10);
            font.setBold(true);
            p.setFont(font);
            p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QString(QChar(letters[base == 1 ? 0 : base])));
        }
        images.push_back(pixmap);
    }
    return images;
}

} // namespace

TSignalsFrame::TSignalsFrame(QWidget* parent) : TTabFrame(parent) {
    setObjectName("SignalsFrame");
    resize(737, 454);
    QFont tahoma(QtCanvas::familyFor("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    // An error can be reported in the middle of painting, where a message box would start an event
    // loop inside the paint event. The text is stored and shown from the event loop instead. With
    // several errors the first timer shows them together and the later ones find the list empty.
    m_view.setErrorHandler([this](const std::string& text) {
        m_pendingErrors.push_back(text);
        QTimer::singleShot(0, this, &TSignalsFrame::showPendingErrors);
    });
    m_signalsImages = makeSignalsImages();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(m_toolBar);
    buildPanels();
    layout->addWidget(m_splitter, 1);
    buildMenus();
    // Comes after the three build steps because reset and applyChanges use the force edit, both
    // scroll boxes, the header and the tool bar's actions.
    reset(true);
    applyChanges();
}

TSignalsFrame::~TSignalsFrame() = default;

void TSignalsFrame::buildToolBar() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName("SignalsToolBar");
    m_toolBar->setIconSize(QSize(16, 16));
    // The starting state is set before the caller connects the action, so building the bar runs
    // none of the handlers. The object name is what action() searches for.
    auto button = [this](const char* name, const QString& text, const QString& hint, bool checkable,
                         bool down) {
        QAction* a = m_toolBar->addAction(text);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setCheckable(checkable);
        a->setChecked(down);
        return a;
    };
    m_upButton = button("UpButton", "Up", "Pop Context", false, false);
    m_upButton->setEnabled(false);
    connect(m_upButton, &QAction::triggered, this, [this] {
        // An empty parent path means there is nowhere to go up to, and the current path stays.
        const std::string parent = m_view.parentPath();
        if (!parent.empty()) {
            setPath(parent);
        }
    });
    m_pathEdit = new QLineEdit("/", m_toolBar);
    m_pathEdit->setObjectName("PathEdit");
    m_pathEdit->setToolTip("Current Instance");
    // Narrow enough that every button still fits beside it at the main
    // window's default size.
    m_pathEdit->setFixedWidth(160);
    m_toolBar->addWidget(m_pathEdit);
    connect(m_pathEdit, &QLineEdit::returnPressed, this, [this] {
        setPath(toStdString(m_pathEdit->text()));
        m_signalsScrollBox->setFocus();
    });
    // eventFilter uses this to put the current path back when Escape is pressed.
    m_pathEdit->installEventFilter(this);
    m_toolBar->addSeparator();
    m_folderButton = button("FolderButton", "Sub", "Show Subnodes", true, true);
    m_inputButton = button("InputButton", "In", "Show Inputs", true, true);
    m_localButton = button("LocalButton", "Loc", "Show Locals", true, true);
    m_outputButton = button("OutputButton", "Out", "Show Outputs", true, true);
    for (QAction* a : {m_folderButton, m_inputButton, m_localButton, m_outputButton}) {
        connect(a, &QAction::triggered, this, &TSignalsFrame::filterButtonClick);
    }
    m_toolBar->addSeparator();
    m_gridButton = button("GridButton", "Grid", "Show Grid", true, true);
    connect(m_gridButton, &QAction::triggered, this, [this](bool down) {
        // Assigning the field does not tell the view that something changed, so layoutGraph is
        // called before applyChanges looks for work to do.
        m_view.showGrid = down;
        m_view.layoutGraph();
        applyChanges();
    });
    m_separateButton = button("SeparateButton", "Split", "Split View", true, true);
    m_jointButton = button("JointButton", "Joint", "Joint View", true, false);
    // The group is exclusive by default, so checking one of the two view buttons unchecks the
    // other.
    auto* views = new QActionGroup(this);
    views->addAction(m_separateButton);
    views->addAction(m_jointButton);
    // `triggered` answers a click but not setChecked, so setSplitView and setJointView call these
    // handlers themselves after checking a button.
    connect(m_separateButton, &QAction::triggered, this, &TSignalsFrame::SeparateButtonClick);
    connect(m_jointButton, &QAction::triggered, this, &TSignalsFrame::JointButtonClick);
    m_scrollButton = button("ScrollButton", "Auto", "Auto Scroll", true, true);
    // `toggled` also follows setChecked, so the view's autoScroll stays in step when program code
    // changes the button.
    connect(m_scrollButton, &QAction::toggled, this, [this](bool down) { m_view.autoScroll = down; });
    m_toolBar->addSeparator();
    m_zoomOutButton = button("ZoomOutButton", "-", "Zoom Out", false, false);
    m_zoomInButton = button("ZoomInButton", "+", "Zoom In", false, false);
    m_restoreZoomButton = button("RestoreZoomButton", "1:1", "Restore Zoom", false, false);
    connect(m_zoomOutButton, &QAction::triggered, this, [this] {
        m_view.zoomOut();
        applyChanges();
    });
    connect(m_zoomInButton, &QAction::triggered, this, [this] {
        m_view.zoomIn();
        applyChanges();
    });
    connect(m_restoreZoomButton, &QAction::triggered, this, [this] {
        m_view.restoreZoom();
        applyChanges();
    });
    // The settings writer's button stays hidden.
    m_toolBar->addSeparator()->setVisible(false);
    m_saveButton = button("SaveButton", "Save", "Save Signal Settings", false, false);
    m_saveButton->setVisible(false);
    connect(m_saveButton, &QAction::triggered, this, [this] {
        // An exception must not travel through Qt's event dispatch, so a failed save is shown
        // here.
        try {
            saveSettings();
        } catch (const ApplicationException& e) {
            showError(e);
        }
    });
}

void TSignalsFrame::buildPanels() {
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);

    m_signalsPanel = new QWidget(m_splitter);
    m_signalsPanel->setObjectName("SignalsPanel");
    auto* left = new QVBoxLayout(m_signalsPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    // This model holds nothing but column titles. The header gives the user sections to drag and
    // resize, while the rows are painted by hand from the columns that rebuildColumns reads off
    // the header.
    m_headerModel = new QStandardItemModel(0, 0, this);
    m_signalsHeader = new QHeaderView(Qt::Horizontal, m_signalsPanel);
    m_signalsHeader->setObjectName("SignalsHeader");
    m_signalsHeader->setModel(m_headerModel);
    m_signalsHeader->setFixedHeight(18);
    m_signalsHeader->setSectionsMovable(true);
    m_signalsHeader->setStretchLastSection(true);
    m_signalsHeader->setMinimumSectionSize(8);
    m_signalsHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    m_signalsHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const Column& c : m_view.getColumns()) {
        const int logical = m_headerModel->columnCount();
        m_headerModel->insertColumn(logical);
        m_headerModel->setHorizontalHeaderItem(logical, new QStandardItem(SignalsView::columnText(c.type)));
        m_signalsHeader->resizeSection(logical, c.width);
    }
    // A repaint is enough after a resize, because paintSignalsBox reads the new widths from the
    // header before it draws.
    connect(m_signalsHeader, &QHeaderView::sectionResized, this, [this] { m_signalsBox->update(); });
    connect(m_signalsHeader, &QHeaderView::sectionMoved, this, &TSignalsFrame::SignalsHeaderSectionEndDrag);
    left->addWidget(m_signalsHeader);

    m_signalsScrollBox = new TQuentaScrollBox(m_signalsPanel);
    m_signalsScrollBox->setObjectName("SignalsScrollBox");
    m_signalsScrollBox->setFrameShape(QFrame::NoFrame);
    m_signalsScrollBox->setBackgroundRole(QPalette::Base);
    m_signalsScrollBox->setFocusPolicy(Qt::StrongFocus);
    // The box below is kept as wide as the viewport, so there is nothing to scroll sideways.
    m_signalsScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent: setWidget hands it to the scroll area, which then owns it. Its size
    // is not managed by the area; applyChanges sets it from the rows, and eventFilter follows the
    // viewport's width.
    m_signalsBox = new TQuentaPaintBox();
    m_signalsBox->setObjectName("SignalsBox");
    m_signalsBox->setOpaque(true);
    m_signalsScrollBox->setWidget(m_signalsBox);
    left->addWidget(m_signalsScrollBox, 1);
    connect(m_signalsBox, &TQuentaPaintBox::painted, this, &TSignalsFrame::paintSignalsBox);
    connect(m_signalsBox, &TQuentaPaintBox::mousePressed, this, &TSignalsFrame::SignalsBoxMouseDown);
    connect(m_signalsBox, &TQuentaPaintBox::mouseReleased, this, &TSignalsFrame::SignalsBoxClick);
    connect(m_signalsBox, &TQuentaPaintBox::mouseDoubleClicked, this, &TSignalsFrame::SignalsBoxDblClick);
    m_signalsScrollBox->viewport()->installEventFilter(this);
    m_signalsBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // The edit is a child of the viewport, not of the painted box, so its place is counted from
    // the viewport's corner and forceClicked has to take off the scroll position. Being created
    // after the box, it lies above it.
    m_forceEdit = new QLineEdit(m_signalsScrollBox->viewport());
    m_forceEdit->setObjectName("ForceEdit");
    m_forceEdit->setFrame(false);
    m_forceEdit->resize(105, forceEditHeight);
    m_forceEdit->hide();
    m_forceEdit->installEventFilter(this);
    connect(m_forceEdit, &QLineEdit::returnPressed, this, &TSignalsFrame::commitForceEdit);

    auto* graphPanel = new QWidget(m_splitter);
    graphPanel->setObjectName("GraphPanel");
    auto* right = new QVBoxLayout(graphPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    m_scaleBox = new TQuentaPaintBox(graphPanel);
    m_scaleBox->setObjectName("ScaleBox");
    m_scaleBox->setOpaque(true);
    m_scaleBox->setFixedHeight(18);
    connect(m_scaleBox, &TQuentaPaintBox::painted, this, &TSignalsFrame::paintScaleBox);
    connect(m_scaleBox, &TQuentaPaintBox::mousePressed, this, &TSignalsFrame::ScaleBoxMouseDown);
    right->addWidget(m_scaleBox);
    m_graphScrollBox = new TQuentaScrollBox(graphPanel);
    m_graphScrollBox->setObjectName("GraphScrollBox");
    m_graphScrollBox->setFrameShape(QFrame::NoFrame);
    m_graphScrollBox->setBackgroundRole(QPalette::Base);
    m_graphScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_graphScrollBox->setContextMenuPolicy(Qt::CustomContextMenu);
    m_graphBox = new TQuentaPaintBox();
    m_graphBox->setObjectName("GraphBox");
    m_graphBox->setOpaque(true);
    // Without tracking, moves arrive only while a button is held, so GraphBoxMouseMove sees drags
    // and not plain hovering.
    m_graphBox->setMouseTracking(false);
    m_graphScrollBox->setWidget(m_graphBox);
    connect(m_graphBox, &TQuentaPaintBox::painted, this, &TSignalsFrame::paintGraphBox);
    connect(m_graphBox, &TQuentaPaintBox::mousePressed, this, &TSignalsFrame::GraphBoxMouseDown);
    connect(m_graphBox, &TQuentaPaintBox::mouseMoved, this, &TSignalsFrame::GraphBoxMouseMove);
    connect(m_graphBox, &TQuentaPaintBox::mouseReleased, this, &TSignalsFrame::GraphBoxMouseUp);
    m_graphScrollBox->viewport()->installEventFilter(this);
    right->addWidget(m_graphScrollBox, 1);
    m_horzScrollBar = new QScrollBar(Qt::Horizontal, graphPanel);
    m_horzScrollBar->setObjectName("HorzScrollBar");
    // The same rule as in updateScrollBar: the upper end is the maximum less the page, here a page
    // of 1.
    m_horzScrollBar->setRange(0, ScrollBarState::maximum - 1);
    m_horzScrollBar->setPageStep(1);
    m_horzScrollBar->setEnabled(false);
    m_horzScrollBar->setFocusPolicy(Qt::NoFocus);
    connect(m_horzScrollBar, &QAbstractSlider::actionTriggered, this, &TSignalsFrame::HorzScrollBarScroll);
    right->addWidget(m_horzScrollBar);
    // The plot's rows end above the horizontal bar, so the list's must end
    // as high: else the list's end leaves the last band under the bar, and
    // the plot's end leaves the list a bar behind.
    m_barSpacer = new QWidget(m_signalsPanel);
    m_barSpacer->setObjectName("BarSpacer");
    // A first guess from the size hint; eventFilter copies the bar's real height once the bar is
    // laid out.
    m_barSpacer->setFixedHeight(m_horzScrollBar->sizeHint().height());
    left->addWidget(m_barSpacer);
    m_horzScrollBar->installEventFilter(this);

    // The two lists scroll together outside the joint view.
    connect(m_signalsScrollBox, &TQuentaScrollBox::vertScroll, this, [this] {
        if (!m_view.isJointView()) {
            m_graphScrollBox->verticalScrollBar()->setValue(m_signalsScrollBox->verticalScrollBar()->value());
        }
    });
    connect(m_graphScrollBox, &TQuentaScrollBox::vertScroll, this, [this] {
        if (!m_view.isJointView()) {
            m_signalsScrollBox->verticalScrollBar()->setValue(m_graphScrollBox->verticalScrollBar()->value());
        }
    });
    m_splitter->addWidget(m_signalsPanel);
    m_splitter->addWidget(graphPanel);
    m_splitter->setStretchFactor(1, 1);
    // Shares out the frame's starting width of 737: 384 for the list and 353 for the plot.
    m_splitter->setSizes({384, 737 - 384});
}

void TSignalsFrame::buildMenus() {
    m_columnsMenu = new QMenu(this);
    m_columnsMenu->setObjectName("ColumnsMenu");
    for (ColumnType type : {ColumnType::Type, ColumnType::Value, ColumnType::Force, ColumnType::Display}) {
        QAction* item = m_columnsMenu->addAction(SignalsView::columnText(type));
        // showColumn and hideColumn look the entry up by this name, the column's title followed by
        // "Item", to keep its tick in step with the header.
        item->setObjectName(QString(SignalsView::columnText(type)) + "Item");
        item->setCheckable(true);
        item->setChecked(type != ColumnType::Display);
        // `triggered` does not follow setChecked, so the ticks that showColumn and hideColumn set
        // do not lead back into columnItemClick.
        connect(item, &QAction::triggered, this,
                [this, type](bool ticked) { columnItemClick(type, ticked); });
        if (type == ColumnType::Force) {
            m_forceItem = item;
        }
    }
    connect(m_signalsHeader, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_columnsMenu->popup(m_signalsHeader->mapToGlobal(at)); });

    m_graphMenu = new QMenu(this);
    m_graphMenu->setObjectName("GraphMenu");
    m_zoomOutCompletelyItem =
        m_graphMenu->addAction("Zoom Out Completely", this, [this] { zoomOutCompletely(); });
    m_graphMenu->addAction("Zoom Out Horizontally", this, [this] {
        m_view.zoomOutHorizontally();
        applyChanges();
    });
    m_graphMenu->addAction("Zoom To 100% Horizontally", this, [this] {
        m_view.zoomTo100();
        applyChanges();
    });
    m_zoomOutVerticallyItem = m_graphMenu->addAction("Zoom Out Vertically", this, [this] {
        m_view.zoomOutVertically();
        applyChanges();
    });
    connect(m_graphMenu, &QMenu::aboutToShow, this, &TSignalsFrame::GraphMenuPopup);

    m_signalsMenu = new QMenu(this);
    m_signalsMenu->setObjectName("SignalsMenu");
    m_unforceItem = m_signalsMenu->addAction("Unforce", this, &TSignalsFrame::UnforceItemClick);
    m_unforceItem->setObjectName("UnforceItem");
    // Asked each time the menu opens, since the right press has just selected a row through
    // runListClick and the answer may differ from the last one.
    connect(m_signalsMenu, &QMenu::aboutToShow, this,
            [this] { m_unforceItem->setEnabled(m_view.canUnforce()); });
    connect(m_signalsBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_signalsMenu->popup(m_signalsBox->mapToGlobal(at)); });
    connect(m_graphScrollBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_graphMenu->popup(m_graphScrollBox->mapToGlobal(at)); });
}

QAction* TSignalsFrame::action(const char* name) const {
    return findChild<QAction*>(name);
}

// ---- Operations ----

void TSignalsFrame::setModel(SignalsModel* model, Controller* controller) {
    m_controller = controller;
    m_view.setModel(model);
    if (model && !model->isDynamic()) {
        rebuildColumns();
        hideColumn(ColumnType::Force);
        m_forceItem->setEnabled(false);
    } else {
        m_forceItem->setEnabled(true);
    }
    applyChanges();
}

void TSignalsFrame::reset(bool applyForcesWithoutAsking) {
    // The edit belongs to a row of the present list, so it closes before the view is reset.
    closeForceEdit();
    m_view.reset();
    // Stays empty when no question is wanted; otherwise it puts the question to the user and
    // returns the answer.
    std::function<bool()> ask;
    if (!applyForcesWithoutAsking) {
        ask = [] { return askYesNo("Apply Force Values", "Apply force values from last session?"); };
    }
    m_view.applyStoredForces(ask);
    applyChanges();
}

// Sets the unchanged path again, so that the rows are made anew under changed filters or settings.
void TSignalsFrame::reloadPath() {
    setPath(m_view.getPath());
}

void TSignalsFrame::setPath(const std::string& path) {
    m_view.setPath(path);
    applyChanges();
}

// Hides QWidget::update: on a frame this brings the view up to date with its model, and a bare
// repaint is what refresh does.
void TSignalsFrame::update() {
    m_view.update();
    applyChanges();
}

// Hides QWidget::setCursor: `instant` is a place in the recorded data, not a mouse pointer shape.
void TSignalsFrame::setCursor(uint32_t instant) {
    m_view.setCursor(instant);
    applyChanges();
}

void TSignalsFrame::zoomOutCompletely() {
    m_view.zoomOutCompletely();
    applyChanges();
}

void TSignalsFrame::setTimeAxis(bool showTime, float sampleTime, bool firstIsTime, float startTime) {
    m_view.setTimeAxis(showTime, sampleTime, firstIsTime, startTime);
    applyChanges();
}

void TSignalsFrame::setSplitView() {
    // setChecked does not raise `triggered`, so the handler that switches the view is called by
    // hand.
    m_separateButton->setChecked(true);
    SeparateButtonClick();
}

void TSignalsFrame::setJointView() {
    m_jointButton->setChecked(true);
    JointButtonClick();
}

// The header decides the order and widths of the columns, and the view gets a copy of them here.
// The walk goes by visual position: after the third section is dragged to the front, visual 0 is
// logical 2. Call this before using the view's columns or columnLeft, or a drag or resize since
// the last copy is missed.
void TSignalsFrame::rebuildColumns() {
    std::vector<Column> columns;
    for (int visual = 0; visual < m_signalsHeader->count(); ++visual) {
        const int logical = m_signalsHeader->logicalIndex(visual);
        const std::string text = toStdString(m_headerModel->headerData(logical, Qt::Horizontal).toString());
        if (std::optional<ColumnType> type = SignalsView::columnType(text)) {
            columns.push_back({*type, m_signalsHeader->sectionSize(logical)});
        }
    }
    m_view.setColumns(std::move(columns));
}

void TSignalsFrame::showEvent(QShowEvent* event) {
    TTabFrame::showEvent(event);
    // Columns shown or hidden before the tab had a size of its own (a data
    // tab's view is chosen before it is placed) moved the splitter against
    // sizes it did not have yet.
    if (!m_listFitted) {
        // Done at the first showing only, so later ones leave a splitter that the user has moved
        // alone.
        m_listFitted = true;
        fitListToColumns();
    }
}

void TSignalsFrame::fitListToColumns() {
    rebuildColumns();
    // Columns of 193, 64 and a last one of 10 give 193 + 64 + 64 = 321, because the last counts
    // for at least the default width.
    int width = 0;
    const std::vector<Column>& columns = m_view.getColumns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // The last section stretches over what the panel has left, however narrow.
        width += c + 1 < columns.size() ? columns[c].width : std::max(columns[c].width, defaultColumnWidth);
    }
    width += 2 * m_signalsScrollBox->frameWidth();
    // At least one pixel more than the list needs, so the plot's share cannot become zero or
    // negative in a narrow splitter.
    const int total = std::max(m_splitter->width() - m_splitter->handleWidth(), width + 1);
    m_splitter->setSizes({width, total - width});
}

void TSignalsFrame::showColumn(ColumnType type, int width) {
    rebuildColumns();
    // A column that is already shown keeps its place and width, which holds the header to one
    // section for a type.
    for (const Column& c : m_view.getColumns()) {
        if (c.type == type) {
            return;
        }
    }
    // With stretching off while the panel widens, the new space is left for the added section
    // instead of going to the old last one. It goes back on once the new section has its width.
    m_signalsHeader->setStretchLastSection(false);
    QList<int> sizes = m_splitter->sizes();
    // The list grows at the plot's cost, whose share stops at 0: sizes 300 and 400 with a column
    // of 64 become 364 and 336.
    sizes[0] += width;
    sizes[1] = std::max(0, sizes[1] - width);
    m_splitter->setSizes(sizes);
    const int logical = m_headerModel->columnCount();
    m_headerModel->insertColumn(logical);
    m_headerModel->setHorizontalHeaderItem(logical, new QStandardItem(SignalsView::columnText(type)));
    m_signalsHeader->resizeSection(logical, width);
    m_signalsHeader->setStretchLastSection(true);
    if (QAction* item = findChild<QAction*>(QString(SignalsView::columnText(type)) + "Item")) {
        item->setChecked(true);
    }
    rebuildColumns();
    m_signalsBox->update();
}

void TSignalsFrame::hideColumn(ColumnType type) {
    for (int logical = 0; logical < m_headerModel->columnCount(); ++logical) {
        if (m_headerModel->headerData(logical, Qt::Horizontal).toString() != SignalsView::columnText(type)) {
            continue;
        }
        const int width = m_signalsHeader->sectionSize(logical);
        // The section is removed from the model and not merely hidden, so rebuildColumns no longer
        // finds its title and the column leaves the view.
        m_headerModel->removeColumn(logical);
        QList<int> sizes = m_splitter->sizes();
        // The plot's share is worked out first, while sizes[0] still has its old value, and so the
        // sum is kept: 50 and 687 less a column of 64 become 0 and 737.
        sizes[1] += std::min(width, sizes[0]);
        sizes[0] = std::max(0, sizes[0] - width);
        m_splitter->setSizes(sizes);
        if (QAction* item = findChild<QAction*>(QString(SignalsView::columnText(type)) + "Item")) {
            item->setChecked(false);
        }
        rebuildColumns();
        m_signalsBox->update();
        // Stops here because the removal has shifted the logical numbers of the sections behind
        // this one.
        return;
    }
}

void TSignalsFrame::columnItemClick(ColumnType type, bool ticked) {
    if (ticked) {
        showColumn(type, defaultColumnWidth);
    } else {
        hideColumn(type);
    }
}

void TSignalsFrame::SignalsHeaderSectionEndDrag() {
    // Re-lay the header so that the last section (in its new place) stretches.
    m_signalsHeader->setStretchLastSection(false);
    m_signalsHeader->setStretchLastSection(true);
    rebuildColumns();
    m_signalsBox->update();
}

// ---- Focus and commands ----

bool TSignalsFrame::isFocused() {
    // The open force edit counts too, so typing a value does not look as if the frame had lost the
    // focus.
    return m_signalsScrollBox->hasFocus() || m_signalsBox->hasFocus() || m_forceEdit->hasFocus();
}

void TSignalsFrame::setFocus() {
    m_signalsScrollBox->setFocus();
}

// The clipboard commands act on the force edit alone, so they are enabled only while it is
// visible.
bool TSignalsFrame::isCommandEnabled(int id) {
    if (id == CA_CUT || id == CA_COPY || id == CA_PASTE) {
        return m_forceEdit->isVisible();
    }
    return id == CA_EXPORTCSV || id == CA_PRINT;
}

void TSignalsFrame::executeCommand(int id) {
    switch (id) {
    case CA_EXPORTCSV:
        exportCsv();
        break;
    case CA_PRINT:
        print();
        break;
    case CA_CUT:
    case CA_COPY:
    case CA_PASTE:
        if (m_forceEdit->isVisible()) {
            id == CA_CUT ? m_forceEdit->cut() : id == CA_COPY ? m_forceEdit->copy() : m_forceEdit->paste();
        }
        break;
    default:
        break;
    }
}

void TSignalsFrame::keyDown(int key) {
    // The call passes a bare key code, so the state of Ctrl is read from the application. Without
    // Ctrl the arrows do not move the cursor.
    if (!(QGuiApplication::keyboardModifiers() & Qt::ControlModifier)) {
        return;
    }
    if (key == Qt::Key_Left) {
        m_view.cursorBack();
    } else if (key == Qt::Key_Right) {
        m_view.cursorForward();
    }
    applyChanges();
}

// Repaints both boxes without asking the view for changes. The plot is copied from the kept
// bitmap, apart from the columns that the view has marked dirty.
void TSignalsFrame::refresh() {
    m_signalsBox->update();
    m_graphBox->update();
}

// ---- Forcing ----

void TSignalsFrame::forceClicked(int row) {
    // The view decides what a click in the Force column does: it returns the text to edit, or
    // nothing when the force is already dealt with.
    const std::optional<std::string> text = m_view.startForce(row);
    if (!text) {
        return; // a bool signal toggled at once
    }
    // The edit opens over the first column of the clicked column's type.
    const std::vector<Column>& columns = m_view.getColumns();
    const Column clicked = columns[std::size_t(m_view.getClickedColumn())];
    int first = 0;
    // Ends without a bounds check, because the clicked column is itself in the list and matches at
    // the latest.
    while (columns[std::size_t(first)].type != clicked.type) {
        ++first;
    }
    const int left = m_view.columnLeft(first) + 4;
    // From box to viewport coordinates: with rows 16 pixels high, row 5 starts at 80, and a list
    // scrolled by 32 shows it at 48.
    const int top = row * m_view.getRowHeight() - m_signalsScrollBox->verticalScrollBar()->value();
    // The edit is 10 pixels narrower than the column, ends inside the viewport and is at least 32
    // wide: a column of 64 gives 54 where there is room, one of 20 gives 32 and not 10.
    const int width =
        std::max(32, std::min(clicked.width - 10, m_signalsScrollBox->viewport()->width() - left - 1));
    m_forceEdit->setGeometry(left, top, width, forceEditHeight);
    m_forceEdit->setText(toQString(*text));
    m_forceEdit->show();
    m_forceEdit->setFocus();
    // Typing replaces the shown value rather than extending it; a value
    // longer than the cell shows its first digits.
    const int length = int(m_forceEdit->text().size());
    // Selecting backwards from the end leaves the text cursor at position 0, so the start of a
    // long value is in sight; selectAll would leave it at the end.
    m_forceEdit->setSelection(length, -length);
}

// Return leads here. Escape and a lost focus are handled in eventFilter, which closes the edit and
// drops the typed text.
void TSignalsFrame::commitForceEdit() {
    try {
        m_view.commitForce(toStdString(m_forceEdit->text()));
    } catch (const ApplicationException& e) {
        // The edit stays open for correction.
        showError(e);
        return;
    }
    closeForceEdit();
    applyChanges();
}

// Does nothing while no edit is visible, so callers need not check first, and the focus is not
// pulled to the list without cause.
void TSignalsFrame::closeForceEdit() {
    if (m_forceEdit && m_forceEdit->isVisible()) {
        m_forceEdit->hide();
        m_signalsScrollBox->setFocus();
    }
}

void TSignalsFrame::UnforceItemClick() {
    m_view.unforceSelected();
    applyChanges();
}

// ---- Views and filters ----

void TSignalsFrame::filterButtonClick() {
    // Reads the four buttons again whichever was clicked; the new filters reach the rows through
    // reloadPath.
    m_view.showFolders = m_folderButton->isChecked();
    m_view.showInputs = m_inputButton->isChecked();
    m_view.showLocals = m_localButton->isChecked();
    m_view.showOutputs = m_outputButton->isChecked();
    reloadPath();
}

void TSignalsFrame::SeparateButtonClick() {
    m_view.selectSplitView();
    rebuildColumns();
    hideColumn(ColumnType::Display);
    applyChanges();
    // In the joint view the two boxes scroll apart, so the plot takes over the list's position
    // here. This comes after applyChanges, which gives the graph box its new height: a scroll bar
    // cuts a value to its present range.
    m_graphScrollBox->verticalScrollBar()->setValue(m_signalsScrollBox->verticalScrollBar()->value());
}

void TSignalsFrame::JointButtonClick() {
    m_view.selectJointView();
    // The Display column carries the tick and the colour of each signal, and SeparateButtonClick
    // removes it again.
    showColumn(ColumnType::Display, defaultColumnWidth);
    applyChanges();
}

void TSignalsFrame::GraphMenuPopup() {
    m_zoomOutCompletelyItem->setEnabled(m_view.isJointView());
    m_zoomOutVerticallyItem->setEnabled(m_view.isJointView());
}

// ---- Repainting ----

void TSignalsFrame::showPendingErrors() {
    std::vector<std::string> errors;
    // The list is emptied before the first message opens. A message box runs the event loop, and
    // an error reported meanwhile goes to the fresh list and its own timer instead of changing the
    // one being walked.
    errors.swap(m_pendingErrors);
    for (const std::string& text : errors) {
        showError(text);
    }
}

// Carries the view's changes to the widgets. The view keeps the state and notes in flags what has
// changed; the frame's operations and mouse handlers change the view and then end here. Layout
// comes first, because it can replace the bitmap and mark the plot dirty before the repaints are
// asked for. A change made without this call stays invisible until the next one.
void TSignalsFrame::applyChanges() {
    const unsigned changes = m_view.takeChanges();
    if (changes & SignalsView::LayoutChanged) {
        const int boxHeight = m_view.graphBoxHeight();
        if (m_graphBox->width() != m_view.graphBoxWidth() || m_graphBox->height() != boxHeight) {
            m_graphBox->resize(m_view.graphBoxWidth(), boxHeight);
        }
        // The bitmap covers the plot's width but only a strip of its height around the scrolled
        // position, so a long list of signals does not need an image of its full height.
        const PlotStrip strip = m_view.keptStrip(m_graphScrollBox->verticalScrollBar()->value(), m_keptStrip);
        const QSize bitmap(m_view.plotWidth(), strip.height);
        if (m_graphBitmap.size() != bitmap) {
            // A new image is blank, so its whole width is marked dirty: for 400 columns, 0 to 399.
            // When the size is unchanged, m_keptStrip keeps its old value even if the list has
            // scrolled, and redrawPlot moves the contents.
            m_graphBitmap = QImage(bitmap, QImage::Format_RGB32);
            m_graphBitmap.fill(Qt::white);
            m_keptStrip = strip;
            m_view.invalidateRange(0, bitmap.width() - 1);
        }
    }
    if (changes & SignalsView::ListChanged) {
        // The box is as high as the rows together, and that height gives the scroll bar its range:
        // 20 rows of 16 pixels make 320.
        const int height = int(m_view.getRows().size()) * m_view.getRowHeight();
        const int width = m_signalsScrollBox->viewport()->width();
        if (m_signalsBox->height() != height || m_signalsBox->width() != width) {
            m_signalsBox->resize(width, height);
        }
        m_signalsBox->update();
    } else if (changes & SignalsView::ValuesChanged) {
        // A moved cursor changes only the Value columns.
        rebuildColumns();
        const std::vector<Column>& columns = m_view.getColumns();
        for (int c = 0; c < int(columns.size()); ++c) {
            if (columns[std::size_t(c)].type == ColumnType::Value) {
                m_signalsBox->update(m_view.columnLeft(c), 0, columns[std::size_t(c)].width,
                                     m_signalsBox->height());
            }
        }
    }
    if (changes & (SignalsView::GraphChanged | SignalsView::LayoutChanged)) {
        m_graphBox->update();
    }
    if (changes & (SignalsView::ScaleChanged | SignalsView::LayoutChanged)) {
        m_scaleBox->update();
    }
    if (changes & (SignalsView::ScrollBarChanged | SignalsView::LayoutChanged)) {
        updateScrollBar();
    }
    if (changes & SignalsView::PathChanged) {
        m_pathEdit->setText(toQString(m_view.getPath()));
        // At the root there is no parent to go up to.
        m_upButton->setEnabled(m_view.getPath() != "/");
    }
    // Set on each call, whatever the flags say, as the zoom limits are not tied to one of the
    // flags above.
    m_zoomInButton->setEnabled(m_view.zoomInEnabled());
    m_zoomOutButton->setEnabled(m_view.zoomOutEnabled());
}

void TSignalsFrame::updateScrollBar() {
    const ScrollBarState state = m_view.scrollBar();
    // Setting the range and value below must not read as the user's scrolling.
    m_updatingScrollBar = true;
    m_horzScrollBar->setEnabled(state.enabled);
    if (state.enabled) {
        m_horzScrollBar->setPageStep(state.pageSize);
        // The upper end leaves room for one page, so position plus page cannot pass the maximum. A
        // disabled bar keeps its old range and value.
        m_horzScrollBar->setRange(0, ScrollBarState::maximum - state.pageSize);
        m_horzScrollBar->setValue(state.position);
    }
    m_updatingScrollBar = false;
}

void TSignalsFrame::HorzScrollBarScroll(int action) {
    if (m_updatingScrollBar) {
        return;
    }
    // Dragging the thumb, the wheel and jumps to either end have no case of their own and stay
    // Position, which uses the slider's new place.
    ScrollAction what = ScrollAction::Position;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        what = ScrollAction::LineDown;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        what = ScrollAction::LineUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        what = ScrollAction::PageDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        what = ScrollAction::PageUp;
        break;
    case QAbstractSlider::SliderNoAction:
        return;
    default:
        break;
    }
    // actionTriggered comes before the bar's value changes, so sliderPosition, and not value,
    // holds the place asked for.
    m_view.scrollBarAction(what, m_horzScrollBar->sliderPosition());
    applyChanges();
    // The bar keeps the position that the scrolling gave it.
    m_horzScrollBar->setSliderPosition(m_view.scrollBar().position);
}

void TSignalsFrame::paintSignalsBox(QPainter& painter) {
    const QRect area = m_signalsBox->rect();
    // The box is marked opaque, so Qt does not erase it; without this fill, old pixels would stay
    // below and beside the rows.
    painter.fillRect(area, palette().color(QPalette::Base));
    SignalsModel* model = m_view.getModel();
    if (!model) {
        return;
    }
    // A resized section asks for no more than a repaint, so this is where its new width reaches
    // the view.
    rebuildColumns();
    QFont font(QtCanvas::familyFor("Tahoma"));
    font.setPixelSize(listFontPixels);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int ascent = metrics.ascent();
    const std::vector<SignalLine>& rows = m_view.getRows();
    const std::vector<Column>& columns = m_view.getColumns();
    const bool dynamic = model->isDynamic();
    // Only the rows in sight of the scroll box are drawn.
    const QRect shown = m_signalsBox->visibleRegion().boundingRect();
    const int firstRow = std::max(0, shown.top() / m_view.getRowHeight());
    const int endRow = std::min(int(rows.size()), shown.bottom() / m_view.getRowHeight() + 1);
    // Reading a value can fail, and an exception must not leave a paint event. The rows after the
    // failing one stay empty in this painting, and the message goes to the view's error report.
    try {
        for (int r = firstRow; r < endRow; ++r) {
            const SignalLine& row = rows[std::size_t(r)];
            const int y = r * m_view.getRowHeight();
            if (row.selected) {
                painter.fillRect(0, y, area.width(), m_view.getRowHeight(),
                                 palette().color(QPalette::Highlight));
            }
            painter.setPen(row.selected ? Qt::white : Qt::black);
            int x = 0;
            for (const Column& c : columns) {
                // Saved for each cell, so its clip, which cuts text longer than the column, and
                // its changed pens and brushes end with it.
                painter.save();
                painter.setClipRect(x, y, c.width, m_view.getRowHeight());
                if (row.isFolder) {
                    if (c.type == ColumnType::Signal) {
                        painter.drawPixmap(x + 4, y, m_signalsImages[1]);
                        painter.drawText(x + 22, y + 2 + ascent, toQString(row.folderName));
                    }
                } else {
                    const int i = row.signalIndex;
                    switch (c.type) {
                    case ColumnType::Signal: {
                        const int icon = SignalsView::iconIndex(
                            std::string(scalarTypeName(model->getType(i))), model->getKind(i));
                        painter.drawPixmap(x + 4, y, m_signalsImages[std::size_t(icon)]);
                        painter.drawText(x + 22, y + 2 + ascent, toQString(model->getName(i)));
                        break;
                    }
                    case ColumnType::Type:
                        painter.drawText(x + 5, y + 2 + ascent,
                                         toQString(std::string(scalarTypeName(model->getType(i)))));
                        break;
                    case ColumnType::Value:
                        painter.drawText(x + 5, y + 2 + ascent, toQString(m_view.valueText(row)));
                        break;
                    case ColumnType::Force:
                        // isForced is asked of a dynamic model only; for another one the cell
                        // stays empty.
                        if (dynamic && model->isForced(i)) {
                            painter.drawText(x + 5, y + 2 + ascent,
                                             toQString(m_view.forces[model->getFullName(i)]));
                        }
                        break;
                    case ColumnType::Display:
                        painter.fillRect(x + 5, y + 2, 12, 12, Qt::white);
                        painter.setPen(Qt::black);
                        // A rectangle drawn with a one-pixel pen covers one pixel more than its
                        // size, so 11 here matches the 12 by 12 fill.
                        painter.drawRect(x + 5, y + 2, 11, 11);
                        if (row.visible) {
                            painter.setPen(QPen(Qt::black, 2));
                            const QPoint tick[] = {{x + 7, y + 8}, {x + 10, y + 11}, {x + 14, y + 4}};
                            painter.drawPolyline(tick, 3);
                        }
                        painter.setPen(Qt::black);
                        painter.setBrush(SignalsPainter::colour(row.colour));
                        painter.drawRect(x + 25, y + 2, 11, 11);
                        painter.setBrush(Qt::NoBrush);
                        break;
                    }
                }
                painter.restore();
                x += c.width;
            }
        }
    } catch (const ApplicationException& e) {
        m_view.reportError(e.message);
    }
}

// Brings the kept bitmap up to date just before it is copied to the screen, in three steps: move
// the columns by the pending time shift, redraw the dirty columns, then move the rows if the list
// has scrolled. The dirty range is counted after the time shift, so the first two steps cannot
// change places.
void TSignalsFrame::redrawPlot() {
    if (m_graphBitmap.isNull()) {
        // With no bitmap there is nothing to redraw, and the range can be dropped: applyChanges
        // marks the full width dirty when it makes one.
        m_view.takeDirty();
        return;
    }
    const int shift = m_view.takePendingShift();
    const int width = m_graphBitmap.width();
    // A positive shift moves the picture left: with 400 columns and a shift of 10, columns 10 to
    // 399 go to 0 to 389 and the last ten are drawn anew. A shift of the full width or more leaves
    // nothing worth moving. Source and target overlap, hence memmove.
    if (shift != 0 && std::abs(shift) < width) {
        // Move the kept columns; the uncovered strip is dirty already.
        const int bytes = int(sizeof(QRgb));
        for (int y = 0; y < m_graphBitmap.height(); ++y) {
            uchar* line = m_graphBitmap.scanLine(y);
            if (shift > 0) {
                std::memmove(line, line + shift * bytes, std::size_t((width - shift) * bytes));
            } else {
                std::memmove(line - shift * bytes, line, std::size_t((width + shift) * bytes));
            }
        }
    }
    const std::optional<std::pair<int32_t, int32_t>> dirty = m_view.takeDirty();
    const int height = m_graphBitmap.height();
    const PlotStrip strip = m_view.keptStrip(m_graphScrollBox->verticalScrollBar()->value(), m_keptStrip);
    const int down = strip.top - m_keptStrip.top;
    // Redraws at the old strip position, because the rows have not moved yet. After a scroll of
    // the strip's height or more no old row survives, and the redraw at the end covers the full
    // width anyway.
    if (dirty && std::abs(down) < height) {
        paintKept(dirty->first, dirty->second, m_keptStrip.top, m_keptStrip.top + height);
    }
    if (down == 0) {
        return;
    }
    // The list scrolled out of the kept bands: keep the ones still in sight
    // and draw those that came into it.
    int from = strip.top;
    int to = strip.top + height;
    if (std::abs(down) < height) {
        const qsizetype line = m_graphBitmap.bytesPerLine();
        // Strip 300 high, top from 100 to 140: the picture moves up 40 lines and rows 400 to 440
        // are drawn. Top from 100 to 60: it moves down 40 lines and rows 60 to 100 are drawn.
        uchar* bits = m_graphBitmap.bits();
        if (down > 0) {
            std::memmove(bits, bits + down * line, std::size_t((height - down) * line));
            from = to - down;
        } else {
            std::memmove(bits - down * line, bits, std::size_t((height + down) * line));
            to = from - down;
        }
    }
    // Must be set before paintKept, which places its drawing by m_keptStrip.top.
    m_keptStrip = strip;
    paintKept(0, width - 1, from, to);
}

// Draws columns a to b, both included, and box rows from top up to but not including bottom. Box
// row m_keptStrip.top lands on the bitmap's first line. The clip keeps lines that run past the
// range from being drawn over columns that are still good.
void TSignalsFrame::paintKept(int a, int b, int top, int bottom) {
    if (bottom <= top || b < a) {
        return;
    }
    QPainter painter(&m_graphBitmap);
    painter.translate(0, -m_keptStrip.top);
    painter.setClipRect(QRect(a, top, b - a + 1, bottom - top));
    SignalsPainter::paintRows(painter, m_view, m_view.screenTarget(), a, b, m_view.showGrid,
                              m_view.rowsBetween(top, bottom));
}

void TSignalsFrame::paintGraphBox(QPainter& painter) {
    // Comes before m_keptStrip is read, as it may move the strip. The cursor and the rubber band
    // are drawn over the copied bitmap and not into it, so moving them needs no redrawing of the
    // waveforms.
    redrawPlot();
    const int left = m_view.plotLeft();
    const int keptTop = m_keptStrip.top;
    const int keptBottom = keptTop + m_graphBitmap.height();
    painter.drawImage(left, keptTop, m_graphBitmap);
    const int content = m_view.contentHeight();
    const QRect asked = m_graphBox->paintRect();
    // Bands outside the kept ones are asked for only by a grab of the whole
    // box: they are drawn for it and not kept.
    auto paintAside = [&](int top, int bottom) {
        if (bottom <= top || m_view.plotWidth() == 0) {
            return;
        }
        painter.save();
        painter.setClipRect(QRect(left, top, m_view.plotWidth(), bottom - top));
        painter.translate(left, 0);
        SignalsPainter::paintRows(painter, m_view, m_view.screenTarget(), 0, m_view.plotWidth() - 1,
                                  m_view.showGrid, m_view.rowsBetween(top, bottom));
        painter.restore();
    };
    // QRect::bottom is the last row inside, hence the + 1. With kept rows 100 to 400, contents of
    // 500 and rows 0 to 599 asked for, the two calls draw 0 to 100 and 400 to 500.
    paintAside(std::max(0, asked.top()), std::min({keptTop, content, asked.bottom() + 1}));
    paintAside(std::max(keptBottom, asked.top()), std::min(content, asked.bottom() + 1));
    // The box is opaque and may be higher than its rows, so the rest has to be filled here.
    if (content < m_graphBox->height()) {
        painter.fillRect(left, content, m_graphBox->width() - left, m_graphBox->height() - content,
                         palette().color(QPalette::Base));
    }
    if (m_view.isJointView() && m_view.getModel()) {
        PaintTarget target = m_view.screenTarget();
        // The value scale runs down the whole box.
        target.height = m_graphBox->height();
        SignalsPainter::paintVerticalScale(painter, m_view, target);
    }
    if (m_view.getModel() && m_view.getInstantCount() > 0) {
        // Kept in 64 bits until the range test has passed: at a high zoom the cursor can lie far
        // outside the box, beyond what an int holds.
        const int64_t x = m_view.cursorX();
        if (x >= left && x < m_graphBox->width()) {
            // White combined by exclusive or inverts the pixels below, so the line shows on the
            // background and on the traces alike.
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.setPen(QPen(Qt::white, 0));
            painter.drawLine(int(x), 0, int(x), m_graphBox->height() - 1);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    if (std::optional<PixelRect> band = m_view.rubberBand()) {
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // The band's right and bottom edges are exclusive and the pen adds a pixel: a band from 10
        // to 50 is drawn 39 wide and covers columns 10 to 49.
        painter.drawRect(band->left, band->top, band->right - band->left - 1, band->bottom - band->top - 1);
    }
}

void TSignalsFrame::paintScaleBox(QPainter& painter) {
    PaintTarget target = m_view.screenTarget();
    // In the joint view the time scale is shorter by the width of the value scale.
    target.width = m_scaleBox->width() - (m_view.isJointView() ? target.scaleWidth : 0);
    painter.fillRect(m_scaleBox->rect(), SignalsPainter::colour(target.background));
    SignalsPainter::paintHorizontalScale(painter, m_view, target);
}

// ---- Mouse ----

bool TSignalsFrame::eventFilter(QObject* watched, QEvent* event) {
    if (!m_graphScrollBox || !m_signalsScrollBox) {
        return TTabFrame::eventFilter(watched, event); // still being built
    }
    if (watched == m_graphScrollBox->viewport() && event->type() == QEvent::Wheel) {
        // Ctrl and the wheel zoom as the zoom buttons do; the plain wheel scrolls the rows.
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (wheel->angleDelta().y() > 0) {
                m_view.zoomIn();
            } else if (wheel->angleDelta().y() < 0) {
                m_view.zoomOut();
            }
            applyChanges();
            // Keeps the scroll area from scrolling the rows as well.
            return true;
        }
    } else if (watched == m_horzScrollBar) {
        if (event->type() == QEvent::Resize) {
            m_barSpacer->setFixedHeight(m_horzScrollBar->height());
        } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            // isHidden tells whether the bar itself was hidden, which isVisible does not while the
            // tab is out of sight.
            m_barSpacer->setVisible(!m_horzScrollBar->isHidden());
        }
    } else if (watched == m_graphScrollBox->viewport() && event->type() == QEvent::Resize) {
        const QSize size = m_graphScrollBox->viewport()->size();
        // The visible size of the plot decides its layout; applyChanges then resizes the box and,
        // if needed, the bitmap.
        m_view.setGraphSize(size.width(), size.height());
        applyChanges();
    } else if (watched == m_forceEdit) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            closeForceEdit();
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            // Hides the edit directly, because closeForceEdit would pull the focus back from the
            // widget that has just taken it.
            m_forceEdit->hide();
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
                // The press that took the focus reaches the list next: it must only close the edit.
                m_editClosedByPress = true;
                // The press is delivered before the timer fires. If it went to another widget, the
                // flag is cleared here and does not swallow a later click on the list.
                QTimer::singleShot(0, this, [this] { m_editClosedByPress = false; });
            }
        }
    } else if (watched == m_pathEdit) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_pathEdit->setText(toQString(m_view.getPath()));
            m_signalsScrollBox->setFocus();
            return true;
        }
    } else if (watched == m_signalsScrollBox->viewport()) {
        if (event->type() == QEvent::Resize) {
            // The scroll area does not resize the box itself; the height stays, since it depends
            // on the rows.
            m_signalsBox->resize(m_signalsScrollBox->viewport()->width(), m_signalsBox->height());
            m_signalsBox->update();
        } else if (event->type() == QEvent::MouseButtonPress) {
            // The box accepts presses on the rows, so the ones that arrive here fell on the empty
            // space below them.
            SignalsScrollBoxClick();
        }
    }
    return TTabFrame::eventFilter(watched, event);
}

void TSignalsFrame::SignalsScrollBoxClick() {
    // The press may already have hidden the edit by taking its focus, so the flag is looked at
    // besides the visibility. exchange clears it in the same step.
    if (m_forceEdit->isVisible() || std::exchange(m_editClosedByPress, false)) {
        closeForceEdit();
        return;
    }
    m_signalsScrollBox->setFocus();
    m_view.unselectAll();
    applyChanges();
}

void TSignalsFrame::runListClick(int x, int y, MouseButton button) {
    // The view finds the clicked column from x, so it needs the widths and order that the header
    // shows now.
    rebuildColumns();
    // clickList does the selecting and switching by itself and returns what needs a widget: a
    // colour dialog or the force edit. The selected row is read afterwards, as the click may have
    // changed it.
    const ListClick click = m_view.clickList(x, y, button);
    const int row = m_view.getSelectedRow();
    switch (click) {
    case ListClick::PickColour: {
        const QColor chosen =
            QColorDialog::getColor(SignalsPainter::colour(m_view.getRows()[std::size_t(row)].colour), this);
        // Cancelling the dialog gives an invalid colour, and the signal keeps the one it had.
        if (chosen.isValid()) {
            m_view.applyColour(row, toPlatform(chosen));
        }
        break;
    }
    case ListClick::Force:
        forceClicked(row);
        break;
    default:
        break;
    }
    applyChanges();
}

void TSignalsFrame::SignalsBoxMouseDown(QMouseEvent* event) {
    if (m_forceEdit->isVisible() || std::exchange(m_editClosedByPress, false)) {
        // A click while a value is typed only closes the edit.
        closeForceEdit();
        // The release of this press still comes to SignalsBoxClick, which would otherwise run it
        // as a click on the row.
        m_swallowClick = true;
        return;
    }
    m_signalsScrollBox->setFocus();
    // A left click waits for the release, in SignalsBoxClick.
    if (event->button() != Qt::LeftButton) {
        // A right click selects the row before a pop-up menu opens.
        runListClick(int(event->position().x()), int(event->position().y()), buttonOf(event));
    }
}

void TSignalsFrame::SignalsBoxClick(QMouseEvent* event) {
    if (std::exchange(m_swallowClick, false)) {
        return;
    }
    // A release outside the box does nothing, so a click can be called off by dragging away.
    if (event->button() == Qt::LeftButton && m_signalsBox->rect().contains(event->position().toPoint())) {
        runListClick(int(event->position().x()), int(event->position().y()), MouseButton::Left);
    }
}

void TSignalsFrame::SignalsBoxDblClick(QMouseEvent* event) {
    const std::string path = m_view.folderToEnter(int(event->position().x()), int(event->position().y()));
    // An empty path means that there is no folder to enter at that place.
    if (!path.empty()) {
        setPath(path);
    }
}

// Press, move and release go to the view in box coordinates. The view turns them into a cursor or
// a rubber band, and applyChanges asks for the repaint that shows it.
void TSignalsFrame::GraphBoxMouseDown(QMouseEvent* event) {
    m_view.plotMouseDown(int(event->position().x()), int(event->position().y()), buttonOf(event));
    applyChanges();
}

void TSignalsFrame::GraphBoxMouseMove(QMouseEvent* event) {
    m_view.plotMouseMove(int(event->position().x()), int(event->position().y()));
    applyChanges();
}

void TSignalsFrame::GraphBoxMouseUp(QMouseEvent* event) {
    m_view.plotMouseUp(int(event->position().x()), int(event->position().y()), buttonOf(event));
    applyChanges();
}

void TSignalsFrame::ScaleBoxMouseDown(QMouseEvent* event) {
    // Only x matters here, as the scale runs along time.
    m_view.scaleMouseDown(int(event->position().x()));
    applyChanges();
}

// ---- Printing ----

void TSignalsFrame::print() {
    // A printer given to the frame goes first. Otherwise one is made at the first printing and
    // kept, so its landscape setting and later changes last for the next time.
    if (m_printer != nullptr) {
        print(*m_printer);
        return;
    }
    if (!m_ownPrinter) {
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_ownPrinter->setPageOrientation(QPageLayout::Landscape);
    }
    print(*m_ownPrinter);
}

void TSignalsFrame::print(QPrinter& printer) {
    // The page's own margins are drawn here; the printer, which other tabs
    // share, gets its setting back afterwards.
    struct FullPage {
        QPrinter& printer;
        bool before;
        // Runs on leaving the function by either way, the exception below included. The painter is
        // declared later, so it is destroyed before the setting is put back.
        ~FullPage() { printer.setFullPage(before); }
    } fullPage{printer, printer.fullPage()};
    // Set before width and height are read, because they give the printable area or the whole
    // sheet according to this setting.
    printer.setFullPage(true);
    const int dpiX = printer.logicalDpiX();
    const int dpiY = printer.logicalDpiY();
    const QSize viewport = m_graphScrollBox->viewport()->size();
    const PrintLayout layout = m_view.printLayout(dpiX, dpiY, printer.width(), printer.height(),
                                                  viewport.width(), viewport.height());
    // A refit still waiting has to be done now, or the page would be drawn with the old value
    // range.
    if (m_view.isJointView() && m_view.isRefitPending()) {
        m_view.fitJointScale();
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw ApplicationException("The printer could not start the document.");
    }
    painter.setPen(QPen(Qt::black, std::max(1, layout.penWidth)));
    const PixelRect& clip = layout.clip;
    // The layout's right and bottom are exclusive, while a QRect made of two points includes both:
    // a clip from 100 to 500 covers 100 to 499.
    painter.setClipRect(QRect(QPoint(clip.left, clip.top), QPoint(clip.right - 1, clip.bottom - 1)));
    const PaintTarget& target = layout.target;
    // Moves the origin to the plot's corner, right of the value scale and below the time scale.
    // The two steps back further down are taken one at a time, so each scale is drawn from its own
    // corner.
    painter.translate(layout.valueScaleWidth, layout.timeScaleHeight);
    // The page holds the bands of its height, from the top of the list.
    const int pageRows = int(std::ceil(double(target.height) / target.verticalFactor)) + 1;
    SignalsPainter::paintRows(painter, m_view, target, 0, target.width, m_view.showGrid,
                              m_view.rowsBetween(0, pageRows));
    painter.translate(-layout.valueScaleWidth, 0);
    if (m_view.isJointView()) {
        SignalsPainter::paintVerticalScale(painter, m_view, target);
    }
    painter.translate(0, -layout.timeScaleHeight);
    SignalsPainter::paintHorizontalScale(painter, m_view, target);
    painter.end();
    // Fitting the joint scale above may have changed the view, and the screen has to follow.
    applyChanges();
}

// ---- Export and settings files ----

bool TSignalsFrame::exportCsv() {
    if (!m_view.getModel()) {
        return false;
    }
    std::string name;
    if (!saveFileDialog("Export CSV File", "CSV Files|*.csv", name)) {
        return false;
    }
    if (Project::getExtension(name) != "csv") {
        // The ending is added and not exchanged: data.txt becomes data.txt.csv. The save dialog
        // saw only the typed name, so the completed one is confirmed separately.
        name += ".csv";
        if (!confirmCompletedName("Export CSV File", name)) {
            return false;
        }
    }
    TExportCsvDialog& dialog = TExportCsvDialog::instance(this);
    // The choices last from one export to the next; a cancelled one's do not.
    const CsvOptions chosen = dialog.options();
    if (dialog.exec() != QDialog::Accepted) {
        dialog.setOptions(chosen);
        return false;
    }
    writeCsvFile(name, m_view.csvSource(), dialog.options());
    return true;
}

void TSignalsFrame::readSettings(const XmlElement& settings) {
    applySettings(readSignalSettings(settings));
}

// Replaces the present view with the one in `settings`: columns first, then signal settings,
// forces, row height, path and view mode, and at the end a reset that shows them. Fields that the
// settings leave out keep their present value.
void TSignalsFrame::applySettings(const SignalViewSettings& settings) {
    closeForceEdit();
    m_headerModel->removeColumns(0, m_headerModel->columnCount());
    QList<int> sizes = m_splitter->sizes();
    // The plot gets the full width first, because showColumn below adds each column's width to the
    // list's panel.
    sizes[1] += sizes[0];
    sizes[0] = 0;
    m_splitter->setSizes(sizes);
    for (QAction* item : m_columnsMenu->actions()) {
        // showColumn ticks the entries of the columns that come back.
        item->setChecked(false);
    }
    // The signal names have no menu entry to bring them back: a file without them keeps them.
    const bool names = std::any_of(settings.columns.begin(), settings.columns.end(),
                                   [](const Column& c) { return c.type == ColumnType::Signal; });
    std::vector<Column> columns;
    if (!names) {
        columns.push_back({ColumnType::Signal, signalColumnWidth});
    }
    SignalsModel* model = m_view.getModel();
    for (const Column& column : settings.columns) {
        // A data file has no force values to show.
        const bool shown = std::any_of(columns.begin(), columns.end(),
                                       [&](const Column& c) { return c.type == column.type; });
        // Of two columns of one type the first counts. Without a model the Force column is kept;
        // setModel hides it later if the model is not dynamic.
        if (!shown && (column.type != ColumnType::Force || !model || model->isDynamic())) {
            columns.push_back(column);
        }
    }
    // The panel is exactly as wide as the columns, so that the last one keeps its width.
    int width = 0;
    for (const Column& column : columns) {
        showColumn(column.type, column.width);
        width += column.width;
    }
    sizes = m_splitter->sizes();
    // The sum of both panels is unchanged: with 737 to share and columns of 321, the plot gets
    // 416.
    m_splitter->setSizes({width, std::max(0, sizes[0] + sizes[1] - width)});
    m_view.settings() = settings.signalSettings;
    m_view.takeForces(settings.forces);
    if (settings.rowHeight) {
        m_view.setRowHeight(*settings.rowHeight);
    }
    if (settings.path) {
        m_view.setPath(*settings.path);
    }
    // Switches only when the mode differs, since a switch also shows or hides the Display column
    // that was set up above.
    if (settings.joint && *settings.joint != m_view.isJointView()) {
        *settings.joint ? setJointView() : setSplitView();
    }
    // The forces just taken over are applied without asking.
    reset(true);
    reloadPath();
}

// Collects what applySettings puts back. The header is read first, because the user's latest drags
// and widths may not have reached the view yet. Row height, path and mode are filled in each time,
// so reading them back replaces the present ones.
SignalViewSettings TSignalsFrame::currentSettings() {
    rebuildColumns();
    SignalViewSettings settings;
    settings.columns = m_view.getColumns();
    settings.signalSettings = m_view.getSettings();
    settings.forces = m_view.forces;
    settings.rowHeight = m_view.getRowHeight();
    settings.path = m_view.getPath();
    settings.joint = m_view.isJointView();
    return settings;
}

void TSignalsFrame::writeSettings(std::ostream& out, const std::string& indent) {
    writeSignalSettings(out, indent, currentSettings());
}

bool TSignalsFrame::saveSettings() {
    std::string name;
    if (!saveFileDialog("Save Signals Frame State", "Signals Frame Files|*.tvg", name)) {
        return false;
    }
    if (Project::getExtension(name) != "tvg") {
        name += ".tvg";
        if (!confirmCompletedName("Save Signals Frame State", name)) {
            return false;
        }
    }
    // If writing fails, the exception leaves before settingsSaved is raised, so listeners hear of
    // finished files only; the save button's handler shows the error.
    writeExportFile(name, signalSettingsText(currentSettings()));
    Q_EMIT settingsSaved(toQString(name));
    return true;
}
