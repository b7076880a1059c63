#include "foundation/Source.h"

#include "foundation/Files.h"
#include "foundation/Text.h"

Source::Source(const std::string& path) : m_name(nameFromPath(path)), m_path(path) {}

Source::~Source() = default;

void Source::setName(const std::string& name) {
    m_nameFromFilename = false;
    if (name != m_name) {
        m_name = name;
        m_modified = true;
    }
}

void Source::setFilename(const std::string& path) {
    m_path = path;
    if (m_nameFromFilename) {
        m_name = nameFromPath(path);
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
    return std::move(m_block);
}

std::string Source::nameFromPath(const std::string& path) {
    return makeIdentifier(fileNameOf(path));
}
