#pragma once
/// Makes the editor frames of opened documents. The controller decides what
/// to open and records the frame in its document table; the factory knows the
/// widgets. The frame it returns is handed to `MainView::addTab` at once and
/// belongs to the main window from then on.
///
/// Each kind of document tab adds its own operation here when its editor
/// exists; controller tests answer with plain doubles.

#include <memory>

class Clipboard;
class DocumentFrame;
class Schematic;
class SignalsTab;

class FrameFactory {
public:
    virtual ~FrameFactory() = default;

    /// A frame that shows and edits the schematic; the schematic outlives it.
    virtual DocumentFrame* createSchematicFrame(Schematic& schematic, Clipboard& clipboard) = 0;
    /// The simulation's signals tab (named "SimulatorSignalsFrame"), made once
    /// at start-up; the simulator owns it and lends its frame to the tabs.
    virtual std::unique_ptr<SignalsTab> createSimulatorSignalsTab() = 0;
};
