#pragma once
/// Makes the editor frames of opened documents. The controller decides what
/// to open and records the frame in its document table; the factory knows the
/// widgets. The frame it returns is handed to `MainView::addTab` at once and
/// belongs to the main window from then on.
///
/// Each kind of document tab adds its own operation here when its editor
/// exists; controller tests answer with plain doubles.

#include <memory>
#include <string>

class Block;
class Clipboard;
class DocumentFrame;
class Schematic;
class SignalsTab;
class Source;
class TextSource;

class FrameFactory {
public:
    virtual ~FrameFactory() = default;

    /// A frame that shows and edits the schematic; the schematic outlives it.
    virtual DocumentFrame* createSchematicFrame(Schematic& schematic, Clipboard& clipboard) = 0;
    /// The simulation's signals tab (named "SimulatorSignalsFrame"), made once
    /// at start-up; the simulator owns it and lends its frame to the tabs.
    virtual std::unique_ptr<SignalsTab> createSimulatorSignalsTab() = 0;

    // ---- Lustre text, block symbols, data files ----
    /// The text editor of a Lustre file. The frame attaches itself to the
    /// source (`TextSource::setFrame`) before it returns, so the caller can
    /// put the file's text in through the source.
    virtual DocumentFrame* createTextFrame(TextSource& source, Clipboard& clipboard) = 0;
    /// The symbol editor of `block`, which `source` defines (the primitives
    /// file for a primitive block).
    virtual DocumentFrame* createSymbolFrame(std::shared_ptr<Block> block, std::shared_ptr<Source> source,
                                             Clipboard& clipboard) = 0;
    /// A signals tab for a recorded data file; the document entry keeps the
    /// adapter, the frame goes on a tab like any other.
    virtual std::unique_ptr<SignalsTab> createDataFileSignalsTab() = 0;
    /// Tells a schematic frame which instance of the simulated hierarchy it
    /// shows and which file Pop Context returns to.
    virtual void setSchematicContext(DocumentFrame* frame, const std::string& contextPath,
                                     const std::string& parentFile) = 0;
};
