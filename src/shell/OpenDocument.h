#pragma once
/// One entry of the controller's table of open documents: the frame of its
/// tab, the source edited in it, the data model it shows and who owns the
/// frame.

#include "simulation/DatafileModel.h"
#include "simulation/SignalsTab.h"

#include <memory>
#include <string>

class Block;
class DocumentFrame;
class Source;

/// Who owns the frame of an entry.
enum class DocumentKind : int {
    Empty = 0,    ///< free entry
    Owned = 1,    ///< the frame dies with its tab
    Borrowed = 2, ///< the simulator's signals tab: closing the tab only detaches it
};

/// What kind of tab holds the frame, for the rules that treat editors apart.
enum class FrameType { Other, Schematic, Text, Symbol, Signals };

struct OpenDocument {
    DocumentFrame* frame = nullptr;
    /// Shared by the entries of one document (a schematic and its symbol
    /// tab); the last entry to close lets it go.
    std::shared_ptr<Source> source;
    /// The recorded data a data-file tab shows; the entry owns it.
    std::unique_ptr<DatafileModel> dataModel;
    DocumentKind kind = DocumentKind::Empty;
    FrameType frameType = FrameType::Other;

    // ---- Data-file and symbol tabs ----
    /// The signals tab of a data file, whose frame is this entry's frame;
    /// the entry owns the adapter, the main window the frame.
    std::unique_ptr<SignalsTab> signalsTab;
    /// The block a symbol-editor tab edits, so that a second request for it
    /// only brings the tab to the front.
    std::shared_ptr<Block> symbolBlock;

    bool isFree() const { return frame == nullptr && source == nullptr; }
};
