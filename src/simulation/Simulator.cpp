// The simulation as the controller drives it, and the reading of run commands.

#include "simulation/Simulator.h"

#include "simulation/SignalsTab.h"

#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <limits>

namespace {

bool endsWith(const std::string& text, const char* suffix) {
    const std::string_view s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

} // namespace

RunRequest parseRunCommand(const std::string& command, float sampleTime) {
    std::string text = command;
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    float t = 0;
    if (text.size() >= 3 && endsWith(text, "ns")) {
        t = float(parseReal(text) * 1e-9);
    } else if (text.size() >= 3 && endsWith(text, "us")) {
        t = float(parseReal(text) * 1e-6);
    } else if (text.size() >= 3 && endsWith(text, "ms")) {
        t = float(parseReal(text) * 0.001);
    } else if (text.size() >= 2 && endsWith(text, "s")) {
        t = float(parseReal(text));
    }
    RunRequest request;
    long double n = 0;
    if (t > 0 && sampleTime > 0) {
        n = static_cast<long double>(t) / static_cast<long double>(sampleTime) + 0.5L;
        request.timeAxis = true;
    } else {
        n = parseLong(text);
        request.sampleWarning = t > 0;
    }
    // A huge or infinite span would not fit the count: saturate, and let the
    // buffer limit end the run with its own message.
    constexpr auto largest = std::numeric_limits<int32_t>::max();
    request.instants = n >= static_cast<long double>(largest) ? largest : n < 1 ? 1 : int32_t(n);
    return request;
}

Simulator::Simulator() {
    m_model.setModelManager(&m_modelManager);
}

Simulator::~Simulator() {
    m_view.reset();
}

void Simulator::init(std::unique_ptr<SignalsTab> view, Options* options) {
    m_view = std::move(view);
    if (m_view) {
        m_view->setModel(&m_model);
    }
    m_model.setOptions(options);
    m_modelManager.setOptions(options);
}

void Simulator::clearModelFiles() {
    if (m_model.isRunning()) {
        m_model.stop();
    }
    m_modelManager.clear();
}

bool Simulator::start(Node& top, float sampleTime, CompilerMessages& messages) {
    bool started = false;
    try {
        started = m_model.start(top, sampleTime, messages);
    } catch (...) {
        forgetSignals();
        throw;
    }
    if (!started) {
        forgetSignals();
        return false;
    }
    if (m_view) {
        m_view->reset(true);
        m_view->reloadPath();
    }
    return true;
}

void Simulator::forgetSignals() {
    // A start empties the model's signal table before it can fail, so the
    // tab's rows name signals that are gone. Nothing is forced in an empty
    // table, so the view is not asked about force values.
    if (m_view) {
        m_view->reset(false);
    }
}

void Simulator::run(const std::string& command) {
    const float sampleTime = m_model.getSampleTime();
    const RunRequest request = parseRunCommand(command, sampleTime);
    if (m_view) {
        if (request.timeAxis) {
            m_view->setTimeAxis(true, sampleTime, false, 0.0);
        } else {
            m_view->setTimeAxis(false, 1.0, false, 0.0);
        }
    }
    if (request.sampleWarning) {
        Log::warning("WARNING: Sample time is non-positive; ignoring requested simulation time.");
    }
    try {
        m_model.run(request.instants);
    } catch (...) {
        if (m_view) {
            m_view->update();
        }
        throw;
    }
    if (m_view) {
        m_view->update();
    }
}

void Simulator::setCursor(int32_t instant) {
    const int32_t count = m_model.getInstantCount();
    if (instant < 0) {
        instant = 0;
    }
    if (instant >= count) {
        instant = count - 1;
    }
    if (m_view) {
        m_view->setCursor(instant);
    }
}

bool Simulator::tune(Node& top) {
    m_tuner.setup(top, &m_model, m_view.get());
    return m_tuner.run();
}
