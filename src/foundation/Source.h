#pragma once
/// A document open in a tab that can define a block: a schematic, a Lustre
/// text or the primitives file opened for its symbols.
///
/// A source knows the name of the block it defines (derived from its file
/// name until set explicitly), its file, whether it was ever saved, whether it
/// changed since it was saved or compiled, and the block it defines. The block
/// is shared: the source holds it while the document is open, and
/// `releaseBlock` hands it to the library. Its virtual operations let the shell
/// treat every kind of document alike.

#include <memory>
#include <string>

class Block;

/// How the compiler reads an open document's text.
enum class CompileForm { None, SchematicXml, LustreText };

class Source {
public:
    explicit Source(const std::string& path);
    virtual ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    virtual std::string getName() const { return m_name; }
    virtual std::string getFilename() const { return m_path; }
    /// The block the source defines; may be null.
    virtual const std::shared_ptr<Block>& getBlock() const { return m_block; }
    /// Never saved or loaded.
    virtual bool isNew() const { return m_isNew; }
    /// The name still follows the file name.
    virtual bool isNameFromFilename() const { return m_nameFromFilename; }
    virtual bool isModified() const { return m_modified; }
    virtual bool needsCompile() const { return m_needsCompile; }
    virtual bool isCompilable() const = 0;
    /// How the compiler reads the document; `None` for one it cannot read.
    virtual CompileForm getCompileForm() const { return CompileForm::None; }
    /// The text the compiler reads, asked only for a document it can read.
    virtual std::string getCompileText() const { return std::string(); }
    virtual void clearSelection() = 0;
    /// Selects what a compiler message's locator ("block:instance.connection") names.
    virtual void selectLocation(const std::string& locator) = 0;
    virtual void blockRenamed(const std::string& oldName, const std::string& newName) = 0;
    virtual void portRenamed(const std::string& blockName, const std::string& oldName,
                             const std::string& newName) = 0;

    /// Fixes the name: the file name no longer decides it. A different name
    /// marks the source modified (not in need of compilation).
    void setName(const std::string& name);
    /// A name that still follows the file name follows the new one; flags stay.
    void setFilename(const std::string& path);
    /// After loading or saving: neither modified nor new.
    void markSaved();
    void markCompiled() { m_needsCompile = false; }
    /// What its file's last compile read is not what it holds, though unedited.
    void markNeedsCompile() { m_needsCompile = true; }
    /// Every edit calls this: modified and in need of compilation.
    void setModified();
    /// Drops the block held so far and holds `block`.
    void setBlock(std::shared_ptr<Block> block);
    /// Hands the block over and forgets it.
    std::shared_ptr<Block> releaseBlock();

    /// The block name a path gives: the identifier made of its file name.
    static std::string nameFromPath(const std::string& path);

protected:
    /// Takes a name read with the document's content: neither the
    /// name-follows-file flag nor the modified state changes.
    void replaceName(const std::string& name) { m_name = name; }
    /// `setName` or `setFilename` gave the document another name, which it
    /// bears already; `oldName` is the one it had.
    virtual void nameChanged(const std::string& oldName) { (void)oldName; }

private:
    std::string m_name;
    std::string m_path;
    bool m_isNew = true;
    bool m_nameFromFilename = true;
    bool m_modified = false;
    bool m_needsCompile = false;
    std::shared_ptr<Block> m_block;
};
