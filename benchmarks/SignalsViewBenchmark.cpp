// The signals tab's plot over long histories: 20 signals of 10,000,000
// instants zoomed out to fit a 1,600-pixel plot, repainted whole into the
// off-screen image (waveforms and time scale), and repainted after 1,000 more
// instants arrive. The counters report the memory of the per-signal min/max
// summaries against the histories.

#include "simulation/SignalsModel.h"
#include "simulation/SignalsView.h"
#include "simulation/ui/SignalsPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t signalCount = 20;
constexpr int32_t instantCount = 10'000'000;
constexpr int32_t appended = 1'000;
constexpr int32_t plotWidth = 1'600;

/// Stored float histories with room to grow.
class HistoryModel : public SignalsModel {
public:
    explicit HistoryModel(int32_t capacity) : m_values(signalCount) {
        for (int32_t s = 0; s < signalCount; ++s) {
            std::vector<float>& v = m_values[std::size_t(s)];
            v.resize(std::size_t(capacity));
            uint32_t x = uint32_t(s) * 7919u + 1u;
            for (int32_t i = 0; i < capacity; ++i) {
                x = x * 1664525u + 1013904223u;
                // A slow wave with noise, all within [-1, 2).
                v[std::size_t(i)] = float((i / 50'000) % 2) + float(x >> 22) / 1024.0f - 0.5f;
            }
        }
    }
    int32_t count = instantCount;

    bool isDynamic() const override { return true; }
    bool hasInstants() const override { return true; }
    int32_t getSignalCount() const override { return signalCount; }
    std::string getPath(int32_t) const override { return "/"; }
    int32_t getKind(int32_t) const override { return 2; }
    std::string getName(int32_t i) const override { return "s" + std::to_string(i); }
    std::string getFullName(int32_t i) const override { return getName(i); }
    ScalarType getType(int32_t) const override { return ScalarType::Real; }
    int32_t getInstantCount() const override { return count; }
    float getFloatValueAt(int32_t i, int32_t n) const override {
        return m_values[std::size_t(i)][std::size_t(n)];
    }
    void getFloatValues(int32_t i, int32_t first, std::span<float> out) const override {
        const float* from = m_values[std::size_t(i)].data() + first;
        std::copy(from, from + out.size(), out.begin());
    }
    std::size_t historyBytes() const { return std::size_t(count) * signalCount * sizeof(float); }

private:
    std::vector<std::vector<float>> m_values;
};

/// One model and view for the whole program: building them reads 200 million samples.
struct Setup {
    Setup() : model(instantCount + 600 * appended) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "SignalsViewBenchmark";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
        view.setModel(&model);
        view.autoScroll = false;
        view.setGraphSize(plotWidth, signalCount * SignalsView::defaultRowHeight);
        view.setPath("/");
        view.zoomOutCompletely();
        plot = QImage(view.plotWidth(), view.contentHeight(), QImage::Format_RGB32);
        scale = QImage(view.plotWidth(), 18, QImage::Format_RGB32);
    }

    /// What the tab's paint does: redraw the dirty columns into the image.
    void paint(bool withScale) {
        if (const auto dirty = view.takeDirty()) {
            QPainter painter(&plot);
            SignalsPainter::paintRows(painter, view, view.screenTarget(), dirty->first, dirty->second, false);
        }
        if (withScale) {
            QPainter painter(&scale);
            SignalsPainter::paintHorizontalScale(painter, view, view.screenTarget());
        }
    }

    std::size_t summaryBytes() const { return view.summaryBytes(); }

    std::unique_ptr<QGuiApplication> application;
    HistoryModel model;
    SignalsView view;
    QImage plot;
    QImage scale;
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void fullRepaint(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        s.view.invalidateRange(0, s.view.plotWidth() - 1);
        s.paint(true);
        benchmark::DoNotOptimize(s.plot.constBits());
    }
    state.counters["summary_percent"] = 100.0 * double(s.summaryBytes()) / double(s.model.historyBytes());
    state.counters["plot_width"] = s.view.plotWidth();
}
BENCHMARK(fullRepaint)->Unit(benchmark::kMillisecond);

void repaintAfterNewInstants(benchmark::State& state) {
    Setup& s = setup();
    s.paint(true);
    for (auto _ : state) {
        s.model.count += appended;
        s.view.update();
        s.paint(true);
        benchmark::DoNotOptimize(s.plot.constBits());
    }
    state.counters["summary_percent"] = 100.0 * double(s.summaryBytes()) / double(s.model.historyBytes());
}
BENCHMARK(repaintAfterNewInstants)->Unit(benchmark::kMillisecond)->Iterations(500);

/// The part of a full repaint that the summaries answer: every column's extremes.
void waveformSpans(benchmark::State& state) {
    Setup& s = setup();
    std::vector<ColumnSpan> spans;
    for (auto _ : state) {
        for (const SignalLine& row : s.view.getRows()) {
            s.view.waveform(row, s.view.screenTarget(), 0, s.view.plotWidth() - 1, spans);
        }
        benchmark::DoNotOptimize(spans.data());
    }
}
BENCHMARK(waveformSpans)->Unit(benchmark::kMillisecond);

} // namespace
