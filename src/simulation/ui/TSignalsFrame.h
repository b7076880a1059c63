#pragma once
/// The signals tab: on the left the rows of one node path (sub-folders and
/// signals, in movable columns), on the right the waveforms of the listed
/// signals over the instants, with a time scale above them and, in the joint
/// view, a value scale on their left. One tab belongs to the simulator, one is
/// made for every opened data file.
///
/// The tab keeps nothing but widgets: rows, settings, ranges, zoom, scrolling,
/// cursor, ticks and labels live in its `SignalsView`, which every event is
/// forwarded to; after each call the tab repaints what the view reports as
/// changed. The plot is kept in an off-screen image of the visible plot area
/// (in the split view, the visible bands and a few on either side, however
/// long the list), into which only dirty pixel columns are redrawn: scrolling
/// moves the image and redraws the uncovered strip, across or down.
///
/// The model is lent to the tab (`setModel`) and must outlive it or be
/// replaced first. Model errors are shown in the error box after the event
/// that raised them, never inside a paint event.

#include "foundation/ui/TTabFrame.h"
#include "simulation/SignalsView.h"

#include <QImage>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class Controller;
class QAction;
class QHeaderView;
class QLineEdit;
class QMenu;
class QPrinter;
class QScrollBar;
class QSplitter;
class QStandardItemModel;
class QToolBar;
class SignalsModel;
class TQuentaPaintBox;
class TQuentaScrollBox;
class XmlElement;
struct SignalViewSettings;

class TSignalsFrame : public TTabFrame {
    Q_OBJECT

public:
    explicit TSignalsFrame(QWidget* parent = nullptr);
    ~TSignalsFrame() override;

    /// Binds the model; a model that is not dynamic loses the Force column.
    void setModel(SignalsModel* model, Controller* controller = nullptr);
    SignalsModel* getModel() const { return m_view.getModel(); }
    /// Forgets the rows and the plot state.
    void reset(bool applyForcesWithoutAsking);
    void reloadPath();
    void setPath(const std::string& path);
    /// Takes the instants the model added since the last call.
    void update();
    void setCursor(uint32_t instant);
    uint32_t getCursor() const { return m_view.getCursor(); }
    void zoomOutCompletely();
    void setTimeAxis(bool showTime, float sampleTime, bool firstIsTime, float startTime);
    void setSplitView();
    void setJointView();
    int32_t getInstantCount() const { return m_view.getInstantCount(); }
    float getFloatValueAt(int32_t signal, int32_t instant) const {
        return m_view.getFloatValueAt(signal, instant);
    }
    void showColumn(ColumnType type, int width);
    void hideColumn(ColumnType type);
    /// Asks for a file name and writes the displayed signals' histories as
    /// delimited text, with the options of the export dialog; false when
    /// nothing was written.
    bool exportCsv();

    /// Applies a signal-view settings element: columns, display settings,
    /// stored forces (applied at once to a running simulation, dropped for a
    /// data file), row height, path and view; then rebuilds the rows.
    void readSettings(const XmlElement& settings);
    void applySettings(const SignalViewSettings& settings);
    /// The tab's set-up as a settings file holds it.
    SignalViewSettings currentSettings();
    /// Writes the "signalsettings" element, each line begun with `indent`.
    void writeSettings(std::ostream& out, const std::string& indent);
    /// Asks for a file name and writes the settings file; false when nothing was written.
    bool saveSettings();

    /// The printer the Print command uses (the main window's, whose settings
    /// Print and Print Setup choose); without one the tab makes its own.
    void setPrinter(QPrinter* printer) { m_printer = printer; }
    /// Prints the plot with its scales on the system printer.
    void print();
    /// Prints on `printer`, which must be able to begin a document.
    void print(QPrinter& printer);

    bool isFocused() override;
    void setFocus() override;
    bool isCommandEnabled(int id) override;
    void executeCommand(int id) override;
    void keyDown(int key) override;
    void refresh() override;

    /// The view model: state and rules of the tab.
    SignalsView& view() { return m_view; }
    const SignalsView& view() const { return m_view; }

    // The controls, for the tests and for the features built on the tab.
    QHeaderView* signalsHeader() const { return m_signalsHeader; }
    TQuentaScrollBox* signalsScrollBox() const { return m_signalsScrollBox; }
    TQuentaPaintBox* signalsBox() const { return m_signalsBox; }
    TQuentaPaintBox* scaleBox() const { return m_scaleBox; }
    TQuentaScrollBox* graphScrollBox() const { return m_graphScrollBox; }
    TQuentaPaintBox* graphBox() const { return m_graphBox; }
    QScrollBar* horzScrollBar() const { return m_horzScrollBar; }
    QLineEdit* pathEdit() const { return m_pathEdit; }
    QMenu* columnsMenu() const { return m_columnsMenu; }
    QMenu* graphMenu() const { return m_graphMenu; }
    QMenu* signalsMenu() const { return m_signalsMenu; }
    QLineEdit* forceEdit() const { return m_forceEdit; }
    /// The drawn part of the plot the tab keeps, and where it lies in the plot.
    const QImage& keptPlot() const { return m_graphBitmap; }
    PlotStrip keptStrip() const { return m_keptStrip; }
    QAction* action(const char* name) const;

Q_SIGNALS:
    /// A settings file was written (the controller adds it to the project).
    void settingsSaved(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    /// A left click in the Value or Force column of a dynamic model's signal row.
    virtual void forceClicked(int row);

private:
    void buildToolBar();
    void buildPanels();
    void buildMenus();
    /// Repaints and re-lays what the view reports as changed.
    void applyChanges();
    void rebuildColumns();
    /// Gives the list the width of its shown columns, the graph the rest.
    void fitListToColumns();
    void updateScrollBar();
    void showPendingErrors();

    void paintSignalsBox(QPainter& painter);
    void paintValueColumn(QPainter& painter, int row, int top);
    void paintGraphBox(QPainter& painter);
    void paintScaleBox(QPainter& painter);
    void redrawPlot();
    /// Draws plot columns a to b of content rows top to bottom - 1 into the kept image.
    void paintKept(int a, int b, int top, int bottom);

    void SignalsBoxMouseDown(QMouseEvent* event);
    void SignalsBoxClick(QMouseEvent* event);
    void SignalsBoxDblClick(QMouseEvent* event);
    void SignalsScrollBoxClick();
    void runListClick(int x, int y, MouseButton button);
    void GraphBoxMouseDown(QMouseEvent* event);
    void GraphBoxMouseMove(QMouseEvent* event);
    void GraphBoxMouseUp(QMouseEvent* event);
    void ScaleBoxMouseDown(QMouseEvent* event);
    void HorzScrollBarScroll(int action);
    void SeparateButtonClick();
    void JointButtonClick();
    void filterButtonClick();
    void SignalsHeaderSectionEndDrag();
    void columnItemClick(ColumnType type, bool ticked);
    void GraphMenuPopup();
    void commitForceEdit();
    void closeForceEdit();
    void UnforceItemClick();

    SignalsView m_view;
    Controller* m_controller = nullptr;
    std::vector<std::string> m_pendingErrors;
    bool m_updatingScrollBar = false;

    QToolBar* m_toolBar = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_signalsPanel = nullptr;
    QStandardItemModel* m_headerModel = nullptr;
    QHeaderView* m_signalsHeader = nullptr;
    TQuentaScrollBox* m_signalsScrollBox = nullptr;
    TQuentaPaintBox* m_signalsBox = nullptr;
    TQuentaPaintBox* m_scaleBox = nullptr;
    TQuentaScrollBox* m_graphScrollBox = nullptr;
    TQuentaPaintBox* m_graphBox = nullptr;
    QScrollBar* m_horzScrollBar = nullptr;
    /// Below the list, as tall as the plot's horizontal bar while it shows,
    /// so that the list and the plot have one height and scroll as one.
    QWidget* m_barSpacer = nullptr;
    QMenu* m_columnsMenu = nullptr;
    QMenu* m_graphMenu = nullptr;
    QMenu* m_signalsMenu = nullptr;
    QAction* m_unforceItem = nullptr;
    QLineEdit* m_forceEdit = nullptr;
    /// Whether the list got the width of its columns when first shown.
    bool m_listFitted = false;
    /// The press that closed the force edit ends with it; its release clicks nothing.
    bool m_swallowClick = false;
    bool m_editClosedByPress = false;

    QAction* m_upButton = nullptr;
    QAction* m_folderButton = nullptr;
    QAction* m_inputButton = nullptr;
    QAction* m_localButton = nullptr;
    QAction* m_outputButton = nullptr;
    QAction* m_gridButton = nullptr;
    QAction* m_separateButton = nullptr;
    QAction* m_jointButton = nullptr;
    QAction* m_scrollButton = nullptr;
    QAction* m_zoomOutButton = nullptr;
    QAction* m_zoomInButton = nullptr;
    QAction* m_restoreZoomButton = nullptr;
    QAction* m_saveButton = nullptr;
    QAction* m_forceItem = nullptr;
    QAction* m_zoomOutCompletelyItem = nullptr;
    QAction* m_zoomOutVerticallyItem = nullptr;

    QPrinter* m_printer = nullptr;
    std::unique_ptr<QPrinter> m_ownPrinter;
    std::vector<QPixmap> m_signalsImages;
    /// The kept part of the plot: `plotWidth` wide, the rows of `m_keptStrip`.
    QImage m_graphBitmap;
    PlotStrip m_keptStrip;
};
