// The schematic editor tab's painting on the generated schematic of 2,000
// instances and 3,000 wires, at 100% into an off-screen image as the tab
// paints: a full repaint of a 1,600 x 1,000 view, a full repaint of the
// whole 4,896 x 3,936 sheet, and one mouse move of a drag (the selection
// moves one grid step and the view repaints with the preview).
//
// Aim: a full repaint under 50 ms; a mouse move during a drag under 16 ms.

#include "BigSchematic.h"
#include "editors/SchematicEditor.h"
#include "editors/SchematicEditorHost.h"
#include "editors/SchematicEditorView.h"
#include "foundation/Options.h"
#include "library/Library.h"
#include "platform/Clipboard.h"
#include "platform/MemoryClipboard.h"
#include "platform/qt/QtCanvas.h"
#include "schematic/Schematic.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace bench_schematic;

class NullView : public SchematicEditorView {
public:
    void takeFocus() override {}
    void invalidate() override {}
    void setCursor(EditorCursor) override {}
    int getScrollX() override { return 0; }
    int getScrollY() override { return 0; }
    void setScroll(int, int) override {}
    int getClientWidth() override { return 1600; }
    int getClientHeight() override { return 1000; }
    void setCanvasSize(int, int) override {}
    void showZoom(float, int) override {}
    void showTextEditor(int, int, const std::string&) override {}
    bool isTextEditorVisible() override { return false; }
    void refreshProperties(SchematicElement*) override {}
    void showProperties() override {}
    void schematicReloaded() override {}
};

class NullHost : public SchematicEditorHost {
public:
    Options& getOptions() override { return options; }
    void openBlockSource(const std::string&, const std::string&, const std::string&) override {}
    void openFile(const std::string&) override {}
    RenameReach renamePort(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return RenameReach::Project;
    }
    void editBlockSymbol(Schematic&) override {}
    std::shared_ptr<Block> getSelectedLibraryBlock() override { return nullptr; }
    void showError(const std::string&) override {}
    void showSimulationValues(Schematic&, const std::string&) override {}
    Options options;
};

struct Setup {
    Setup() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "SchematicEditorBenchmark";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
        library.loadPrimitives(*parseText(libraryXml));
        schematic = std::make_unique<Schematic>("/bench/Big.tvs", library, host.options,
                                                *parseText(generatedSchematic()));
        editor.setup(*schematic, clipboard);
    }
    /// What the tab's paint event does: the exposed rectangle through the off-screen image.
    void paint(QImage& image, const Rect& clip) {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        editor.paint(canvas, clip, 0xFFFFFF);
    }

    std::unique_ptr<QGuiApplication> application;
    Library library;
    NullHost host;
    NullView view;
    std::unique_ptr<Schematic> schematic;
    Clipboard clipboard{std::make_unique<MemoryClipboardStore>()};
    SchematicEditor editor{view, host};
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void BM_RepaintView(benchmark::State& state) {
    Setup& s = setup();
    QImage image(1600, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        s.paint(image, {0, 0, 1600, 1000});
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RepaintView)->Unit(benchmark::kMillisecond);

void BM_RepaintWholeSheet(benchmark::State& state) {
    Setup& s = setup();
    const int32_t w = s.schematic->getWidth();
    const int32_t h = s.schematic->getHeight();
    QImage image(w, h, QImage::Format_RGB32);
    for (auto _ : state) {
        s.paint(image, {0, 0, w, h});
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["width"] = w;
    state.counters["height"] = h;
}
BENCHMARK(BM_RepaintWholeSheet)->Unit(benchmark::kMillisecond);

/// The press on "a60" (in the view) starts a move; each iteration moves the
/// pointer one grid step back or forth and repaints the view.
void BM_DragMove(benchmark::State& state) {
    Setup& s = setup();
    QImage image(1600, 1000, QImage::Format_RGB32);
    const BlockInstance* target = s.schematic->findBlockInstance("a60");
    const int32_t x = target->getX() + 12;
    const int32_t y = target->getY() + 4;
    s.editor.mouseDown(x, y, false);
    s.editor.mouseMove(x + 16, y, false); // the gesture's one undo snapshot
    int32_t step = 0;
    for (auto _ : state) {
        s.editor.mouseMove(x + step, y, false);
        s.paint(image, {0, 0, 1600, 1000});
        benchmark::DoNotOptimize(image.constBits());
        step = 16 - step;
    }
    s.editor.mouseUp(x + step, y, false);
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMillisecond);

} // namespace
