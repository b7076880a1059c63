#pragma once
/// What the controller and the simulator ask of a signals tab without
/// knowing the widget: the simulator's calls of `SimulatorView`, plus what
/// opening a data file or a signal-view settings file needs. The Qt tab
/// implements it through an adapter; tests use plain doubles.

#include "simulation/Simulator.h"

#include <cstdint>
#include <string>

class DocumentFrame;
class SignalsModel;
class XmlElement;

class SignalsTab : public SimulatorView {
public:
    /// The tab's frame as the document table and the main window see it.
    virtual DocumentFrame* frame() = 0;
    /// Binds the model shown (not owned); null shows nothing.
    virtual void setModel(SignalsModel* model) = 0;
    virtual void setJointView() = 0;
    /// Shows the rows of one node path ("/" is the top).
    virtual void setPath(const std::string& path) = 0;
    virtual void zoomOutCompletely() = 0;
    virtual int32_t getCursor() = 0;
    /// Applies a signal-view settings element; a broken one throws ApplicationException.
    virtual void readSettings(const XmlElement& settings) = 0;
};
