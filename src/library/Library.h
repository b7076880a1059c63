#pragma once
/// Every block definition the program knows while it runs: the primitives,
/// the standard blocks and the blocks of the open project, in loading order.
///
/// The library answers lookups by name (through a hash index; when two
/// entries share a name the earlier one wins), by folder and by defining
/// file, gives each block its folder in the blocks tree, keeps blocks in step
/// with their recompiled nodes and writes the primitives file and the
/// documentation page.
///
/// Blocks are shared: the library holds one reference per entry, and
/// `remove` and `clear` only drop that reference, so schematics and sources
/// that still use a block keep a valid one, and a block nobody uses is freed.
///
/// Folders are logical names that keep "\" ("User\Sub\"); file paths are
/// disk paths with "/". A user block from "/p/sub/x.tvs" with the base folder
/// "/p/" gets "User\sub\"; one from "/elsewhere/x.tvs" gets
/// "User\Outside project\".

#include "library/Block.h"
#include "platform/PictureWriter.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Node;
class XmlElement;

/// One block and the file that defined it (empty for primitives).
struct BlockEntry {
    std::shared_ptr<Block> block;
    std::string path;
};

class Library {
public:
    using BlockList = std::vector<std::shared_ptr<Block>>;

    /// Drops every entry.
    void clear();
    /// Appends one primitive block per `block` child, in document order,
    /// without duplicate test or folder assignment.
    void loadPrimitives(const XmlElement& element);
    /// Whether the primitives file began with a byte-order mark, which
    /// `writePrimitives` then writes back first.
    void setPrimitivesByteOrderMark(bool present) { m_primitivesByteOrderMark = present; }
    /// Takes the first `block` child of the root, else the first `component`
    /// child; throws "PATH does not contain any block." when there is neither,
    /// and "Block NAME in PATH: " + the block's own error when it cannot be read.
    /// A `name` that is not empty names the block in place of the stored name
    /// (a schematic's symbol belongs to the block its sheet defines).
    void loadBlockFile(const XmlElement& root, const std::string& path, const std::string& baseFolder,
                       BlockKind kind, const std::string& name = "");
    /// Appends the block; a name already in the library is refused. A block
    /// without folder gets one from its file's place below the base folder.
    void addBlock(std::shared_ptr<Block> block, const std::string& path, const std::string& baseFolder);

    std::shared_ptr<Block> findBlock(const std::string& name) const;
    /// The defining file of the first block of that name; empty when none.
    std::string getBlockPath(const std::string& name) const;
    void getBlocksInFolder(const std::string& folder, BlockList& blocks) const;
    /// Appends each direct sub-folder name below `baseFolder` once.
    void getSubFolders(const std::string& baseFolder, std::vector<std::string>& names) const;
    void getBlocksOfFile(const std::string& path, BlockList& blocks) const;
    int countUserBlocks() const;
    void getUserBlocks(BlockList& blocks) const;
    /// Drops the first entry whose block name or path is `text`.
    bool remove(const std::string& text);
    void renamePath(const std::string& oldPath, const std::string& newPath);
    /// The first block named `oldName` takes `newName`; false when there is none.
    bool renameBlock(const std::string& oldName, const std::string& newName);
    /// `Block::syncPorts` on the block named like the node; false when there is none.
    bool updateBlockFromNode(const Node& node);

    /// Writes every primitive block, in library order, as a primitives file.
    bool writePrimitives(const std::string& path) const;
    /// Writes the HTML page `path` describing every block, and one picture
    /// per block beside it. Names and texts are escaped for HTML; picture
    /// file names are made of the block names' safe characters only, so none
    /// can leave the page's folder.
    bool writeBlockDocumentation(const std::string& path, PictureWriter& pictures) const;

    const std::vector<BlockEntry>& getEntries() const { return m_entries; }

private:
    void append(std::shared_ptr<Block> block, const std::string& path);
    void rebuildIndex();
    /// The entry of the first block named `name`, or null.
    const BlockEntry* findEntry(const std::string& name) const;
    /// The folder the library gives a block of `kind` defined in `path`.
    static std::string computeFolder(const std::string& path, const std::string& baseFolder, BlockKind kind);

    std::vector<BlockEntry> m_entries;
    /// Name -> position of the first entry with that name. A block's name
    /// changes only through `updateBlockFromNode`, which keeps it, and `renameBlock`.
    std::unordered_map<std::string, std::size_t> m_byName;
    bool m_primitivesByteOrderMark = false;
};
