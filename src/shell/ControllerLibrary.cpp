// The controller's block library reloads and compiler messages.

#include "compiler/CompilerMessages.h"
#include "foundation/DocumentFrame.h"
#include "foundation/Source.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/MessageLinks.h"
#include "shell/MainView.h"

#include <vector>

namespace {

/// Primitives whose standard-library definitions are the ones offered.
const char* const replacedPrimitives[] = {"Input",       "Output",        "Concat",
                                          "ConcatRight", "Slice",         "MatrixSlice",
                                          "MatrixMult",  "MatrixInverse", "MatrixTranspose"};

} // namespace

// Rebuilds the library and the compiler from the application folder alone: first the primitives,
// then the files under Standard/. Blocks of the project's own members are cleared with the rest
// and are not loaded here.
void Controller::reloadLibrary() {
    m_compiler.clear();
    m_compiler.setProjectFolder(m_project.getDirectory());
    m_library.clear();
    try {
        bool byteOrderMark = false;
        // Primitives that cannot be loaded are reported, yet the reload goes on: the standard
        // folder is still scanned and the open sheets are still reloaded.
        m_library.loadPrimitives(*loadXmlDocument(m_applicationFolder + "Primitive.xml", byteOrderMark));
        m_library.setPrimitivesByteOrderMark(byteOrderMark);
    } catch (const ApplicationException& e) {
        showError(e);
    }
    // This must come before the scan. Removal goes by name, so afterwards it would take out the
    // standard definitions that are to replace these primitives.
    for (const char* name : replacedPrimitives) {
        m_library.remove(name);
    }
    scanLibraryFolder(m_applicationFolder, m_applicationFolder + "Standard/", ".tvs", BlockKind::Standard);
    view().updateBlocksTree();
    view().expandBlocksTree();
    // The definitions the open schematics point at are gone: they take the
    // library's new ones, and every tab hears of it.
    bool anyOpen = false;
    for (OpenDocument& document : m_documents) {
        if (auto* schematic = dynamic_cast<Schematic*>(document.source.get())) {
            schematic->reload();
        }
        anyOpen = anyOpen || document.frame != nullptr;
    }
    if (anyOpen) {
        // Null, as no single block changed: the whole library did.
        blockChanged(nullptr);
    }
}

// Tells the open tabs that a block changed, or the whole library when the block is null. Slots
// without a frame are passed over.
void Controller::blockChanged(Block* block) {
    for (int i = 0; i < documentCount; ++i) {
        OpenDocument& document = m_documents[std::size_t(i)];
        if (document.frame == nullptr) {
            continue;
        }
        // A symbol editor may show the very object that changed: it closes.
        if (document.frameType == FrameType::Symbol) {
            closeTab(i, true);
        } else {
            document.frame->blockChanged(block);
            document.frame->refresh();
        }
    }
}

// Loads and compiles the files of one folder, then goes down into its subfolders. The folder must
// end in a slash, since names are appended to it directly: "Standard/" and a subfolder "A" give
// "Standard/A/". The base stays the same at every depth.
void Controller::scanLibraryFolder(const std::string& base, const std::string& folder,
                                   const std::string& suffix, BlockKind kind) {
    for (const std::string& name : listFiles(folder, suffix)) {
        const std::string path = folder + name;
        try {
            // The block is loaded before its file is compiled, so a file that fails to load is not
            // compiled. Either failure is logged and the scan goes on with the next file.
            m_library.loadBlockFile(*loadXmlDocument(path), path, base, kind);
            m_compiler.compileFile(path);
        } catch (const ApplicationException& e) {
            Log::error(e.message);
        }
    }
    for (const std::string& name : listSubFolders(folder)) {
        scanLibraryFolder(base, folder + name + "/", suffix, kind);
    }
}

std::string Controller::formatCompilerMessage(const CompilerMessage& message) const {
    std::string node = message.nodeName;
    std::string equation = message.equationName;
    std::string variable = message.variableName;
    try {
        if (!variable.empty()) {
            m_compiler.simplifyLocation(node, variable);
        }
        if (!equation.empty()) {
            // The variable's lookup may have rewritten the node, so the equation's starts again
            // from the message's own. When both names are present, the node shown is the one from
            // the equation's lookup.
            node = message.nodeName;
            m_compiler.simplifyLocation(node, equation);
        }
    } catch (const ApplicationException&) {
        // A node or equation the compiler no longer knows: the location stays
        // as the message gives it, and the message is shown all the same.
        node = message.nodeName;
        equation = message.equationName;
        variable = message.variableName;
    }
    std::string text;
    if (!node.empty()) {
        text += "<" + node;
        // A place in the file names the equation as written; the name the
        // compiler gave a part of an expression stands nowhere in the text.
        if (!equation.empty() && message.fileName.empty()) {
            text += ":" + equation;
        }
        if (!variable.empty()) {
            text += "." + variable;
        }
        text += "> ";
    }
    if (!message.fileName.empty()) {
        text += "<" + encodeLinkPath(message.fileName);
        if (message.line > 0) {
            text += ":" + std::to_string(message.line);
        }
        if (message.column > 0) {
            text += "," + std::to_string(message.column);
        }
        text += "> ";
    }
    return text;
}

// Scopes may nest: each adds one to the depth, and showCompilerMessages() drops repeats while the
// depth is above zero.
Controller::CommandScope::CommandScope(Controller& controller) : m_controller(controller) {
    ++m_controller.m_commandDepth;
}

Controller::CommandScope::~CommandScope() {
    // Only the outermost scope forgets what was shown. With two nested scopes the depth goes 2, 1,
    // 0, and the set is cleared at 0.
    if (--m_controller.m_commandDepth == 0) {
        m_controller.m_shownInCommand.clear();
    }
}

// Logs the compiler's messages by kind, each followed by its details, then empties the compiler's
// list so that the next call does not report them again.
void Controller::showCompilerMessages() {
    const CompilerMessages& messages = m_compiler.getMessages();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const CompilerMessage& message = *messages.get(i);
        const std::string location = formatCompilerMessage(message);
        std::string head;
        if (message.kind == MessageKind::Info) {
            head = message.text;
        } else if (message.kind == MessageKind::Warning) {
            head = location + "[" + std::to_string(message.id) + "] Warning: " + message.text;
        } else {
            head = location + "[" + std::to_string(message.id) + "] " + message.text;
        }
        std::vector<std::string> details;
        // The head and its details joined make the key for repeats: the same head with other
        // details counts as a new message.
        std::string lines = head;
        for (const std::unique_ptr<CompilerMessage>& detail : message.details) {
            details.push_back("   " + formatCompilerMessage(*detail) + detail->text);
            lines += '\n';
            lines += details.back();
        }
        // Said whole (with its detail lines) once per command.
        if (m_commandDepth > 0 && !m_shownInCommand.insert(std::move(lines)).second) {
            continue;
        }
        if (message.kind == MessageKind::Info) {
            Log::note(head);
        } else if (message.kind == MessageKind::Warning) {
            Log::warning(head);
        } else {
            Log::error(head);
        }
        for (const std::string& detail : details) {
            Log::error(detail);
        }
    }
    m_compiler.clearMessages();
}
