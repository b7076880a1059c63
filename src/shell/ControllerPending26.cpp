// Operations of the file and project commands that the rename, compile and
// simulate commands use, written here until those commands land.
#include "foundation/DocumentFrame.h"
#include "foundation/Source.h"
#include "foundation/Utilities.h"
#include "foundation/Xml.h"
#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/MainView.h"

// Gathers the sources of the given files. Open ones are taken from their tabs, whatever their
// type; closed ones are read only if they are .tvs sheets. The list "loaded" owns just the sheets
// read here, so their plain pointers in "all" are good only as long as it keeps them.
void Controller::loadProjectSchematics(const std::vector<std::string>& files, std::vector<Source*>& all,
                                       std::vector<std::unique_ptr<Source>>& loaded) {
    for (const std::string& file : files) {
        if (const int slot = slotOfSource(file); slot != 0) {
            all.push_back(m_documents[std::size_t(slot)].source.get());
            continue;
        }
        if (Project::getExtension(file) != "tvs") {
            continue;
        }
        const std::unique_ptr<XmlElement> root = loadXmlDocument(file);
        const XmlElement* element = root->getChildElement("schematic");
        if (element == nullptr) {
            throw ApplicationException(file + " contains no schematic.");
        }
        auto schematic = std::make_unique<Schematic>(file, m_library, m_options, *element);
        // Written back with the file, the block drawn in it must survive.
        const XmlElement* block = root->getChildElement("block");
        // The drawn block may also stand under the element name "component", which is tried when
        // there is no "block".
        if (block == nullptr) {
            block = root->getChildElement("component");
        }
        if (block != nullptr) {
            schematic->setBlock(std::make_shared<Block>(*block, BlockKind::Unspecified));
        }
        // The plain pointer is taken first, as the move below leaves the local one null.
        all.push_back(schematic.get());
        loaded.push_back(std::move(schematic));
    }
}

// Saves each sheet read from disk and frees it. A failure is shown and the remaining files are
// still saved. Afterwards no pointer to these sheets may be used.
void Controller::saveRenamedFiles(std::vector<std::unique_ptr<Source>>& loaded) {
    for (std::unique_ptr<Source>& source : loaded) {
        try {
            saveSource(*source, "");
        } catch (const ApplicationException& e) {
            showError(e);
        } catch (...) {
            showError("Unknown error when saving " + source->getFilename() + ".");
        }
        source.reset();
    }
    loaded.clear();
}

// Moves the library, the project and an open tab over to a file's new path.
void Controller::updateFileNames(const std::string& oldPath, const std::string& newPath) {
    m_library.renamePath(oldPath, newPath);
    m_project.renameFile(oldPath, newPath);
    view().updateProjectTree();
    // The tab is still found under its old path, as its source takes the new one only below.
    if (const int slot = slotOfSource(oldPath); slot != 0) {
        OpenDocument& document = m_documents[std::size_t(slot)];
        if (document.source) {
            document.source->setFilename(newPath);
        }
        if (document.frame != nullptr) {
            view().setTabCaption(document.frame, fileNameOf(newPath));
        }
    }
}

// An open member counts as well when its source is compilable and has changes not yet compiled;
// open files outside the project do not.
bool Controller::projectNeedsCompile() const {
    if (m_project.needsCompile()) {
        return true;
    }
    for (const OpenDocument& document : m_documents) {
        if (document.source && m_project.containsFile(document.source->getFilename()) &&
            document.source->needsCompile() && document.source->isCompilable()) {
            return true;
        }
    }
    return false;
}

// Passes a block's change on to the open tabs: symbol tabs are closed, the others are told and
// then redrawn.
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
