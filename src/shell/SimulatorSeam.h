#pragma once
/// What the controller needs of the simulator while documents open and
/// close and the program starts and ends: its signals tab, whether it runs,
/// stopping it and forgetting the project's data files.
///
/// The controller holds one object of this interface and builds it with
/// `makeSimulator` (ShellSeams.cpp). Until the simulator exists there,
/// `NoSimulator` stands in: it never runs and has no signals tab.

class Controller;
class DocumentFrame;

class SimulatorSeam {
public:
    virtual ~SimulatorSeam() = default;

    /// Creates the signals tab (owned by the simulator, lent to the tabs).
    virtual void init(Controller& controller) = 0;
    /// The simulation's signals tab, or null before `init`.
    virtual DocumentFrame* getSignalsFrame() = 0;
    virtual bool isRunning() = 0;
    virtual void stop() = 0;
    /// Stops a running simulation and forgets every data file of the project.
    virtual void clearModelFiles() = 0;
};

class NoSimulator : public SimulatorSeam {
public:
    void init(Controller&) override {}
    DocumentFrame* getSignalsFrame() override { return nullptr; }
    bool isRunning() override { return false; }
    void stop() override {}
    void clearModelFiles() override {}
};
