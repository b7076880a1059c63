// The tuner: a restart that shows, next to each forced output, what its
// equation computes.

#include "simulation/Tuner.h"

#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "simulation/Simulator.h"
#include "simulation/SimulatorModel.h"

namespace {

/// The equation that writes `name`: the first with an output binding of it
/// (or, before the binding pass, a binding of the formal "o"). A mere reader
/// would give the shadow output the wrong operation.
Equation* findWriter(const Node& node, const std::string& name) {
    for (std::size_t e = 0; e < node.getEquationCount(); ++e) {
        Equation* equation = node.getEquation(e);
        for (std::size_t b = 0; b < equation->getBindingCount(); ++b) {
            const Binding& binding = equation->getBinding(b);
            if (binding.actual() == name &&
                (binding.kind == BindingKind::Output ||
                 (binding.kind == BindingKind::Unresolved && binding.formal() == "o"))) {
                return equation;
            }
        }
    }
    return nullptr;
}

} // namespace

Tuner::Tuner() = default;
Tuner::~Tuner() = default;

void Tuner::setup(Node& top, SimulatorModel* simulation, SimulatorView* frame) {
    // Findings of an earlier tune must not stop this one.
    m_messages.clear();
    m_clone.reset();
    m_clone = top.flatten(m_messages);
    m_simulation = simulation;
    m_frame = frame;
}

bool Tuner::run() {
    if (!m_clone || !m_simulation) {
        // Flattening failed at set-up: nothing to extend or start.
        reportMessages();
        return false;
    }
    SimulatorModel& simulation = *m_simulation;
    const int32_t count = simulation.getSignalCount();
    for (int32_t i = 0; i < count; ++i) {
        if (simulation.getKind(i) != 2 || !simulation.isForced(i)) {
            continue;
        }
        const std::string x = simulation.getFullName(i);
        const std::string shadow = "@" + x;
        Equation* writer = m_clone->findVariable(x) ? findWriter(*m_clone, x) : nullptr;
        if (!writer || m_clone->hasName(shadow)) {
            continue; // an output without equation (an input's alias) or one shadowed already
        }
        m_clone->addOutput(shadow);
        auto copy = writer->getOperation() == OP_NODE
                        ? std::make_unique<Equation>(m_clone.get(), writer->getCalleeName(), shadow)
                        : std::make_unique<Equation>(m_clone.get(), writer->getOperation(), shadow);
        for (std::size_t b = 0; b < writer->getBindingCount(); ++b) {
            const Binding& binding = writer->getBinding(b);
            if (binding.actual() == x) {
                continue;
            }
            // Constants keep their kind: their text names no signal.
            const BindingKind kind =
                binding.kind == BindingKind::Constant ? BindingKind::Constant : BindingKind::Unresolved;
            if (!binding.formal().empty()) {
                copy->addBinding(binding.formal(), binding.actual(), kind);
            } else {
                copy->addBinding(binding.position, binding.actual(), kind);
            }
        }
        copy->addBinding("o", shadow, BindingKind::Unresolved);
        Equation* added = m_clone->addEquation(std::move(copy));
        added->resolveBindings(m_messages);
        added->resolveTypes(m_messages);
        if (m_messages.errorCount() > 0) {
            reportMessages();
            return false;
        }
    }
    const float sampleTime = simulation.getSampleTime();
    simulation.stop();
    bool started = false;
    try {
        started = simulation.start(*m_clone, sampleTime, m_messages);
    } catch (...) {
        forgetSignals();
        throw;
    }
    if (!started) {
        forgetSignals();
        reportMessages();
        return false;
    }
    if (m_frame) {
        m_frame->reset(true);
        m_frame->reloadPath();
    }
    return true;
}

void Tuner::forgetSignals() const {
    // The failed start emptied the signal table that the tab's rows name.
    if (m_frame) {
        m_frame->reset(false);
    }
}

void Tuner::reportMessages() const {
    for (std::size_t k = 0; k < m_messages.size(); ++k) {
        const CompilerMessage& message = *m_messages.get(k);
        switch (message.kind) {
        case MessageKind::Info:
            Log::note(message.text);
            break;
        case MessageKind::Warning:
            Log::warning("[" + std::to_string(message.id) + "] Warning: " + message.text);
            break;
        default:
            Log::error("[" + std::to_string(message.id) + "] " + message.text);
            break;
        }
        for (const std::unique_ptr<CompilerMessage>& detail : message.details) {
            Log::error("   " + detail->text);
        }
    }
}
