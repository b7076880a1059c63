// The controller's document tabs: their slots, changes and closing.

#include "foundation/DocumentFrame.h"
#include "foundation/Files.h"
#include "foundation/Source.h"
#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/MainView.h"

int Controller::findFreeSlot() const {
    for (int i = 1; i < documentCount; ++i) {
        if (m_documents[std::size_t(i)].isFree()) {
            return i;
        }
    }
    return documentCount;
}

int Controller::slotOfSource(const std::string& fileName) const {
    for (int i = 0; i < documentCount; ++i) {
        const OpenDocument& document = m_documents[std::size_t(i)];
        if ((document.source && document.source->getFilename() == fileName) ||
            (document.dataModel && document.dataModel->getFileName() == fileName)) {
            return i;
        }
    }
    return 0;
}

int Controller::slotOfFile(const std::string& fileName) const {
    for (int i = 0; i < documentCount; ++i) {
        const OpenDocument& document = m_documents[std::size_t(i)];
        if (document.source && document.source->getFilename() == fileName &&
            document.frameType != FrameType::Symbol) {
            return i;
        }
        if (document.dataModel && document.dataModel->getFileName() == fileName &&
            document.frameType == FrameType::Signals) {
            return i;
        }
    }
    return 0;
}

bool Controller::isProjectModified() const {
    if (m_project.isModified()) {
        return true;
    }
    for (const std::unique_ptr<GenericPlugin>& plugin : m_plugins) {
        if (plugin->isModified()) {
            return true;
        }
    }
    return false;
}

bool Controller::isAnythingModified() const {
    if (isProjectModified()) {
        return true;
    }
    for (const OpenDocument& document : m_documents) {
        if (document.source && document.source->isModified()) {
            return true;
        }
    }
    return false;
}

bool Controller::showFrame(DocumentFrame* frame, const std::string& caption, FrameType type) {
    for (const OpenDocument& document : m_documents) {
        if (document.frame == frame) {
            view().activateTab(frame, caption);
            return true;
        }
    }
    const int slot = findFreeSlot();
    if (slot == documentCount) {
        throw ApplicationException("Maximum number of open frames exceeded.");
    }
    OpenDocument& document = m_documents[std::size_t(slot)];
    document.frame = frame;
    document.kind = DocumentKind::Borrowed;
    document.frameType = type;
    view().addTab(frame, slot, caption);
    return true;
}

bool Controller::askToSaveBeforeClosing(int index) {
    const OpenDocument& document = m_documents.at(std::size_t(index));
    if (document.frame == nullptr || !document.source || !document.source->isModified()) {
        return true;
    }
    // A source shared by several tabs is asked about once, at its last tab,
    // where closing the tabs one by one would ask.
    for (int i = index + 1; i < documentCount; ++i) {
        if (m_documents[std::size_t(i)].source == document.source) {
            return true;
        }
    }
    Source& source = *document.source;
    const int answer = askYesNoCancel("Save File", "Save " + source.getFilename() + " before closing?");
    return answer != IDCANCEL && (answer != IDYES || saveSource(source, ""));
}

bool Controller::closeTab(int index, bool ask) {
    OpenDocument& document = m_documents.at(std::size_t(index));
    if (document.frame == nullptr) {
        return true;
    }
    const FollowScope follow(*this);
    // Kept until the frame that shows it is gone.
    std::shared_ptr<Source> doomed;
    // A member whose edits are dropped unsaved.
    std::string discarded;
    if (document.source) {
        bool shared = false;
        for (int i = 1; i < documentCount; ++i) {
            if (i != index && m_documents[std::size_t(i)].source == document.source) {
                shared = true;
            }
        }
        if (!shared) {
            Source& source = *document.source;
            if (source.isModified() && ask) {
                const int answer =
                    askYesNoCancel("Save File", "Save " + source.getFilename() + " before closing?");
                if (answer == IDCANCEL || (answer == IDYES && !saveSource(source, ""))) {
                    return false;
                }
            }
            if (source.isNew()) {
                m_project.removeFile(source.getFilename());
                view().updateProjectTree();
            } else if (document.frameType != FrameType::Symbol && source.isModified() &&
                       m_project.containsFile(source.getFilename()) &&
                       Project::isSourceFile(source.getFilename())) {
                discarded = source.getFilename();
            }
            doomed = document.source;
        }
        document.source.reset();
    }
    if (document.frame != nullptr && document.frame == simulatorSignalsFrame()) {
        m_simulator.stop();
    }
    if (document.kind == DocumentKind::Borrowed) {
        view().detach(document.frame);
    } else {
        view().close(document.frame);
    }
    document.frame = nullptr;
    document.kind = DocumentKind::Empty;
    document.frameType = FrameType::Other;
    doomed.reset();
    // The adapter and the model go after the frame that shows them.
    document.signalsTab.reset();
    document.symbolBlock.reset();
    document.dataModel.reset();
    // Closed unsaved, its edits never were: what a compile of them gave
    // (a name taken, a port) goes back to what the file says, and so does
    // which member bears each name.
    if (!discarded.empty() && fileExists(discarded)) {
        try {
            compileFileOnDisk(discarded, Naming::Quiet);
        } catch (const ApplicationException& e) {
            showError(e);
        }
        followBearers();
    }
    return true;
}

void Controller::tabChanged() {
    const int index = view().activeTabIndex();
    OpenDocument& document = m_documents.at(std::size_t(index));
    if (document.frame == nullptr) {
        return;
    }
    Log::debug("Tab change SF" + std::to_string(index));
    document.frame->setFocus();
    if (auto* schematic = dynamic_cast<Schematic*>(document.source.get())) {
        // A block may have changed while the tab was in the background.
        schematic->updateInheritedPorts();
        // A schematic that comes to the front while a simulation runs shows
        // the values at the signals tab's cursor, also when it was opened
        // after the last step.
        if (document.frameType == FrameType::Schematic) {
            showSimulationValues(*schematic, view().schematicContextPath(document.frame));
        }
        document.frame->refresh();
    }
}
