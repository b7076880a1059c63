/*
 * Adapts the tab interface to the frame, converting argument types on the way. Calls reach the
 * frame without a null check, so it must still exist.
 */
#include "simulation/ui/TSignalsTab.h"

#include "simulation/ui/TSignalsFrame.h"

TSignalsTab::TSignalsTab(TSignalsFrame* frame) : m_frame(frame) {}

TSignalsTab::~TSignalsTab() {
    // `QPointer` turns null when the frame is destroyed elsewhere, which prevents a second delete;
    // a frame with a parent is left to that parent.
    if (m_frame != nullptr && m_frame->parent() == nullptr) {
        delete m_frame.data();
    }
}

void TSignalsTab::setTimeAxis(bool showTime, double scale, bool timeColumn, double startTime) {
    m_frame->setTimeAxis(showTime, float(scale), timeColumn, float(startTime));
}

void TSignalsTab::update() {
    m_frame->update();
}

void TSignalsTab::setCursor(int32_t instant) {
    // Clamped first, since casting -1 directly would give 4294967295.
    m_frame->setCursor(instant < 0 ? 0u : uint32_t(instant));
}

void TSignalsTab::reset(bool ask) {
    // The frame's flag has the opposite sense: `ask` true passes false.
    m_frame->reset(!ask);
}

void TSignalsTab::reloadPath() {
    m_frame->reloadPath();
}

DocumentFrame* TSignalsTab::frame() {
    return m_frame.data();
}

void TSignalsTab::setModel(SignalsModel* model) {
    m_frame->setModel(model);
}

void TSignalsTab::setJointView() {
    m_frame->setJointView();
}

void TSignalsTab::setPath(const std::string& path) {
    m_frame->setPath(path);
}

void TSignalsTab::zoomOutCompletely() {
    m_frame->zoomOutCompletely();
}

int32_t TSignalsTab::getCursor() {
    return int32_t(m_frame->getCursor());
}

void TSignalsTab::readSettings(const XmlElement& settings) {
    m_frame->readSettings(settings);
}
