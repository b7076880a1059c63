#pragma once
/// The signals tab as the controller and the simulator see it: forwards to a
/// `TSignalsFrame` and owns it. The frame lives on a tab only while shown;
/// the main window takes it off again without deleting it, so the adapter
/// deletes it at the end unless Qt already did with a parent.

#include "simulation/SignalsTab.h"

#include <QPointer>

class TSignalsFrame;

class TSignalsTab : public SignalsTab {
public:
    /// Takes the frame (which must have no parent yet).
    explicit TSignalsTab(TSignalsFrame* frame);
    ~TSignalsTab() override;
    TSignalsTab(const TSignalsTab&) = delete;
    TSignalsTab& operator=(const TSignalsTab&) = delete;

    TSignalsFrame* signalsFrame() const { return m_frame; }

    void setTimeAxis(bool showTime, double scale, bool timeColumn, double startTime) override;
    void update() override;
    void setCursor(int32_t instant) override;
    void reset(bool ask) override;
    void reloadPath() override;
    DocumentFrame* frame() override;
    void setModel(SignalsModel* model) override;
    void setJointView() override;
    void setPath(const std::string& path) override;
    void zoomOutCompletely() override;
    int32_t getCursor() override;
    void readSettings(const XmlElement& settings) override;

private:
    QPointer<TSignalsFrame> m_frame;
};
