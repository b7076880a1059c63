// The controller's new documents, saves and the sources of blocks.

#include "foundation/DocumentFrame.h"
#include "foundation/TextSource.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/Dialogs.h"
#include "shell/DefaultSource.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"

#include "shell/DefaultSource.h"
#include "shell/FileWriter.h"
#include "shell/FrameFactory.h"
#include "shell/MainView.h"

#include <cstddef>
#include <set>
#include <sstream>

std::string Controller::makeUnnamedFileName(const std::string& extension) const {
    for (int n = 1;; ++n) {
        const std::string name = m_project.getDirectory() + "Unnamed" + std::to_string(n) + "." + extension;
        if (!m_project.containsFile(name) && !isSourceOpen(name)) {
            return name;
        }
    }
}

std::string Controller::savePathToPropose(const std::string& path) const {
    const std::string name = fileNameOf(path);
    const std::string folder = path.substr(0, path.size() - name.size());
    if (m_project.isUntitled() && (folder.empty() || folder == m_applicationFolder)) {
        return getUserFolder() + name;
    }
    return path;
}

std::string Controller::dialogFolder() const {
    return m_project.isUntitled() ? getUserFolder() : m_project.getDirectory();
}

void Controller::newSchematic() {
    const int slot = freeSlotFor("files");
    const std::string name = makeUnnamedFileName("tvs");
    auto schematic = std::make_shared<Schematic>(name, m_library, m_options);
    DocumentFrame* frame = frames().createSchematicFrame(*schematic, *m_clipboard);
    placeDocument(slot, frame, std::move(schematic), FrameType::Schematic, fileNameOf(name));
    // A member from the start; closing it unsaved takes it out again.
    m_project.addFile(name);
    view().updateProjectTree();
}

void Controller::newLustreFile() {
    const int slot = freeSlotFor("files");
    const std::string name = makeUnnamedFileName("lus");
    auto source = std::make_shared<TextSource>(name);
    DocumentFrame* frame = frames().createTextFrame(*source, *m_clipboard);
    placeDocument(slot, frame, std::move(source), FrameType::Text, fileNameOf(name));
    m_project.addFile(name);
    view().updateProjectTree();
}

namespace {

/// A file the next open would refuse is never written: the older one stays.
void refuseBeyondReader(const std::string& path, const std::string& content) {
    if (const std::string reason = sizeBeyondReader(path, content.size()); !reason.empty()) {
        throw ApplicationException(path + " was not saved: " + reason + ".");
    }
}

} // namespace

void Controller::writeDocument(const std::string& path, const std::string& content) {
    refuseBeyondReader(path, content);
    if (m_writer->isReadOnly(path)) {
        throw ApplicationException("File " + path + " is read-only.");
    }
    // The message names the step that failed: the file, its folder (where a
    // save makes its new copy first) or the writing itself.
    SaveFailure failure;
    if (!m_writer->save(path, content, failure)) {
        throw ApplicationException(saveFailureMessage(path, failure));
    }
}

void Controller::writeNewlyNamedDocument(const std::string& path, const std::string& content) {
    refuseBeyondReader(path, content);
    if (m_writer->isReadOnly(path)) {
        throw ApplicationException("File " + path + " is read-only.");
    }
    SaveFailure failure;
    if (!m_writer->saveUnderChosenName(path, content, failure)) {
        throw ApplicationException(saveFailureMessage(path, failure));
    }
}

std::string Controller::sourceFileText(Source& source, const std::string& path) {
    if (auto* text = dynamic_cast<TextSource*>(&source)) {
        return text->getFileText();
    }
    auto* schematic = dynamic_cast<Schematic*>(&source);
    if (schematic == nullptr) {
        throw ApplicationException("Can't save " + path + ".");
    }
    // The block of the file as it stands, before it takes the new name.
    const std::shared_ptr<Block> block = getBlock(source);
    // Written as the document will be called once saved: a name that
    // follows the file name follows the new one.
    const std::string oldPath = source.getFilename();
    source.setFilename(path);
    std::ostringstream out;
    try {
        if (schematic->hasByteOrderMark()) {
            out << utf8ByteOrderMark;
        }
        out << xmlDocumentStart << '\n';
        if (block) {
            block->writeXml(out, "   ");
        }
        schematic->writeDocument(out, "   ");
        out << xmlDocumentEnd << '\n';
    } catch (...) {
        source.setFilename(oldPath);
        throw;
    }
    source.setFilename(oldPath);
    return out.str();
}

bool Controller::saveAll() {
    // Sources first: saving a new one under a name renames its project member.
    bool result = true;
    for (int i = 0; i < documentCount && result; ++i) {
        const std::shared_ptr<Source> source = m_documents[std::size_t(i)].source;
        if (source && source->isModified()) {
            result = saveSource(*source, "");
        }
    }
    if (result && isProjectModified()) {
        result = saveProject("");
    }
    return result;
}

std::shared_ptr<Block> Controller::getBlock(const Source& source) const {
    std::shared_ptr<Block> block = m_library.findBlock(source.getName());
    // A member whose node was left out, as another file's block bears its
    // name, has no block in the library: that one is the other file's.
    if (block && m_project.containsFile(source.getFilename()) &&
        m_library.getBlockPath(source.getName()) != source.getFilename()) {
        return source.getBlock();
    }
    if (!block || !source.getBlock()) {
        return block ? block : source.getBlock();
    }
    // A library block of that name that another file defines (a member
    // added, or a block renamed, while this sheet was open alone) is not
    // this file's: the block drawn in it is.
    if (m_library.getBlockPath(source.getName()) != source.getFilename()) {
        return source.getBlock();
    }
    throw internalError("Controller::getBlock()", "Block for " + source.getName() + " in both library and source.");
}

void Controller::addSymbolTab(std::shared_ptr<Block> block, std::shared_ptr<Source> source) {
    const int slot = freeSlotFor("frames");
    DocumentFrame* frame = frames().createSymbolFrame(block, source, *m_clipboard);
    m_documents[std::size_t(slot)].symbolBlock = block;
    placeDocument(slot, frame, std::move(source), FrameType::Symbol, block->getName() + " Symbol");
}

void Controller::editBlockSymbol(Source& source) {
    std::shared_ptr<Block> block = getBlock(source);
    if (!block) {
        throw ApplicationException("No block found for " + source.getFilename() +
                                   ". Add the file to a project, compile it and try again.");
    }
    std::shared_ptr<Source> shared;
    for (const OpenDocument& document : m_documents) {
        if (document.frameType == FrameType::Symbol && document.symbolBlock == block) {
            view().activateTab(document.frame, "");
            return;
        }
        if (document.source.get() == &source) {
            shared = document.source;
        }
    }
    if (!shared) {
        throw internalError("Controller::editBlockSymbol()", "Source is not open.");
    }
    addSymbolTab(std::move(block), std::move(shared));
}

void Controller::editSymbolByName(const std::string& blockName) {
    std::shared_ptr<Block> block = m_library.findBlock(blockName);
    if (!block) {
        throw ApplicationException("Block " + blockName + " is not in the library.");
    }
    std::shared_ptr<Source> named;
    std::shared_ptr<Source> primitives;
    for (const OpenDocument& document : m_documents) {
        if (document.frameType == FrameType::Symbol && document.symbolBlock == block) {
            view().activateTab(document.frame, "");
            return;
        }
        if (document.source && document.source->getName() == blockName) {
            named = document.source;
        }
        if (document.source && document.source->getName() == "Primitive.xml") {
            primitives = document.source;
        }
    }
    freeSlotFor("frames");
    std::shared_ptr<Source> source = named;
    if (!source) {
        const std::string path = m_library.getBlockPath(blockName);
        if (!path.empty()) {
            source = readSchematicCopy(path);
        } else {
            // A primitive: all of them share the one primitives source.
            source = primitives ? primitives : makePrimitivesSource();
        }
    }
    addSymbolTab(std::move(block), std::move(source));
}

void Controller::renameOpenFile(const std::string& name) {
    const std::shared_ptr<Source>& source = m_documents[std::size_t(slotOfSource(name))].source;
    if (source && source->isNew()) {
        const std::string fresh = makeUnnamedFileName(Project::getExtension(name));
        updateFileNames(name, fresh);
        Log::note("Renaming " + name + " to " + fresh + ".");
    }
}

void Controller::updateFileNames(const std::string& oldName, const std::string& newName) {
    // The file that had the new name is gone (a Save As replaced it): its
    // blocks leave as a removal takes them, at once, so that no compile,
    // simulation or search finds what no file defines any more.
    std::vector<std::string> replacedNodes;
    const bool replacedMember = oldName != newName && m_project.containsFile(newName);
    const bool projectWasModified = m_project.isModified();
    // The member replaced leaves as Remove File has it leave: a member that
    // defines one of its names takes it. The saved file itself is listed
    // only when it was a member already.
    std::vector<Heir> heirs;
    if (replacedMember) {
        const BlockBearers rule = bearers(newName);
        for (Heir& heir : heirsOf(newName)) {
            if (heir.file != oldName && !rule.defines(oldName, heir.block)) {
                heirs.push_back(std::move(heir));
            }
        }
    }
    if (oldName != newName) {
        std::set<std::string> heldOn;
        for (const Heir& heir : heirs) {
            heldOn.insert(heir.block);
        }
        dropBlocksOfFile(newName, replacedNodes, heldOn);
    }
    // Every block the file defines goes with it (a Lustre file defines
    // several): one left under the old name would be another file's block
    // when the file is compiled again.
    Library::BlockList blocks;
    m_library.getBlocksOfFile(oldName, blocks);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        m_library.renamePath(oldName, newName);
    }
    // The compiled nodes go with it too: a later rename, search or compile
    // finds the file under its new name, never the one left behind.
    m_compiler.renameUnit(oldName, newName);
    const bool member = m_project.containsFile(oldName);
    m_project.renameFile(oldName, newName);
    if (replacedMember && !member) {
        // The member replaced leaves; the file saved over it was no member.
        m_project.removeFile(newName);
    }
    view().updateProjectTree();
    const int slot = slotOfSource(oldName);
    if (slot != 0) {
        OpenDocument& document = m_documents[std::size_t(slot)];
        if (document.source) {
            document.source->setFilename(newName);
        }
        if (document.frame != nullptr) {
            view().setTabCaption(document.frame, fileNameOf(newName));
        }
    }
    if (member || replacedMember) {
        writeMembersToProjectFile(
            [&](Project& stored) {
                stored.renameFile(oldName, newName);
                if (!member) {
                    stored.removeFile(newName);
                }
                for (const std::string& node : replacedNodes) {
                    stored.nodeRemoved(node);
                }
                // An heir that an unsaved Add Files brought is listed too, or
                // the callers listed would call what no file listed defines.
                for (const Heir& heir : heirs) {
                    if (!stored.containsFile(heir.file) && fileExists(heir.file)) {
                        stored.addFile(heir.file);
                        stored.setLeftOut(heir.file, m_project.isLeftOut(heir.file));
                    }
                }
            },
            projectWasModified);
    }
}

std::unique_ptr<Schematic> Controller::readSchematicCopy(const std::string& path) {
    return readSchematicCopy(path, readBinaryFile(path, FileLimit::document));
}

std::unique_ptr<Schematic> Controller::readSchematicCopy(const std::string& path, const std::string& text) {
    const std::unique_ptr<XmlElement> root = parseXmlText(text, path);
    const XmlElement* element = root->getChildElement("schematic");
    if (element == nullptr) {
        throw ApplicationException(path + " contains no schematic.");
    }
    auto schematic = std::make_unique<Schematic>(path, m_library, m_options, *element);
    schematic->setByteOrderMark(byteOrderMarkLength(text) != 0);
    // Written back with the file, the block drawn in it must survive. A
    // compiled file's block is in the library already, made from that very
    // definition, and is written from there. Another file's block of that
    // name (this file's own was left out) is not the one to write.
    if (m_library.findBlock(schematic->getName()) != nullptr &&
        m_library.getBlockPath(schematic->getName()) == path) {
        return schematic;
    }
    const XmlElement* drawn = root->getChildElement("block");
    if (drawn == nullptr) {
        drawn = root->getChildElement("component");
    }
    if (drawn != nullptr) {
        // The symbol belongs to the block the sheet defines, also in a file
        // whose sheet was renamed while its symbol kept the old name. A
        // symbol that names no kind is the user's own, as its sheet is.
        auto block = std::make_shared<Block>(
            *drawn, drawn->getValue("@kind").empty() ? BlockKind::User : BlockKind::Unspecified);
        block->setName(schematic->getName());
        schematic->setBlock(std::move(block));
    }
    return schematic;
}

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
        std::unique_ptr<Schematic> schematic = readSchematicCopy(file);
        all.push_back(schematic.get());
        loaded.push_back(std::move(schematic));
    }
}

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

std::shared_ptr<Source> Controller::makePrimitivesSource() {
    return std::make_shared<DefaultSource>(m_applicationFolder + "Primitive.xml");
}
