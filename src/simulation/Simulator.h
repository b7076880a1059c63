#pragma once
/// The one object through which the controller drives simulation: it owns
/// the simulation model, the model manager of data files the simulation may
/// read, and the signals tab that shows the simulation. The tab is reached
/// through `SignalsTab`, so that everything here runs without a window;
/// the controller hands in the real tab (named "SimulatorSignalsFrame")
/// wrapped in that interface.
///
/// The run command is the text of the toolbar's step box: an instant count
/// ("10") or a span of simulated time with a case-sensitive unit ("1s",
/// "2.5ms", "400us", "1500ns"; blanks may come before the unit). A span is
/// divided by the sample time in single precision and rounded, so "2.5ms" at
/// 0.001 s gives 2 instants: the two floats give a quotient just below 2.5.

#include "simulation/ModelManager.h"
#include "simulation/SimulatorModel.h"
#include "simulation/Tuner.h"

#include <cstdint>
#include <memory>
#include <string>

class CompilerMessages;
class Node;
class Options;
class SignalsTab;

/// What the simulator needs of its signals tab.
class SimulatorView {
public:
    virtual ~SimulatorView() = default;
    /// The horizontal axis: time (with the sample time as scale) or instants (scale 1).
    virtual void setTimeAxis(bool showTime, double scale, bool timeColumn, double startTime) = 0;
    /// Shows the instants computed so far.
    virtual void update() = 0;
    virtual void setCursor(int32_t instant) = 0;
    /// Forgets rows and cursor after a new start; `ask` offers the previous force values again.
    virtual void reset(bool ask) = 0;
    virtual void reloadPath() = 0;
};

/// The instant count and axis a run command text asks for.
struct RunRequest {
    int32_t instants = 1;
    bool timeAxis = false;      ///< the text was a span of time and the sample time is positive
    bool sampleWarning = false; ///< a span of time with a non-positive sample time
};

/// Reads a run command text at sample time `sampleTime`. Spans too long for a
/// 32-bit count (also infinite ones) saturate at the largest 32-bit value.
RunRequest parseRunCommand(const std::string& text, float sampleTime);

class Simulator {
public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    /// Replaces the signals tab, binds the simulation to it and gives the model
    /// and the model manager the options.
    void init(std::unique_ptr<SignalsTab> view, Options* options);

    bool isRunning() const { return m_model.isRunning(); }
    SignalsTab* getSignalsFrame() const { return m_view.get(); }
    SimulatorModel& getModel() { return m_model; }
    ModelManager& getModelManager() { return m_modelManager; }

    void addModelFile(const std::string& path) { m_modelManager.addFile(path); }
    void unloadModelFile(const std::string& path) { m_modelManager.unloadFile(path); }
    /// Stops a running simulation first: it may read the files.
    void clearModelFiles();

    /// False after set-up findings (in `messages`); the model's exceptions pass.
    /// Whenever the start fails or throws, the tab forgets its rows: the model
    /// holds no signals any more.
    bool start(Node& top, float sampleTime, CompilerMessages& messages);
    void stop() { m_model.stop(); }
    /// Runs the instants the text asks for; the tab is brought up to date
    /// even when the model throws, and the exception passes on.
    void run(const std::string& command);
    /// Moves the tab's cursor, clamped to the computed instants.
    void setCursor(int32_t instant);
    void updateOptions() { m_model.updateBufferLimits(); }
    /// Restarts the running simulation on a copy of `top` with a shadow
    /// output beside every forced output (see `Tuner`); true when it restarted.
    bool tune(Node& top);
    Tuner& getTuner() { return m_tuner; }

private:
    /// After a start that failed or threw: the tab drops its rows.
    void forgetSignals();

    std::unique_ptr<SignalsTab> m_view;
    SimulatorModel m_model;
    ModelManager m_modelManager;
    Tuner m_tuner;
};
