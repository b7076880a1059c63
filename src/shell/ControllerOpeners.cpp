// The controller's opening of text, data and signal tabs.

#include "editors/TextStandIns.h"
#include "foundation/DocumentFrame.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "foundation/TextSource.h"
#include "foundation/Xml.h"
#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/FrameFactory.h"
#include "shell/MainView.h"
#include "shell/RenameJournal.h"
#include "shell/TimeAxis.h"
#include "simulation/SignalSettingsFile.h"
#include "simulation/SignalsTab.h"

// A result of documentCount from findFreeSlot() means that no slot is free. The file openers call
// this first, so that a full set of tabs stops them before a file is read or a question is asked.
int Controller::freeSlotFor(const char* what) const {
    const int slot = findFreeSlot();
    if (slot == documentCount) {
        throw ApplicationException(std::string("Maximum number of open ") + what + " exceeded.");
    }
    return slot;
}

FrameFactory& Controller::frames() {
    if (m_frames == nullptr) {
        throw internalError("Controller::frames()", "No frame factory.");
    }
    return *m_frames;
}

// Fills the slot, then hands the frame to the view as a tab. The slot shares ownership of the
// source, which is null for a signals tab, while the frame is kept as a plain pointer.
void Controller::placeDocument(int slot, DocumentFrame* frame, std::shared_ptr<Source> source, FrameType type,
                               const std::string& caption) {
    OpenDocument& document = m_documents[std::size_t(slot)];
    document.frame = frame;
    document.source = std::move(source);
    document.kind = DocumentKind::Owned;
    document.frameType = type;
    view().addTab(frame, slot, caption);
}

bool Controller::openLustreFile(const std::string& path) {
    const int slot = freeSlotFor("files");
    // This comes before the read: a rename cut short may still have to be finished from its
    // journal, and the tab must show the text that results.
    recoverRenames({path});
    // Read as it is: a save gives back every byte the user did not change.
    // A file of no bytes is a new Lustre file: it opens empty, to be typed into.
    const std::string text = readUtf8TextFile(path);
    if (!TextStandIns::canShow(text)) {
        throw ApplicationException(
            path + " cannot be shown in a text tab: it holds U+2029, U+FDD0 or U+FDD1 and every "
                   "character that could stand in for them there.");
    }
    auto source = std::make_shared<TextSource>(path);
    DocumentFrame* frame = frames().createTextFrame(*source, *m_clipboard);
    // The text goes in once the frame is attached to the source, and markSaved() has to follow it,
    // or the fresh tab could stand as modified.
    source->setFileText(text);
    // Loading is no change. A member's file has been compiled as it is,
    // unless it was saved since (its tab closed before a compile).
    source->markSaved();
    if (m_project.containsFile(path) && m_compiler.findUnit(path) != nullptr) {
        // Three cases arise. A file outside the project, or one without a compiled unit, gets no
        // mark; a unit compiled from this very text stands as compiled; one compiled from another
        // text is marked as needing a compile.
        source->markCompiled();
        if (!compiledFrom(path, text, CompileForm::LustreText)) {
            source->markNeedsCompile();
        }
    }
    placeDocument(slot, frame, std::move(source), FrameType::Text, fileNameOf(path));
    return true;
}

// Opens a binary log from either of its two files. The partner's name is made by cutting the
// extension's letters: "run.ms" loses two and gives "run.dat", "run.dat" loses three and gives
// "run.ms". A path that is not .ms is thus expected to have a three-letter extension.
bool Controller::openDataFile(const std::string& path) {
    const int slot = freeSlotFor("files");
    std::string descriptionFile;
    std::string dataFile;
    // A FIFO, a device or a folder in the place of either file is said to be
    // one, as by every reader, before anything is asked or read.
    if (Project::getExtension(path) == "ms") {
        descriptionFile = path;
        dataFile = path.substr(0, path.size() - 2) + "dat";
        requireRegularFile(dataFile);
        if (!fileExists(dataFile)) {
            throw ApplicationException("Data file " + dataFile + " not found.");
        }
    } else {
        dataFile = path;
        descriptionFile = path.substr(0, path.size() - 3) + "ms";
        requireRegularFile(dataFile);
        requireRegularFile(descriptionFile);
        if (!fileExists(descriptionFile)) {
            // A missing description is no error here: the empty name makes the code below ask for
            // the number of signals instead.
            descriptionFile.clear();
        }
    }
    int32_t signalCount = 0;
    if (descriptionFile.empty()) {
        // The suggested 0 is itself refused below, so the user has to enter a count. Cancelling,
        // or a count under 1, ends the opening without a message.
        std::string text = "0";
        if (!inputText("Open Log File",
                       "No .ms file found. Enter the number of signals in the file:", text)) {
            return false;
        }
        signalCount = parseLong(text);
        if (signalCount < 1) {
            return false;
        }
    }
    auto model = std::make_unique<DatafileModel>();
    model->setOptions(&m_options);
    const bool read = descriptionFile.empty() ? model->readWithSignalCount(dataFile, uint32_t(signalCount))
                                              : model->readWithMsFile(descriptionFile, dataFile);
    // The tab is made only if the read succeeded; otherwise the slot stays untouched and the model
    // is freed on return.
    return read && openSignalsTab(slot, path, std::move(model), true);
}

// Opens a text log, which needs no description file and gets no time axis from its first signal.
bool Controller::openCsvFile(const std::string& path) {
    const int slot = freeSlotFor("files");
    auto model = std::make_unique<DatafileModel>();
    model->setOptions(&m_options);
    return model->readTextFile(path) && openSignalsTab(slot, path, std::move(model), false);
}

// Shows a loaded model in a new signals tab. The slot takes ownership of both the model and the
// tab, while the tab works on the model through a plain pointer.
bool Controller::openSignalsTab(int slot, const std::string& path, std::unique_ptr<DatafileModel> model,
                                bool timeAxis) {
    std::unique_ptr<SignalsTab> tab = frames().createDataFileSignalsTab();
    if (timeAxis) {
        // The first signal of a binary log is its time column.
        const int32_t count = model->getInstantCount();
        // A step needs two instants at least. If none can be derived from the first time, the last
        // time and the count, the tab's axis is left as it was created.
        if (count >= 2) {
            const float first = model->getFloatValueAt(0, 0);
            if (const std::optional<float> step =
                    dataFileTimeStep(first, model->getFloatValueAt(0, count - 1), count)) {
                tab->setTimeAxis(true, *step, true, first);
            }
        }
    }
    tab->setModel(model.get());
    tab->setJointView();
    tab->setPath("/");
    OpenDocument& document = m_documents[std::size_t(slot)];
    // Moving the owning pointer leaves the model at its address, so the pointer given to the tab
    // above stays valid.
    document.dataModel = std::move(model);
    document.signalsTab = std::move(tab);
    placeDocument(slot, document.signalsTab->frame(), nullptr, FrameType::Signals, fileNameOf(path));
    document.signalsTab->zoomOutCompletely();
    return true;
}

// Finds the signals tab behind a document: its own, or the simulator's if the document shows that
// frame. Null means that it shows no signals; the caller does not own the result.
SignalsTab* Controller::signalsTabOf(const OpenDocument& document) {
    if (document.signalsTab) {
        return document.signalsTab.get();
    }
    if (document.frame != nullptr && document.frame == simulatorSignalsFrame()) {
        return m_simulator.getSignalsFrame();
    }
    return nullptr;
}

bool Controller::openSignalSettings(const std::string& path) {
    // With no active tab, an index of -1 becomes a huge unsigned number, and at() throws instead
    // of reading outside the slots.
    const OpenDocument& active = m_documents.at(std::size_t(view().activeTabIndex()));
    SignalsTab* target = signalsTabOf(active);
    const bool activeTarget = target != nullptr;
    if (!activeTarget) {
        // Without a signals tab in front, the settings go to the simulator's frame, for which a
        // simulation is started unless one is running.
        if (!m_simulator.isRunning()) {
            simulate();
        }
        target = m_simulator.getSignalsFrame();
        if (target == nullptr) {
            throw internalError("Controller::openSignalSettings()", "No signals frame.");
        }
    }
    // The file is read before the question, so one that cannot be loaded stops here with the
    // target's setup unchanged.
    const std::unique_ptr<XmlElement> root = loadXmlDocument(path);
    const XmlElement& settings = findSignalSettings(*root, path);
    // Only the tab in front is asked about; the simulator's frame, chosen as the fallback, takes
    // the settings without a question.
    if (activeTarget && !confirmOkCancel("Open Signal Settings", "Apply settings from " + path + " to " +
                                                                     view().tabCaption(active.frame) +
                                                                     "? Existing setup will be lost.")) {
        return false;
    }
    target->readSettings(settings);
    return true;
}

// Opens the file that defines a block and, if it is a sheet, ties it to the place in the hierarchy
// it was opened from. A block without a file, such as a primitive, throws.
void Controller::openBlockSource(const std::string& blockName, const std::string& contextPath,
                                 const std::string& parentFile) {
    const std::string file = blockName.empty() ? std::string() : m_library.getBlockPath(blockName);
    if (file.empty()) {
        throw ApplicationException("Could not find source for block " + blockName + ".");
    }
    openFile(file);
    // The slot is looked up only after openFile(), which may have just filled it.
    const OpenDocument& document = m_documents[std::size_t(slotOfFile(file))];
    if (document.frame != nullptr && document.frameType == FrameType::Schematic) {
        frames().setSchematicContext(document.frame, contextPath, parentFile);
    }
    // The cast gives null for a text source and for no source at all, so only sheets are given
    // simulation values.
    if (auto* schematic = dynamic_cast<Schematic*>(document.source.get())) {
        showSimulationValues(*schematic, contextPath);
    }
}
