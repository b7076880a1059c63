// The signals tab over many signals, as the first Simulate of a wide chain
// shows them: N real signals at one path with 16 instants each (and with as
// many as the default buffer budget holds), on a tab of the main window's
// size, shown in the split view (a band per signal) or the joint view, at
// 25,000 and 100,000 signals:
//
// - `tab_MiB`: the heap the tab took from before it was made until it was
//   shown, filled and scrolled to its last band (its rows, the signals'
//   summaries, its images). The split view should hold about what the
//   joint view holds, at any N.
// - `first_ms`: that showing, filling and scrolling, once (not repeated).
// - the timed loop: one scroll step of the list, and with it the plot (three
//   lines, as a wheel notch), down and up in turn at the end of the list,
//   painted. Its time should not depend on N.
//
// The model computes its values rather than keeping them, so that the heap
// measured is the tab's.

#include "simulation/SignalsModel.h"
#include "simulation/ui/TQuentaScrollBox.h"
#include "simulation/ui/TSignalsFrame.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

/// N real signals at "/", each a short ramp of its own.
class ComputedModel : public SignalsModel {
public:
    ComputedModel(int32_t signals, int32_t instants) : m_signals(signals), m_instants(instants) {}

    bool isDynamic() const override { return true; }
    bool hasInstants() const override { return true; }
    int32_t getSignalCount() const override { return m_signals; }
    std::string getPath(int32_t) const override { return "/"; }
    int32_t getKind(int32_t) const override { return 3; }
    std::string getName(int32_t i) const override { return "s" + std::to_string(i + 1); }
    std::string getFullName(int32_t i) const override { return getName(i); }
    ScalarType getType(int32_t) const override { return ScalarType::Real; }
    std::string getValue(int32_t i) const override { return getValueAt(i, m_instants - 1); }
    std::string getValueAt(int32_t i, int32_t n) const override {
        return std::to_string(getFloatValueAt(i, n));
    }
    int32_t getInstantCount() const override { return m_instants; }
    bool isForced(int32_t) const override { return false; }
    float getFloatValueAt(int32_t i, int32_t n) const override { return float(i % 7 + 1) * float(n); }
    void getFloatValues(int32_t i, int32_t first, std::span<float> out) const override {
        for (std::size_t k = 0; k < out.size(); ++k) {
            out[k] = getFloatValueAt(i, first + int32_t(k));
        }
    }

private:
    int32_t m_signals;
    int32_t m_instants;
};

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "SignalsTabBenchmark";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

void scrollList(TSignalsFrame& frame, QAbstractSlider::SliderAction action) {
    QScrollBar* bar = frame.signalsScrollBox()->verticalScrollBar();
    for (int notch = 0; notch < 3; ++notch) {
        bar->triggerAction(action);
    }
    QApplication::processEvents();
}

enum class View { Split, Joint };

void scrollStep(benchmark::State& state, View view) {
    application();
    const int32_t signals = int32_t(state.range(0));
    ComputedModel model(signals, int32_t(state.range(1)));
    const std::size_t before = heapInUse();
    const auto start = std::chrono::steady_clock::now();
    auto frame = std::make_unique<TSignalsFrame>();
    frame->resize(1200, 800);
    frame->show();
    frame->setModel(&model);
    if (view == View::Joint) {
        frame->setJointView();
    }
    frame->reloadPath();
    QApplication::processEvents();
    QScrollBar* bar = frame->signalsScrollBox()->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QApplication::processEvents();
    const double firstMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::size_t held = heapInUse() - before;
    bool down = false;
    for (auto _ : state) {
        scrollList(*frame,
                   down ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
        down = !down;
    }
    state.counters["tab_MiB"] = double(held) / (1024.0 * 1024.0);
    state.counters["first_ms"] = firstMs;
    state.counters["signals"] = signals;
    state.counters["instants"] = double(state.range(1));
}

/// Signals and instants: a first Simulate's 16, and as many as the default
/// budget holds for a wide chain of that many signals.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({25'000, 16})->Args({100'000, 16})->Args({25'000, 1'004})->Args({100'000, 249});
}

void BM_SplitViewScroll(benchmark::State& state) {
    scrollStep(state, View::Split);
}
BENCHMARK(BM_SplitViewScroll)->Apply(sizes)->Iterations(400)->Unit(benchmark::kMicrosecond);

void BM_JointViewScroll(benchmark::State& state) {
    scrollStep(state, View::Joint);
}
BENCHMARK(BM_JointViewScroll)->Apply(sizes)->Iterations(400)->Unit(benchmark::kMicrosecond);

} // namespace
