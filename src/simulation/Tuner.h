#pragma once
/// Restarts a running simulation on a copy of its top-level node that shows,
/// next to every forced output x, a shadow output "@x" computed by a copy of
/// the equation that writes x: after the restart (and once the forces are
/// applied again) "@x" shows what x would be without its force.
///
/// The tuner belongs to the `Simulator`; the copy lives from one set-up to
/// the next. Compiler findings go to the tuner's own message list, emptied
/// at each set-up, and are written to the log; the simulation then goes on
/// as before, or is stopped when the restart itself fails.

#include "compiler/CompilerMessages.h"

#include <memory>

class Node;
class SimulatorModel;
class SimulatorView;

class Tuner {
public:
    Tuner();
    ~Tuner();
    Tuner(const Tuner&) = delete;
    Tuner& operator=(const Tuner&) = delete;

    /// Replaces the copy by a flattened copy of `top`; the model and the tab are not owned.
    void setup(Node& top, SimulatorModel* simulation, SimulatorView* frame);
    /// Adds the shadow outputs and restarts the simulation; true when it restarted.
    /// Exceptions of the compiler and of the start pass on.
    bool run();
    /// Writes the messages to the log: notes, "[id] Warning: text", "[id] text"
    /// with each detail line indented by three blanks.
    void reportMessages() const;
    /// After a restart that failed or threw: the tab drops the rows of the emptied model.
    void forgetSignals() const;

    CompilerMessages& getMessages() { return m_messages; }
    Node* getClone() const { return m_clone.get(); }

private:
    CompilerMessages m_messages;
    std::unique_ptr<Node> m_clone;
    SimulatorModel* m_simulation = nullptr;
    SimulatorView* m_frame = nullptr;
};
