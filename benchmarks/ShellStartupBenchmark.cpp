// Start-up of the main window: from constructing it to its first show,
// controller start-up included (primitives, the whole standard library
// loaded and compiled, block pictures drawn, the blocks tree filled).

#include "platform/Dialogs.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtDialogs.h"
#include "shell/ui/TMainForm.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

void BM_MainWindowStartUp(benchmark::State& state) {
    const std::string options =
        (std::filesystem::temp_directory_path() / "quenta-startup-benchmark" / "Options.xml").string();
    for (auto _ : state) {
        ControllerSetup setup;
        setup.commandLine = {"quenta"};
        setup.optionsPath = options;
        TMainForm form(std::move(setup));
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.isStarted());
        state.PauseTiming();
        form.getController().closeFrames();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowStartUp)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication application(argc, argv);
    QtDialogs dialogs;
    Dialogs::install(&dialogs);
    installQtScratchCanvas();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Dialogs::install(nullptr);
    return 0;
}
