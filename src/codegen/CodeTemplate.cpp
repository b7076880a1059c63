// Code templates: reading them, their keys, and writing generated text
// in their place.

#include "codegen/CodeTemplate.h"

#include "compiler/CompilerMessages.h"
#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Text.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include <unistd.h>

// The text takes the key's place and is scanned again, so keys inside it are expanded too. It must
// not contain its own key, or the expansion of the line would never end.
TemplateKey TemplateKey::inlineText(std::string text) {
    TemplateKey key;
    key.keyClass = Class::Inline;
    key.text = std::move(text);
    return key;
}

TemplateKey TemplateKey::empty() {
    return TemplateKey{};
}

// A true condition removes just the key and keeps its line; a false one drops the whole line.
TemplateKey TemplateKey::conditional(bool condition) {
    TemplateKey key;
    key.keyClass = Class::Conditional;
    key.condition = condition;
    return key;
}

// The writer receives the output, the line without the key and the key's former position, and
// appends whole lines itself, for instance through `writeBlockLine`.
TemplateKey TemplateKey::blockOf(BlockWriter writer) {
    TemplateKey key;
    key.keyClass = Class::Block;
    key.block = std::move(writer);
    return key;
}

// Finds the first key of the line, percent signs included; `key` and `position` stay untouched
// when there is none. In "50% %AB%" the space ends the attempt begun at 2, and "%AB%" is found at
// 4. Two adjacent percent signs count as a key with an empty name, not as an escape.
bool findTemplateKey(const std::string& line, std::string& key, std::size_t& position) {
    bool open = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (!open) {
            if (c == '%') {
                open = true;
                start = i;
            }
        } else if (c == '%') {
            key = line.substr(start, i + 1 - start);
            position = start;
            return true;
        } else if (!((c >= 'A' && c <= 'Z') || c == '_')) {
            open = false;
        }
    }
    return false;
}

void writeBlockLine(std::string& output, const std::string& line, std::size_t position,
                    const std::string& item) {
    // `position` must not exceed the line's length. With the line "  ;", position 2 and item "x"
    // this writes "  x;", so indentation and trailing text repeat around every item.
    output.append(line, 0, position);
    output += item;
    output.append(line, position, std::string::npos);
    output += '\n';
}

void expandTemplateLine(std::string line, const TemplateKeyTable& keys, std::string& output,
                        CompilerMessages& messages, int32_t unknownKeyId) {
    bool suppressed = false;
    std::string key;
    std::size_t position = 0;
    while (findTemplateKey(line, key, position)) {
        // Erasing the key first leaves `position` at the spot where its replacement belongs, and
        // guarantees that the next search does not meet the same key again.
        line.erase(position, key.size());
        auto found = keys.find(key);
        if (found == keys.end()) {
            messages.addError(unknownKeyId, "Unknown key " + key + ".", nullptr, nullptr, nullptr);
            // The rest of the line is left unexpanded, so one unknown key is reported per line.
            // The error later keeps `finish` from writing the file.
            break;
        }
        const TemplateKey& meaning = found->second;
        if (meaning.keyClass == TemplateKey::Class::Inline) {
            line.insert(position, meaning.text);
        } else if (meaning.keyClass == TemplateKey::Class::Conditional) {
            // A false condition sticks, whatever conditions follow. The scan still goes on, so an
            // unknown key further right is reported even on a dropped line.
            suppressed = suppressed || !meaning.condition;
        } else if (meaning.keyClass == TemplateKey::Class::Block) {
            // Keys to the left are already expanded in the line the writer gets, while those to
            // the right are passed on as plain text. The template line itself is not written, so a
            // block without items leaves nothing behind.
            meaning.block(output, line, position);
            suppressed = true;
            break;
        }
    }
    if (!suppressed) {
        output += line;
        output += '\n';
    }
}

std::vector<std::string> splitTemplateLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Accepts "\n", "\r\n" and a lone "\r" as line ends: "a\r\nb\n\nc" gives "a", "b", "" and
        // "c". A final line end adds no empty line.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // A line is cut at its first null character; the lines after it are still read.
        std::size_t nul = line.find('\0');
        if (nul != std::string::npos) {
            line.resize(nul);
        }
        lines.push_back(std::move(line));
        // At the end of the text `end` equals the size, which `compare` allows; the step of 1 then
        // moves `start` past the end and stops the loop.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::string resolveGeneratorPath(const std::string& folder, const std::string& path) {
    // The folder is joined without a separator, so it must end in one.
    return toSlashes(isAbsolutePath(path) ? path : folder + path);
}

namespace {

/// Two paths naming the same file, also through "..", "." or links.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // The weak form also accepts a path whose last parts do not exist yet, as with an output file
    // generated for the first time. If resolving fails, the plain texts are compared.
    std::filesystem::path pa = std::filesystem::weakly_canonical(a, error);
    if (error) {
        return a == b;
    }
    std::filesystem::path pb = std::filesystem::weakly_canonical(b, error);
    if (error) {
        return a == b;
    }
    return pa == pb;
}

/// True when a new file can be created at `path`: not a folder, and its folder exists and is writable.
bool canCreate(const std::string& path) {
    if (path.empty() || directoryExists(path)) {
        return false;
    }
    std::string folder = folderOf(path);
    // A bare file name has no folder part and belongs to the current directory.
    if (folder.empty()) {
        folder = ".";
    }
    return directoryExists(folder) && ::access(folder.c_str(), W_OK) == 0;
}

} // namespace

// A run goes through `openTemplate`, `expand` and `finish` in that order; `holdsKey` and
// `addTemplateWarning` rely on the lines and the path that `openTemplate` sets.
TemplateRun::TemplateRun(std::string projectFolder, TemplateMessageIds ids, CompilerMessages& messages)
    : m_projectFolder(std::move(projectFolder)), m_ids(ids), m_messages(messages) {}

bool TemplateRun::openTemplate(const std::string& templateSetting) {
    // Cleared before anything can fail, so a failed open leaves no lines of an earlier template to
    // expand.
    m_lines.clear();
    m_templateSetting = templateSetting;
    if (templateSetting.empty()) {
        // The project folder itself is no template; the user needs to know where to set one.
        m_templatePath.clear();
        m_messages.addError(m_ids.templateOpen,
                            "No template file is set. Choose one in Project > Settings, on the Code "
                            "Generation page.",
                            nullptr, nullptr, nullptr);
        return false;
    }
    m_templatePath = resolveGeneratorPath(m_projectFolder, templateSetting);
    std::string text;
    std::string reason;
    if (!tryReadBinaryFile(m_templatePath, text, reason, FileLimit::codeTemplate)) {
        // The reason tells a missing file from a FIFO, a file too large or one the user may not read.
        m_messages.addError(m_ids.templateOpen,
                            "Could not open template file " + templateSetting + ": " + reason + ".", nullptr,
                            nullptr, nullptr);
        return false;
    }
    m_lines = splitTemplateLines(text);
    return true;
}

// Takes the key with its percent signs and searches the template as read, so keys that only an
// inline text would bring in are not seen.
bool TemplateRun::holdsKey(const std::string& key) const {
    for (const std::string& line : m_lines) {
        std::string found;
        std::size_t position = 0;
        // Each key of the line in turn.
        for (std::size_t start = 0; start < line.size(); start = position + found.size()) {
            if (!findTemplateKey(line.substr(start), found, position)) {
                break;
            }
            // The search ran on a substring, so its position is shifted back to the full line. In
            // "%A% %B%" the second search starts at 3, finds 1 and yields 4; the next start is 7,
            // the end of the line.
            position += start;
            if (found == key) {
                return true;
            }
        }
    }
    return false;
}

void TemplateRun::addTemplateWarning(int32_t id, const std::string& text) {
    // No node: the place the pane links is the template, which is what to mend.
    auto message = std::make_unique<CompilerMessage>();
    message->kind = MessageKind::Warning;
    message->id = id;
    message->text = text;
    message->fileName = m_templatePath;
    m_messages.addUnique(std::move(message));
}

// Replaces the output of an earlier call. Expansion continues after a line with an unknown key, so
// one run reports the unknown keys of several lines.
void TemplateRun::expand(const TemplateKeyTable& keys) {
    m_output.clear(); // keeps the capacity reserved
    for (const std::string& line : m_lines) {
        expandTemplateLine(line, keys, m_output, m_messages, m_ids.unknownKey);
    }
}

bool TemplateRun::finish(const std::string& outputSetting, const std::vector<ProtectedFile>& protectedFiles) {
    // Any error in the list counts, also one added before this run; the existing output file then
    // stays as it is.
    if (m_messages.errorCount() > 0) {
        return false;
    }
    std::string path = resolveGeneratorPath(m_projectFolder, outputSetting);
    std::string refusal;
    // Compared as resolved files, so that a differently spelled path or a link cannot make the
    // output overwrite its own template.
    if (!m_templatePath.empty() && sameFile(path, m_templatePath)) {
        refusal = ": it is the template file";
    } else {
        for (const ProtectedFile& file : protectedFiles) {
            if (sameFile(path, file.path)) {
                refusal = ": " + file.reason;
                break;
            }
        }
    }
    // A refusal gives its reason in the message; a path that fails `canCreate` gets the message
    // without one.
    if (!refusal.empty() || !canCreate(path)) {
        m_messages.addError(m_ids.outputOpen,
                            "Could not open " + outputSetting + " for writing" + refusal + ".", nullptr,
                            nullptr, nullptr);
        return false;
    }
    // This only warns, and the empty file is still written. A template without lines gives no
    // warning.
    if (m_output.empty() && !m_lines.empty()) {
        // Every line was left out (false conditions, empty blocks): most
        // likely not what the template was written for.
        m_messages.addWarning(m_ids.emptyOutput,
                              "The generated file " + outputSetting + " is empty, though its template " +
                                  m_templateSetting + " is not.",
                              nullptr, nullptr, nullptr);
    }
    SaveFailure failure;
    if (!tryWriteUserFile(path, m_output, failure)) {
        m_messages.addError(m_ids.outputWrite, "Error writing " + outputSetting + ": " + failure.reason + ".",
                            nullptr, nullptr, nullptr);
        return false;
    }
    m_messages.addInfo("Successfully generated " + path + ".", nullptr, nullptr, nullptr);
    return true;
}
