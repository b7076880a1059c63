#pragma once
/// Code templates: text files in the target language with keys between
/// percent signs where a generator puts generated text. Every generator
/// expands its template with these rules and its own table of keys and
/// message ids.
///
/// A key is "%", zero or more of "A" to "Z" and "_", then "%"; "%%" is a key
/// with an empty name. The search starts at the line's first character; a
/// character that is no capital letter or underscore abandons the open
/// candidate and does not open a new one:
///
///     "a %X Y% b"   no key: the blank abandons "%X", the last "%" is dropped at the end
///     "%x%NAME%"    key "%NAME%" at 2: "x" abandons "%", the second "%" opens the key
///
/// Expanding a line looks up its first key again and again, each time from the
/// start of the line: an inline key is replaced by its text, an empty key
/// removed, a conditional key removed and, when false, the line suppressed; a
/// block key writes one line per item (the text before the key, the item, the
/// text after it, which is copied unexpanded) and suppresses the line. An
/// unknown key is reported and ends the line's expansion.
///
/// Generating reads the template into memory, expands it into an output text
/// in memory, and writes the output file in one piece, safely, only when the
/// message list holds no error. The output file is never the template file
/// nor a file the caller protects (the project file, its members, the files
/// open in tabs), compared after links, "." and ".." are resolved.

#include "compiler/CodeGenerator.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CompilerMessages;

/// What one key of a generator's table stands for.
struct TemplateKey {
    enum class Class { Inline, Empty, Conditional, Block };
    /// Writes the block's lines to `output` for a line whose key at `position` was removed.
    using BlockWriter =
        std::function<void(std::string& output, const std::string& line, std::size_t position)>;

    Class keyClass = Class::Empty;
    std::string text;       ///< an inline key's replacement
    bool condition = false; ///< a conditional key's condition
    BlockWriter block;      ///< a block key's writer

    static TemplateKey inlineText(std::string text);
    static TemplateKey empty();
    static TemplateKey conditional(bool condition);
    static TemplateKey blockOf(BlockWriter writer);
};

/// Key text with its percent signs -> meaning.
using TemplateKeyTable = std::unordered_map<std::string, TemplateKey>;

/// A generator's message ids for the events of the template engine.
struct TemplateMessageIds {
    int32_t templateOpen = 0; ///< "Could not open template file T: REASON.", or that none is set
    int32_t outputOpen = 0;   ///< "Could not open O for writing."
    int32_t outputWrite = 0;  ///< "Error writing O: REASON."
    int32_t unknownKey = 0;   ///< "Unknown key K."
    int32_t emptyOutput = 0;  ///< warning "The generated file O is empty, though its template T is not."
};

/// True when the line holds a key; then the first key's text and position.
bool findTemplateKey(const std::string& line, std::string& key, std::size_t& position);

/// Expands one template line into `output`, reporting unknown keys with `unknownKeyId`.
void expandTemplateLine(std::string line, const TemplateKeyTable& keys, std::string& output,
                        CompilerMessages& messages, int32_t unknownKeyId);

/// One line of a block: the line's text before `position`, the item, the rest, a line break.
void writeBlockLine(std::string& output, const std::string& line, std::size_t position,
                    const std::string& item);

/// The lines of a template text: a line ends at LF, CR LF or a lone CR, as in
/// every text the program reads, and a character 0 ends a line's text. A
/// final line break ends the last line and starts none: "a\nb\n" and "a\rb\r"
/// are two lines, the empty text none.
std::vector<std::string> splitTemplateLines(const std::string& text);

/// A path taken as it is when absolute ("/" or "\" first, or a colon), else
/// appended to `folder`; backslashes become slashes.
std::string resolveGeneratorPath(const std::string& folder, const std::string& path);

/// The file handling of one generator run: read the template, expand it, write the output.
class TemplateRun {
public:
    TemplateRun(std::string projectFolder, TemplateMessageIds ids, CompilerMessages& messages);

    /// Reads the template of the path setting; false after reporting that it cannot be opened.
    bool openTemplate(const std::string& templateSetting);
    /// Makes room for an output text of about this size.
    void reserve(std::size_t bytes) { m_output.reserve(bytes); }
    /// Whether a line of the template holds the key (with its percent signs).
    bool holdsKey(const std::string& key) const;
    /// A warning about the template as a whole, with the template's path as its place.
    void addTemplateWarning(int32_t id, const std::string& text);
    /// Expands every template line with the table.
    void expand(const TemplateKeyTable& keys);
    /// Writes the output text to the path setting when the list holds no error
    /// and reports success; false when nothing was written. An output that
    /// comes out empty from a template that is not (every line left out) is
    /// written all the same, with a warning before the success.
    bool finish(const std::string& outputSetting, const std::vector<ProtectedFile>& protectedFiles);

    const std::string& output() const { return m_output; }

private:
    std::string m_projectFolder;
    TemplateMessageIds m_ids;
    CompilerMessages& m_messages;
    std::string m_templateSetting;
    std::string m_templatePath;
    std::vector<std::string> m_lines;
    std::string m_output;
};
