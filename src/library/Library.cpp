// The block library: every block definition the program knows while it runs.

#include "library/Library.h"

#include "compiler/Node.h"
#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/Canvas.h"

#include <algorithm>
#include <sstream>
#include <unordered_set>

namespace {

// Both slashes count, so computeFolder accepts paths and base folders written in either style.
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

/// Pictures of absurdly large blocks would need absurd amounts of memory.
constexpr int maxPictureSide = 4096;

/// The doc up to and including its first full stop; the whole doc without one.
std::string firstSentence(const std::string& doc) {
    const std::size_t stop = doc.find('.');
    return stop == std::string::npos ? doc : doc.substr(0, stop + 1);
}

/// The top level of a folder: up to its first "\", the whole folder without one.
std::string topFolder(const std::string& folder) {
    // Without a "\" find gives npos, and substr up to npos is the whole text.
    return folder.substr(0, folder.find('\\'));
}

/// A picture file name made of the block name's letters, digits, "_" and "-"
/// only, so that no name reaches outside the page's folder; made unique
/// among the names already given out.
std::string pictureName(const std::string& blockName, std::unordered_set<std::string>& taken) {
    std::string base;
    for (char c : blockName) {
        // The whole chain of tests is the condition of the "?:". Each refused byte becomes one
        // "_", so "a/b" and "a b" both turn into "a_b".
        base += isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '-' ? c : '_';
    }
    // An empty block name would otherwise leave a file name that is nothing but the extension.
    if (base.empty()) {
        base = "block";
    }
    std::string name = base;
    // Every candidate is tested again, because a block may itself be called "a_b_2". The names
    // "a/b", "a_b" and "a b" in this order give "a_b", "a_b_2" and "a_b_3".
    for (int n = 2; taken.count(name) != 0; ++n) {
        name = base + "_" + std::to_string(n);
    }
    taken.insert(name);
    return name;
}

/// Writes a whole text file, with the system's reason in the library's words on failure.
void writeWholeFile(const std::string& path, const std::string& content) {
    std::string reason;
    if (!tryWriteFileSafely(path, content, reason)) {
        throw ApplicationException("Failed to open " + path + " for writing: " + reason);
    }
}

// Writes the ports of one kind, in the block's order. The heading goes out unescaped, so it must
// already be valid HTML text; what comes from the ports is escaped.
void writePortTable(std::ostream& out, const Block& block, PortKind kind, const char* heading) {
    out << "<h4>" << heading << "</h4>\n"
        << "<table>\n"
        << "   <tr><th>Name</th><th>Type</th><th>Description</th></tr>\n";
    for (const auto& port : block.getPorts()) {
        if (port->getKind() == kind) {
            out << "   <tr><td>" << xmlEscape(port->getName()) << "</td><td>" << xmlEscape(port->getType())
                << "</td><td>" << xmlEscape(port->getDoc() + port->getDescription()) << "</td></tr>\n";
        }
    }
    out << "</table>\n";
}

} // namespace

// Both containers must be emptied together: the index holds positions in m_entries, and one left
// behind would point past the end.
void Library::clear() {
    m_entries.clear();
    m_byName.clear();
}

void Library::append(std::shared_ptr<Block> block, const std::string& path) {
    // This has to come before the push_back: the current size is the position the new entry is
    // about to take, and the block pointer is moved away in the next line. try_emplace leaves an
    // existing name alone, which keeps the earlier of two entries findable.
    m_byName.try_emplace(block->getName(), m_entries.size());
    m_entries.push_back(BlockEntry{std::move(block), path});
}

// Needed after anything that shifts positions or changes a name. Running from front to back with
// try_emplace restores the rule that the first entry of a name wins, just as append does.
void Library::rebuildIndex() {
    m_byName.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_byName.try_emplace(m_entries[i].block->getName(), i);
    }
}

// Goes straight to append, so a second primitive of the same name stays in the list but is not
// reached by name. The empty path marks a block without a defining file. Entries already in the
// library stay; a fresh load needs clear first.
void Library::loadPrimitives(const XmlElement& element) {
    for (const auto& node : element.children()) {
        const XmlElement* child = node->asElement();
        if (child != nullptr && child->getName() == "block") {
            append(std::make_shared<Block>(*child, BlockKind::Primitive), std::string());
        }
    }
}

void Library::loadBlockFile(const XmlElement& root, const std::string& path, const std::string& baseFolder,
                            BlockKind kind, const std::string& name) {
    const XmlElement* child = root.getChildElement("block");
    if (child == nullptr) {
        child = root.getChildElement("component");
    }
    if (child == nullptr) {
        throw ApplicationException(path + " does not contain any block.");
    }
    std::shared_ptr<Block> block;
    // Only an ApplicationException is reworded; other exceptions pass through unchanged. The
    // message uses the name stored in the file, since `name` is applied only after the block has
    // been read.
    try {
        block = std::make_shared<Block>(*child, kind);
    } catch (const ApplicationException& e) {
        // Among many block files the user needs to know which one to mend.
        throw ApplicationException("Block " + child->getValue("@name") + " in " + path + ": " + e.message);
    }
    // The name must be set before addBlock, which tests it for duplicates and enters it in the
    // index.
    if (!name.empty()) {
        block->setName(name);
    }
    addBlock(std::move(block), path, baseFolder);
}

// Works in two steps: find the folder relative to the base, then put the kind's folder in front.
// For a user block with the base "/p" and the path "/p/a/b/x.tvs", restStart is 3, the rest is
// "a/b/x.tvs", its directory becomes "a\b\" and the result is "User\a\b\".
std::string Library::computeFolder(const std::string& path, const std::string& baseFolder, BlockKind kind) {
    std::string folder;
    if (path.empty()) {
        // A block without a defining file goes to the base folder itself.
        folder = baseFolder;
        // The slashes are turned first, so a base ending in "/" does not get a second separator.
        // The closing "\" is required: getSubFolders throws on a folder without it.
        std::replace(folder.begin(), folder.end(), '/', '\\');
        if (!folder.empty() && folder.back() != '\\') {
            folder += '\\';
        }
    } else {
        // Below the base folder (letter case folded)? A base without its
        // closing separator must still end at a separator in the path, so
        // that "/p" does not claim "/p2/x.tvs".
        std::size_t restStart = std::string::npos;
        // The path must be longer than the base, which also keeps the read of
        // path[baseFolder.size()] below in range. With an empty base folder every path counts as
        // outside the project.
        if (!baseFolder.empty() && path.size() > baseFolder.size() &&
            toLowerCase(path.substr(0, baseFolder.size())) == toLowerCase(baseFolder)) {
            if (isSeparator(baseFolder.back())) {
                restStart = baseFolder.size();
            } else if (isSeparator(path[baseFolder.size()])) {
                restStart = baseFolder.size() + 1;
            }
        }
        if (restStart != std::string::npos) {
            // The file's directory relative to the base, as a logical folder.
            const std::string rest = path.substr(restStart);
            // A file directly in the base folder has no separator left in the rest; its folder
            // stays empty here and becomes just the kind's folder below.
            const std::size_t last = rest.find_last_of("/\\");
            if (last != std::string::npos) {
                folder = rest.substr(0, last + 1);
                std::replace(folder.begin(), folder.end(), '/', '\\');
            }
        } else {
            folder = "Outside project\\";
            Log::warning("Warning: " + path + " is outside the project path.");
        }
    }
    const std::string kindFolder = Block::kindFolder(kind);
    // A folder that already starts with the kind's folder is not given it twice: a user block from
    // "/p/User/x.tvs" with the base "/p/" gets "User\", not "User\User\". The comparison is
    // case-sensitive.
    if (folder.compare(0, kindFolder.size(), kindFolder) != 0) {
        folder = kindFolder + folder;
    }
    return folder;
}

void Library::addBlock(std::shared_ptr<Block> block, const std::string& path, const std::string& baseFolder) {
    if (!block) {
        throw internalError("Library::addBlock()", "No block for " + path + ".");
    }
    // Tested before anything is stored, so a refused block leaves the library as it was.
    if (findEntry(block->getName()) != nullptr) {
        throw ApplicationException("Can not add block " + block->getName() + " defined in " + path +
                                   " to blocks tree because it already exists in the library.");
    }
    // The move below empties `block`, so the object is reached through this reference; the new
    // entry keeps it alive. Setting the folder after the append is fine for the index, which knows
    // names only.
    Block& added = *block;
    append(std::move(block), path);
    if (added.getFolder().empty()) {
        added.setFolder(computeFolder(path, baseFolder, added.getKind()));
    }
}

// The pointer leads into m_entries and is good only until entries are added or removed, so callers
// use it at once and do not keep it.
const BlockEntry* Library::findEntry(const std::string& name) const {
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &m_entries[found->second];
}

// The caller gets a reference of its own, so the block outlives a later remove or clear.
std::shared_ptr<Block> Library::findBlock(const std::string& name) const {
    const BlockEntry* entry = findEntry(name);
    return entry != nullptr ? entry->block : nullptr;
}

// An empty result has two meanings: no block of that name, or a block without a defining file,
// such as a primitive.
std::string Library::getBlockPath(const std::string& name) const {
    const BlockEntry* entry = findEntry(name);
    return entry != nullptr ? entry->path : std::string();
}

// Matches the exact folder text, so blocks in sub-folders are left out. Results are added behind
// whatever the list already holds.
void Library::getBlocksInFolder(const std::string& folder, BlockList& blocks) const {
    for (const auto& entry : m_entries) {
        if (entry.block->getFolder() == folder) {
            blocks.push_back(entry.block);
        }
    }
}

void Library::getSubFolders(const std::string& baseFolder, std::vector<std::string>& names) const {
    for (const auto& entry : m_entries) {
        const std::string& folder = entry.block->getFolder();
        // Primitives may have no folder, since loadPrimitives assigns none. The skip also protects
        // the back() below, which must not be called on an empty string.
        if (folder.empty()) {
            continue;
        }
        if (folder.back() != '\\') {
            throw ApplicationException("Syntax error in " + entry.path +
                                       ": folder attribute in <block> must end with backslash.");
        }
        // Folders outside the base are passed over by extractSubFolder itself.
        extractSubFolder(baseFolder, folder, '\\', names);
    }
}

// Paths are compared as plain text, without folding case or slashes. An empty path collects the
// blocks that have no defining file.
void Library::getBlocksOfFile(const std::string& path, BlockList& blocks) const {
    for (const auto& entry : m_entries) {
        if (entry.path == path) {
            blocks.push_back(entry.block);
        }
    }
}

int Library::countUserBlocks() const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const BlockEntry& entry) {
        return entry.block->getKind() == BlockKind::User;
    }));
}

void Library::getUserBlocks(BlockList& blocks) const {
    for (const auto& entry : m_entries) {
        if (entry.block->getKind() == BlockKind::User) {
            blocks.push_back(entry.block);
        }
    }
}

// Takes out one entry per call, the earliest that matches by name or by path, so a file with
// several entries needs a call for each. An empty text matches the first entry without a path,
// which can be a primitive.
bool Library::remove(const std::string& text) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const BlockEntry& entry) {
        return entry.block->getName() == text || entry.path == text;
    });
    if (found == m_entries.end()) {
        return false;
    }
    // Only the library's reference goes; holders elsewhere keep the block.
    m_entries.erase(found);
    // Every entry behind the erased one moved down by one position, so the stored positions are
    // stale until this runs.
    rebuildIndex();
    return true;
}

bool Library::renameBlock(const std::string& oldName, const std::string& newName) {
    const BlockEntry* entry = findEntry(oldName);
    if (entry == nullptr) {
        return false;
    }
    // The index still files the block under its old name until the rebuild. If another entry
    // already has newName, the earlier of the two answers lookups afterwards.
    entry->block->setName(newName);
    rebuildIndex();
    return true;
}

// The index holds names only and needs no rebuild here. The block's folder is not computed again
// and stays as it was.
void Library::renamePath(const std::string& oldPath, const std::string& newPath) {
    for (auto& entry : m_entries) {
        if (entry.path == oldPath) {
            entry.path = newPath;
            return;
        }
    }
}

// The ports are changed in the shared block itself, so everyone holding it sees the new ones.
bool Library::updateBlockFromNode(const Node& node) {
    const std::shared_ptr<Block> block = findBlock(node.getName());
    if (!block) {
        return false;
    }
    block->syncPorts(node);
    return true;
}

// The text is built in memory and written in one go, so an error while a block is turned into XML
// leaves the file untouched. Failure is reported by exception; the result is true whenever the
// call returns.
bool Library::writePrimitives(const std::string& path) const {
    std::ostringstream out;
    if (m_primitivesByteOrderMark) {
        out << utf8ByteOrderMark;
    }
    out << xmlDocumentStart << '\n';
    for (const auto& entry : m_entries) {
        if (entry.block->getKind() == BlockKind::Primitive) {
            entry.block->writeXml(out, "   ");
        }
    }
    out << xmlDocumentEnd << '\n';
    writeWholeFile(path, out.str());
    return true;
}

bool Library::writeBlockDocumentation(const std::string& path, PictureWriter& pictures) const {
    const std::string folder = folderOf(path);
    std::unordered_set<std::string> takenNames;
    std::vector<std::string> pictureFiles;
    // All picture names are fixed before any HTML is written, because a folder's table refers to
    // pictures of blocks further down the list. pictureFiles[i] belongs to m_entries[i].
    pictureFiles.reserve(m_entries.size());
    for (const auto& entry : m_entries) {
        pictureFiles.push_back(pictureName(entry.block->getName(), takenNames) + pictures.extension());
    }

    std::ostringstream out;
    out << "<html><head><title>Quenta Block Documentation</title></head><body>\n\n";
    std::string currentTop;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Block& block = *m_entries[i].block;
        const std::string name = xmlEscape(block.getName());
        const std::string top = topFolder(block.getFolder());
        // A heading and table appear whenever the top folder differs from that of the block
        // before, so the grouping follows library order and nothing is sorted. Leading blocks
        // without a folder equal the empty start value and get no heading.
        if (top != currentTop) {
            const std::string topText = xmlEscape(top);
            out << "<h2 id=\"" << topText << "\">" << topText << "</h2>\n\n"
                << "<table>\n"
                << "   <tr><th>Name</th><th>Symbol</th><th>Description</th></tr>\n";
            // Looks ahead from the current block to list the whole run at once. If entries 0 to 2
            // lie below "User\" and entry 3 does not, the table written at i = 0 has three rows,
            // and entries 1 and 2 add only their own sections.
            for (std::size_t j = i;
                 j < m_entries.size() && m_entries[j].block->getFolder().compare(0, top.size(), top) == 0;
                 ++j) {
                const Block& row = *m_entries[j].block;
                const std::string rowName = xmlEscape(row.getName());
                out << "   <tr><td><a href=\"#" << rowName << "\">" << rowName << "</a></td><td><img src=\""
                    << pictureFiles[j] << "\"/></td><td>" << xmlEscape(firstSentence(row.getDoc()))
                    << "</td></tr>\n";
            }
            out << "</table>\n\n";
            currentTop = top;
        }

        out << "<h3 id=\"" << name << "\">" << name << "</h3>\n"
            << "<p><img src=\"" << pictureFiles[i] << "\"/></p>\n"
            << "<p>" << xmlEscape(block.getDoc()) << "</p>\n"
            << "<h4>Blocks tree path</h4>\n"
            << "<p>" << xmlEscape(block.getFolder() + block.getName()) << "</p>\n";
        if (block.countInputs() > 0) {
            writePortTable(out, block, PortKind::Input, "Inputs");
        }
        if (!block.getConstants().empty()) {
            out << "<h4>Constants</h4>\n"
                << "<table>\n"
                << "   <tr><th>Name</th><th>Description</th></tr>\n";
            for (const auto& constant : block.getConstants()) {
                out << "   <tr><td>" << xmlEscape(constant->getName()) << "</td><td>"
                    << xmlEscape(constant->getDoc()) << "</td></tr>\n";
            }
            out << "</table>\n";
        }
        if (block.countOutputs() > 0) {
            writePortTable(out, block, PortKind::Output, "Outputs");
        }
        out << '\n';

        // Clamping comes before the addition, so a huge size can not overflow and a negative one
        // counts as 0. A width of 100 gives 105; the largest result is 4091 + 5 = 4096. With the
        // offset of 2 below, the margin is 2 on the left and top and 3 on the right and bottom.
        const int width = std::clamp(block.getWidth(), 0, maxPictureSide - 5) + 5;
        const int height = std::clamp(block.getHeight(), 0, maxPictureSide - 5) + 5;
        // The drawing keeps the block's full size even where the picture was limited. Ports are
        // drawn after the graphics and so lie on top of them.
        pictures.writePicture(folder + pictureFiles[i], width, height, [&block](Canvas& canvas) {
            DrawParams params;
            params.offsetX = 2;
            params.offsetY = 2;
            params.width = block.getWidth();
            params.height = block.getHeight();
            canvas.setFontName("Microsoft Sans Serif");
            block.drawGraphics(canvas, params);
            block.drawPorts(canvas, params);
        });
    }
    out << "</body></html>\n";
    // The page comes last, so an exception from a picture leaves an earlier page in place, though
    // pictures already written remain.
    writeWholeFile(path, out.str());
    return true;
}
