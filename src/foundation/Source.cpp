/*
 * Keeps an open document's name, path and state flags in step: a name that differs is stored first
 * and then announced through `nameChanged`, while setting an equal name announces nothing.
 */
#include "foundation/Source.h"

#include "foundation/Files.h"
#include "foundation/Text.h"

#include <utility>

Source::Source(const std::string& path) : m_name(nameFromPath(path)), m_path(path) {}

Source::~Source() = default;

void Source::setName(const std::string& name) {
    // Cleared even when the name stays the same, so a later `setFilename` changes only the path.
    m_nameFromFilename = false;
    if (name != m_name) {
        const std::string oldName = std::exchange(m_name, name);
        m_modified = true;
        nameChanged(oldName);
    }
}

void Source::setFilename(const std::string& path) {
    m_path = path;
    if (m_nameFromFilename) {
        if (std::string name = nameFromPath(path); name != m_name) {
            const std::string oldName = std::exchange(m_name, std::move(name));
            nameChanged(oldName);
        }
    }
}

void Source::markSaved() {
    m_modified = false;
    m_isNew = false;
}

void Source::setModified() {
    m_modified = true;
    m_needsCompile = true;
}

void Source::setBlock(std::shared_ptr<Block> block) {
    m_block = std::move(block);
}

std::shared_ptr<Block> Source::releaseBlock() {
    // The move leaves `m_block` null, so a second call hands over nothing.
    return std::move(m_block);
}

std::string Source::nameFromPath(const std::string& path) {
    return makeIdentifier(fileNameOf(path));
}
