// Operations that other parts of the shell provide; they stand here until
// those parts join.

#include "foundation/DocumentFrame.h"
#include "foundation/Source.h"
#include "shell/Controller.h"

void Controller::simulate() {
    throw ApplicationException("Not available yet.");
}

std::shared_ptr<Source> Controller::makePrimitivesSource() {
    throw ApplicationException("Not available yet.");
}

void Controller::blockChanged(Block* block) {
    for (int i = 0; i < documentCount; ++i) {
        OpenDocument& document = m_documents[std::size_t(i)];
        if (document.frame == nullptr) {
            continue;
        }
        if (document.frameType == FrameType::Symbol) {
            closeTab(i, true);
        } else {
            document.frame->blockChanged(block);
            document.frame->refresh();
        }
    }
}
