// The XML tree, its reader and the document loader.

#include "foundation/Xml.h"

#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <numeric>
#include <ostream>

namespace {

// Reads XML into a tree of nodes, writes the tree back as text, and loads whole documents with a
// check of their root and version. Bytes are sorted into classes, `nextToken` makes tokens of
// them, and the state machine in `parseRoot` builds elements from the tokens. Children and
// attributes wait in buffers of the parser until their element is complete, then move into blocks
// of the exact size. An element keeps its attributes in one packed string sorted by name, and
// lookup, change and comparison rely on that order. The writer turns into references what the
// reader would drop or change, so that a text reads back as it was.
constexpr int blankClass = 0;
constexpr int textClass = 2;

// The delimiter classes double as tokens, because `nextToken` returns the class of a delimiter as
// it is; the class table and these numbers must stay in step. The value 1 is the class of no byte,
// which leaves it free to mean the end of the input.
constexpr int tokenEnd = 1;
constexpr int tokenText = 2;
constexpr int tokenOpen = 3;  // <
constexpr int tokenClose = 4; // >
constexpr int tokenSlash = 5; // /
constexpr int tokenEquals = 6;
constexpr int tokenQuote = 7;
constexpr int tokenBang = 8;
constexpr int tokenQuestion = 9;
// A zero byte, which no text of a document holds: refused where it stands.
constexpr int nulClass = 10;
constexpr std::string_view nulRefusal = "Character NUL not allowed";

// Filled at compile time. A byte counts as text unless it is named below, so the bytes of
// multi-byte UTF-8 characters, "&" and the single quote are parts of words. An attribute value
// must therefore stand in double quotes.
struct ClassTable {
    unsigned char classes[256];
    constexpr ClassTable() : classes() {
        for (int i = 0; i < 256; ++i) {
            classes[i] = textClass;
        }
        classes[static_cast<unsigned char>('\t')] = blankClass;
        classes[static_cast<unsigned char>('\n')] = blankClass;
        classes[static_cast<unsigned char>('\r')] = blankClass;
        classes[static_cast<unsigned char>(' ')] = blankClass;
        classes[static_cast<unsigned char>('<')] = tokenOpen;
        classes[static_cast<unsigned char>('>')] = tokenClose;
        classes[static_cast<unsigned char>('/')] = tokenSlash;
        classes[static_cast<unsigned char>('=')] = tokenEquals;
        classes[static_cast<unsigned char>('"')] = tokenQuote;
        classes[static_cast<unsigned char>('!')] = tokenBang;
        classes[static_cast<unsigned char>('?')] = tokenQuestion;
        classes[0] = nulClass;
    }
};
constexpr ClassTable classTable;

inline int classOf(char c) {
    // Where `char` is signed, a byte from 0x80 up is negative and would index in front of the
    // table without the cast.
    return classTable.classes[static_cast<unsigned char>(c)];
}

constexpr size_t bufferSize = 64 * 1024;

// ---- Packed attributes: (varint length, name, varint length, value)... ----

void appendLength(std::string& out, size_t length) {
    // Seven bits a byte, lowest first, with the top bit set while more follow. 127 takes the one
    // byte 0x7F; 300 becomes 0xAC 0x02, from 300 & 0x7F = 0x2C with the top bit added, then 300 >>
    // 7 = 2.
    while (length >= 0x80) {
        out.push_back(static_cast<char>((length & 0x7f) | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<char>(length));
}

// Undoes `appendLength` and leaves `p` just behind the length: 0xAC 0x02 gives 0x2C + (2 << 7) =
// 44 + 256 = 300. A byte below 0x80 is what ends the loop, so `p` must stand on a length that
// `appendLength` wrote.
size_t readLength(const char*& p) {
    size_t length = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        length |= static_cast<size_t>(byte & 0x7f) << shift;
        if (byte < 0x80) {
            return length;
        }
        shift += 7;
    }
}

// Lengths instead of separators let a value hold any byte, quotes and zeros included. The
// attribute a="xy" is packed as the five bytes 1, 'a', 2, 'x', 'y'.
void appendEntry(std::string& out, std::string_view name, std::string_view value) {
    appendLength(out, name.size());
    out.append(name);
    appendLength(out, value.size());
    out.append(value);
}

/// A control character that a reader would change (this one drops a CR
/// before LF): written as a numeric reference.
bool isChangedControl(char c) {
    // Without the cast, bytes from 0x80 up could be negative and pass as control characters, and
    // UTF-8 text would be torn into references.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\t' && c != '\n';
}

// Must answer true for each character that `appendEscaped` rewrites: on false, `writeEscaped` and
// `xmlEscape` skip the escaping, and a character known only there would go out raw.
bool needsEscape(std::string_view text) {
    for (char c : text) {
        if (c == '&' || c == '<' || c == '>' || c == '"' || isChangedControl(c)) {
            return true;
        }
    }
    return false;
}

void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        if (isChangedControl(c)) {
            out += "&#";
            out += std::to_string(static_cast<unsigned char>(c));
            out += ';';
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

/// Only blanks, tabs and line ends, at least one: the reader makes no text of
/// such a run between tags, so it is written as numeric references instead.
bool isBlankOnly(std::string_view text) {
    // `all_of` is true for an empty range, so emptiness needs a test of its own; an empty text has
    // nothing to write as references.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return classOf(c) == blankClass; });
}

void appendReferences(std::string& out, std::string_view text) {
    for (char c : text) {
        out += "&#";
        out += std::to_string(static_cast<unsigned char>(c));
        out += ';';
    }
}

void writeReferences(std::ostream& out, std::string_view text) {
    std::string references;
    appendReferences(references, text);
    out << references;
}

void writeEscaped(std::ostream& out, const std::string& text) {
    if (!needsEscape(text)) {
        out << text;
        return;
    }
    std::string escaped;
    escaped.reserve(text.size() + 16);
    appendEscaped(escaped, text);
    out << escaped;
}

std::string decoded(const std::string& text) {
    if (text.find('&') == std::string::npos) {
        return text;
    }
    return xmlUnescape(text);
}

/// The document rule: root `quentafile` or `qntfile`, version "1.0" or "0.1".
std::unique_ptr<XmlElement> checkDocument(std::unique_ptr<XmlNode> root, const std::string& name) {
    // `parse` returns null for an input of blanks alone and may return a text node, so both cases
    // are ruled out before the root is used as an element. The cast at the end relies on this
    // test.
    if (!root || !root->isElement() || (root->getName() != "quentafile" && root->getName() != "qntfile")) {
        throw ApplicationException(name + " has invalid header.");
    }
    const std::string version = root->getValue("@version");
    if (version != "0.1" && version != "1.0") {
        throw ApplicationException(name + " has invalid version.");
    }
    return std::unique_ptr<XmlElement>(static_cast<XmlElement*>(root.release()));
}

std::unique_ptr<XmlElement> parseChecked(XmlParser& parser, const std::string& name) {
    std::unique_ptr<XmlNode> root;
    try {
        root = parser.parse();
    } catch (const XmlException& e) {
        // The message of the exception begins with the place, which gives "XML Parse error in
        // NAME: (3,7): Expected '>'". Exceptions of other types pass through unchanged.
        throw ApplicationException("XML Parse error in " + name + ": " + e.message);
    }
    return checkDocument(std::move(root), name);
}

} // namespace

// ---------------------------------------------------------------- XmlNode

XmlElement* XmlNode::asElement() {
    return isElement() ? static_cast<XmlElement*>(this) : nullptr;
}

const XmlElement* XmlNode::asElement() const {
    return isElement() ? static_cast<const XmlElement*>(this) : nullptr;
}

void XmlNode::write(std::ostream& out, const std::string& indent, bool pretty) const {
    // Text children of an element do not come through here: `writeInline` writes them itself. The
    // indent and the line end are thus added only around a text node that is written on its own.
    if (pretty) {
        out << indent;
    }
    if (isBlankOnly(m_name)) {
        writeReferences(out, m_name);
    } else {
        writeEscaped(out, m_name);
    }
    if (pretty) {
        out << '\n';
    }
}

// The base versions of the lookups answer null or an empty string, so a caller can ask a node for
// children or values without testing its kind first. `getText` and `appendText` give `m_name`,
// which is where a text node holds its text.
XmlNode* XmlNode::getChild(const std::string&, int) const {
    return nullptr;
}

std::string XmlNode::getText() const {
    return m_name;
}

std::string XmlNode::getChildText(int) const {
    return {};
}

std::string XmlNode::getValue(const std::string&, int) const {
    return {};
}

void XmlNode::appendText(std::string& out) const {
    out += m_name;
}

// ---------------------------------------------------------------- XmlElement

XmlElement::~XmlElement() = default;

void XmlElement::write(std::ostream& out, const std::string& indent, bool pretty) const {
    if (pretty) {
        out << indent;
    }
    out << '<' << m_name << getAttributesText();
    if (m_childCount == 0) {
        out << "/>";
        if (pretty) {
            out << '\n';
        }
        return;
    }
    // One text child is enough to put all the content on one line. Breaks and indents next to a
    // text would read back as part of it, while between two tags the reader drops them.
    bool inl = !pretty;
    for (const auto& child : children()) {
        if (inl) {
            break;
        }
        if (!child->isElement()) {
            inl = true;
        }
    }
    out << '>';
    if (pretty && !inl) {
        out << '\n';
        const std::string inner = indent + "  ";
        for (const auto& child : children()) {
            child->write(out, inner, true);
        }
        out << indent;
    } else {
        writeInline(out);
    }
    out << "</" << m_name << '>';
    if (pretty) {
        out << '\n';
    }
}

void XmlElement::writeInline(std::ostream& out) const {
    const std::string none;
    const auto all = children();
    for (std::size_t i = 0; i < all.size();) {
        if (all[i]->isElement()) {
            all[i++]->write(out, none, false);
            continue;
        }
        // Neighbouring texts read back as one: a run that is blank as a whole
        // is written as references, whatever its pieces are.
        std::size_t end = i;
        bool blank = true;
        bool empty = true;
        for (; end < all.size() && !all[end]->isElement(); ++end) {
            const std::string& text = all[end]->m_name;
            empty = empty && text.empty();
            blank = blank && (text.empty() || isBlankOnly(text));
        }
        for (; i < end; ++i) {
            // The pieces " " and "x" go out unchanged, because " x" as a whole is not blank. The
            // pieces " " and "\n" would vanish on reading and become "&#32;&#10;". When all pieces
            // are empty, nothing is written either way.
            if (blank && !empty) {
                writeReferences(out, all[i]->m_name);
            } else {
                writeEscaped(out, all[i]->m_name);
            }
        }
    }
}

// Compares `m_name` whatever the kind of the child, and "*" takes text nodes too;
// `getChildElement` is the variant that passes over text. `n` counts from 0 among the matches, not
// among all children, and too large an `n` gives null.
XmlNode* XmlElement::getChild(const std::string& name, int n) const {
    const bool any = name == "*";
    for (const auto& child : children()) {
        if (any || child->m_name == name) {
            if (n == 0) {
                return child.get();
            }
            --n;
        }
    }
    return nullptr;
}

XmlElement* XmlElement::getChildElement(const std::string& name, int n) const {
    for (const auto& child : children()) {
        if (child->isElement() && child->m_name == name) {
            if (n == 0) {
                return static_cast<XmlElement*>(child.get());
            }
            --n;
        }
    }
    return nullptr;
}

// The pointers still belong to this element and are good only as long as it keeps those children.
std::vector<const XmlElement*> XmlElement::getChildElements(std::string_view name) const {
    std::vector<const XmlElement*> elements;
    for (const auto& child : children()) {
        if (child->isElement() && child->m_name == name) {
            elements.push_back(static_cast<const XmlElement*>(child.get()));
        }
    }
    return elements;
}

std::string XmlElement::getText() const {
    std::string text;
    appendText(text);
    return text;
}

// Collects the text of the whole subtree in document order: `<a>x<b>y</b>z</a>` gives "xyz". All
// levels append to the same string, so no level builds a text of its own.
void XmlElement::appendText(std::string& out) const {
    for (const auto& child : children()) {
        child->appendText(out);
    }
}

std::string XmlElement::getChildText(int n) const {
    if (n < 0 || static_cast<uint32_t>(n) >= m_childCount) {
        return {};
    }
    return m_children[n]->getText();
}

// A path "@name" reads an attribute and ignores `n`. Any other path takes the first child of that
// name, and `n` then picks among the children of that child: `getValue("size", 1)` is the text of
// the second child inside the first `size`, not the text of a second `size`. A missing value and
// an empty one look alike here; `hasAttribute` tells them apart for attributes.
std::string XmlElement::getValue(const std::string& path, int n) const {
    if (!path.empty() && path[0] == '@') {
        std::string_view value;
        if (findAttribute(std::string_view(path).substr(1), value)) {
            return std::string(value);
        }
        return {};
    }
    const XmlNode* child = getChild(path, 0);
    return child ? child->getChildText(n) : std::string();
}

// A missing value reads as 0, like a text that is no number. The comma is no decimal sign here:
// "2,5" gives 2.
double XmlElement::getDouble(const std::string& path, int n) const {
    return parseDouble(getValue(path, n));
}

int XmlElement::getInt(const std::string& path, int n) const {
    return parseLong(getValue(path, n));
}

int XmlElement::getChildInt(int n) const {
    return parseLong(getChildText(n));
}

bool XmlElement::getBool(const std::string& path, bool defaultValue, int n) const {
    const std::string value = getValue(path, n);
    // Just these two spellings count. "TRUE", "1" and a missing value all give the default.
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    return defaultValue;
}

// Walks the packed entries in name order until `visit` returns false. The views point into
// `m_attributes`, so `visit` must not change that string; `setAttribute` builds a new one for this
// reason.
template <typename Visit> void XmlElement::forEachAttribute(Visit visit) const {
    const char* p = m_attributes.data();
    const char* end = p + m_attributes.size();
    while (p < end) {
        const size_t nameLength = readLength(p);
        const std::string_view name(p, nameLength);
        p += nameLength;
        const size_t valueLength = readLength(p);
        const std::string_view value(p, valueLength);
        p += valueLength;
        if (!visit(name, value)) {
            return;
        }
    }
}

bool XmlElement::findAttribute(std::string_view name, std::string_view& value) const {
    bool found = false;
    forEachAttribute([&](std::string_view entryName, std::string_view entryValue) {
        const int order = entryName.compare(name);
        if (order == 0) {
            value = entryValue;
            found = true;
        }
        // The entries are sorted, so the search ends at the first name that is not smaller.
        // Looking for "id" among "h", "name" and "x" stops at "name" without reading "x". The view
        // handed back lasts until the attributes change.
        return order < 0;
    });
    return found;
}

bool XmlElement::hasAttribute(const std::string& name) const {
    std::string_view value;
    return findAttribute(name, value);
}

// Doubles a full block: 4, 8, 16 and so on. A parsed or cloned element has no spare slots, so with
// 3 children its first addition makes a block of 6. Moving the pointers over hands on the
// ownership and leaves null in the old block, which can then be freed without touching the nodes.
void XmlElement::addChild(std::unique_ptr<XmlNode> node) {
    if (m_childCount == m_childCapacity) {
        const uint32_t capacity = m_childCapacity == 0 ? 4 : m_childCapacity * 2;
        auto grown = std::make_unique<std::unique_ptr<XmlNode>[]>(capacity);
        std::move(m_children.get(), m_children.get() + m_childCount, grown.get());
        m_children = std::move(grown);
        m_childCapacity = capacity;
    }
    m_children[m_childCount++] = std::move(node);
}

// Rebuilds the packed string in one pass and keeps it sorted. The new entry goes in before the
// first name that is not smaller, and an old entry of the same name is left out. Setting "b" on
// "a" and "c" writes a, b, c; setting "c" writes a and the new c. A name larger than all others is
// added after the walk.
void XmlElement::setAttribute(const std::string& name, const std::string& value) {
    std::string packed;
    packed.reserve(m_attributes.size() + name.size() + value.size() + 4);
    bool placed = false;
    forEachAttribute([&](std::string_view entryName, std::string_view entryValue) {
        const int order = entryName.compare(name);
        if (order >= 0 && !placed) {
            appendEntry(packed, name, value);
            placed = true;
        }
        if (order != 0) {
            appendEntry(packed, entryName, entryValue);
        }
        return true;
    });
    if (!placed) {
        appendEntry(packed, name, value);
    }
    m_attributes = std::move(packed);
}

std::string XmlElement::getAttributesText() const {
    std::string text;
    forEachAttribute([&](std::string_view name, std::string_view value) {
        text += ' ';
        text += name;
        text += "=\"";
        // Blank values need no references here, unlike blank text between tags, because
        // `readAttributeValue` keeps the blanks between the quotes.
        appendEscaped(text, value);
        text += '"';
        return true;
    });
    return text;
}

std::vector<std::pair<std::string, std::string>> XmlElement::attributes() const {
    std::vector<std::pair<std::string, std::string>> result;
    forEachAttribute([&](std::string_view name, std::string_view value) {
        result.emplace_back(name, value);
        return true;
    });
    return result;
}

std::unique_ptr<XmlElement> XmlElement::clone() const {
    auto copy = std::make_unique<XmlElement>(m_name);
    // The packed string is already sorted and free of duplicates, so a plain copy is enough.
    copy->m_attributes = m_attributes;
    if (m_childCount > 0) {
        copy->m_children = std::make_unique<std::unique_ptr<XmlNode>[]>(m_childCount);
        for (uint32_t i = 0; i < m_childCount; ++i) {
            const XmlNode& child = *m_children[i];
            if (child.isElement()) {
                copy->m_children[i] = static_cast<const XmlElement&>(child).clone();
            } else {
                copy->m_children[i] = std::make_unique<XmlTextNode>(child.m_name);
            }
        }
        copy->m_childCount = m_childCount;
        copy->m_childCapacity = m_childCount;
    }
    return copy;
}

// Attributes can be compared as one string because they are sorted by name and a length has one
// encoding: `<a x="1" y="2"/>` equals `<a y="2" x="1"/>`. Children must agree in order and in
// number, so the neighbouring texts "a" and "b" differ from a single text "ab".
bool XmlElement::sameAs(const XmlElement& other) const {
    if (m_name != other.m_name || m_attributes != other.m_attributes || m_childCount != other.m_childCount) {
        return false;
    }
    for (uint32_t i = 0; i < m_childCount; ++i) {
        const XmlNode& mine = *m_children[i];
        const XmlNode& theirs = *other.m_children[i];
        if (mine.isElement() != theirs.isElement()) {
            return false;
        }
        if (mine.isElement() ? !static_cast<const XmlElement&>(mine).sameAs(static_cast<const XmlElement&>(theirs))
                             : mine.m_name != theirs.m_name) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- XmlException

XmlException::XmlException(int line, int column, const std::string& text) {
    message.reserve(text.size() + 24);
    message += '(';
    message += std::to_string(line);
    message += ',';
    message += std::to_string(column);
    message += "): ";
    message += text;
}

// ---------------------------------------------------------------- XmlParser

XmlParser::XmlParser(std::istream& stream) : m_stream(&stream) {}

// Nothing is copied: `m_pos` and `m_end` point into the caller's text, which must stay alive until
// `parse` is done.
XmlParser::XmlParser(std::string_view text) : m_pos(text.data()), m_end(text.data() + text.size()) {}

XmlParser::~XmlParser() = default;

// Belongs before `parse`. The bytes of the mark are in the text class, so left in place they would
// be read as text in front of the root, and that text would come back as the result.
void XmlParser::skipByteOrderMark() {
    // A stream may hand out its bytes one at a time: the mark's three are gathered first.
    while (m_end - m_pos < 3 && refill()) {
    }
    if (m_pos != m_end && byteOrderMarkLength(std::string_view(m_pos, std::size_t(m_end - m_pos))) != 0) {
        m_pos += 3;
    }
}

int XmlParser::charClass(char character) {
    return classOf(character);
}

void XmlParser::fail(const std::string& text) const {
    throw XmlException(m_line, m_column, text);
}

bool XmlParser::refill() {
    // A parser over a text in memory has no stream: its first end is the final one, and `m_pos`
    // and `m_end` stay as they are.
    if (!m_stream || !m_stream->rdbuf()) {
        return false;
    }
    if (!m_buffer) {
        m_buffer = std::make_unique<char[]>(bufferSize);
    }
    // Few unread bytes are kept: a CR whose follower decides whether it counts,
    // or the start of a byte-order mark.
    const size_t keep = static_cast<size_t>(m_end - m_pos);
    if (keep > 0) {
        // The kept bytes may overlap their new place, which `memcpy` does not allow.
        std::memmove(m_buffer.get(), m_pos, keep);
    }
    const std::streamsize got =
        m_stream->rdbuf()->sgetn(m_buffer.get() + keep, static_cast<std::streamsize>(bufferSize - keep));
    // The bytes have moved, so a pointer taken before the call is stale; callers start again from
    // `m_pos`. False means that no byte was added, though kept ones may still be unread.
    m_pos = m_buffer.get();
    m_end = m_pos + keep + (got > 0 ? got : 0);
    return got > 0;
}

// Returns a delimiter, the end of a word, or the end of the input; blanks give no token unless
// they end a word. `m_text` gathers a run of words with the blanks between them, `m_word` holds
// just the latest word, and `m_previousClass` decides whether a run goes on or a new one starts.
// For `<a b="1"` the tokens are open, text (a), text (b), equals and quote, after which
// `readAttributeValue` takes over.
int XmlParser::nextToken() {
    for (;;) {
        if (m_pos == m_end && !refill()) {
            ++m_column;
            m_eof = true;
            return tokenEnd;
        }
        char c = *m_pos;
        const int k = classOf(c);
        const int p = m_previousClass;
        if (k == nulClass) {
            fail(std::string(nulRefusal));
        }
        if (k == textClass) {
            // A whole run of text characters at once: none of them ends a token.
            const char* q = m_pos + 1;
            while (q != m_end && classOf(*q) == textClass) {
                ++q;
            }
            const size_t length = static_cast<size_t>(q - m_pos);
            // The word goes on, either because the buffer ended inside it or because `parseRoot`
            // took a delimiter into the text and set `m_previousClass` to `textClass`.
            if (p == textClass) {
                m_text.append(m_pos, length);
                m_word.append(m_pos, length);
            } else {
                // After a blank, a new word joins the run, blanks included. After a delimiter the
                // old run is over and is replaced.
                if (p == blankClass) {
                    m_text.append(m_pos, length);
                } else {
                    m_text.assign(m_pos, length);
                }
                m_word.assign(m_pos, length);
            }
            // Columns count bytes, so a character of two bytes in UTF-8 moves the column by two.
            m_column += static_cast<int>(length);
            m_character = q[-1];
            m_pos = q;
            m_previousClass = textClass;
            continue;
        }
        if (k == blankClass) {
            if (c == '\r') {
                // CR LF reads as LF: the CR is dropped as if it were not there.
                if (m_pos + 1 == m_end) {
                    refill();
                }
                if (m_pos + 1 != m_end && m_pos[1] == '\n') {
                    ++m_pos;
                    c = '\n';
                }
            }
            ++m_pos;
            if (c == '\n' || c == '\r') {
                // A lone CR stays in the text, but ends a line for the count as LF does.
                ++m_line;
                m_column = 1;
            } else {
                ++m_column;
            }
            m_character = c;
            m_previousClass = blankClass;
            // The blank joins the run before the word is reported, so that "a b" keeps its space,
            // while `m_word` stays "a".
            if (p == textClass) {
                m_text += c;
                return tokenText;
            }
            if (p == blankClass) {
                m_text += c;
            } else {
                m_text.assign(1, c);
            }
            continue;
        }
        // A delimiter. After a word it ends the word first and is read again
        // (left unread here, which counts the same as pushing it back).
        if (p == textClass) {
            // The class is set to blank rather than left as text for two reasons: the next call
            // must not report the same word again, and it must not clear `m_text`, which the text
            // node is still to be made from.
            m_previousClass = blankClass;
            return tokenText;
        }
        ++m_pos;
        ++m_column;
        m_character = c;
        m_previousClass = k;
        // After a blank, `m_text` may hold the run that this delimiter ends, and `parseRoot` needs
        // it for the text node. After another delimiter there is no such run.
        if (p != blankClass) {
            m_text.clear();
        }
        return k;
    }
}

// Reads straight from the buffer, past `nextToken`, so that "<", ">", "=" and "/" are plain
// characters inside a value: `a="x>y"` gives "x>y". The opening quote must have been read already.
// The raw value gathers in `m_text` and is stored with its references decoded, under the name in
// `m_attributeName`.
void XmlParser::readAttributeValue() {
    // Everything up to the next double quote is the value, read in blocks.
    m_text.clear();
    for (;;) {
        if (m_pos == m_end && !refill()) {
            ++m_column;
            m_eof = true;
            fail("Unexpected end of file");
        }
        const size_t available = static_cast<size_t>(m_end - m_pos);
        const auto* quote = static_cast<const char*>(std::memchr(m_pos, '"', available));
        const char* stop = quote ? quote : m_end;
        // A zero byte ends the piece where it stands, to be refused there.
        const auto* nul = static_cast<const char*>(std::memchr(m_pos, '\0', size_t(stop - m_pos)));
        if (nul) {
            stop = nul;
        }
        // Lines and columns of the piece.
        const char* lineStart = nullptr;
        for (const char* p = m_pos; (p = static_cast<const char*>(std::memchr(p, '\n', stop - p))); ++p) {
            ++m_line;
            lineStart = p + 1;
        }
        if (lineStart) {
            // Counted from the last line break of the piece: for "ab\ncd" two bytes follow the LF,
            // so the column is 3, and the closing quote makes it 4.
            m_column = 1 + static_cast<int>(stop - lineStart);
        } else {
            m_column += static_cast<int>(stop - m_pos);
        }
        // The text, without any CR that stands directly before an LF.
        if (m_pos != stop && *m_pos == '\n' && !m_text.empty() && m_text.back() == '\r') {
            // The last piece ended in this CR, and the loop below kept it because it could not see
            // what followed. Dropping it now makes a CR LF that was split between two buffers read
            // as LF as well.
            m_text.pop_back();
        }
        if (std::memchr(m_pos, '\r', stop - m_pos) == nullptr) {
            m_text.append(m_pos, stop);
        } else {
            for (const char* p = m_pos; p != stop; ++p) {
                if (!(*p == '\r' && p + 1 != stop && p[1] == '\n')) {
                    m_text += *p;
                }
            }
        }
        m_pos = stop;
        if (nul) {
            fail(std::string(nulRefusal));
        }
        if (quote) {
            ++m_pos;
            ++m_column;
            break;
        }
    }
    m_character = '"';
    m_previousClass = tokenQuote;

    // Slots are reused from tag to tag, so their strings can keep their storage.
    // `m_pendingAttributeCount`, not the size of the vector, says how many belong to the current
    // tag.
    if (m_pendingAttributeCount == m_pendingAttributes.size()) {
        m_pendingAttributes.emplace_back();
    }
    auto& attribute = m_pendingAttributes[m_pendingAttributeCount++];
    attribute.first = m_attributeName;
    if (m_text.find('&') == std::string::npos) {
        attribute.second = m_text;
    } else {
        attribute.second = xmlUnescape(m_text);
    }
}

void XmlParser::flushAttributes(XmlElement& element) {
    const size_t count = m_pendingAttributeCount;
    // Resetting the count leaves the slots themselves filled, so they can still be read below
    // through the indexes under `count`.
    m_pendingAttributeCount = 0;
    if (count == 0) {
        return;
    }
    // Sorted by name; of equal names the last one read wins.
    size_t order[16];
    std::vector<size_t> largeOrder;
    size_t* index = order;
    if (count > std::size(order)) {
        largeOrder.resize(count);
        index = largeOrder.data();
    }
    std::iota(index, index + count, size_t{0});
    // Must order names as `string_view::compare` does, since `findAttribute` and `setAttribute`
    // rely on that order. Indexes are sorted instead of the string pairs, which stay where they
    // are.
    const auto before = [&](size_t a, size_t b) {
        return m_pendingAttributes[a].first < m_pendingAttributes[b].first;
    };
    if (count <= std::size(order)) {
        // A start tag has a handful of attributes: insertion sort, stable.
        for (size_t i = 1; i < count; ++i) {
            for (size_t j = i; j > 0 && before(index[j], index[j - 1]); --j) {
                std::swap(index[j], index[j - 1]);
            }
        }
    } else {
        std::stable_sort(index, index + count, before);
    }
    // Packed into the parser's own buffer, then copied into a block of the
    // exact size: a block reserved for the guess and shrunk afterwards cost
    // a second block and a free for every element whose attributes do not
    // fit in the string itself, tens of thousands at each undo of a large sheet.
    m_packed.clear();
    for (size_t i = 0; i < count; ++i) {
        // The sort keeps equal names in the order they were read, so skipping all but the last of
        // them lets the latest value win: x="1" x="2" leaves x="2".
        if (i + 1 < count && m_pendingAttributes[index[i]].first == m_pendingAttributes[index[i + 1]].first) {
            continue;
        }
        const auto& attribute = m_pendingAttributes[index[i]];
        appendEntry(m_packed, attribute.first, attribute.second);
    }
    element.m_attributes = std::string(m_packed.data(), m_packed.size());
}

// The finished children of all open elements share the one stack `m_pendingChildren`, and those of
// this element lie from `firstChild` to its end, because inner elements are closed first. In
// `<a><b/><c/></a>` the mark of a is 0 and that of c is 1; at `</a>` the stack holds b and c, and
// both move into a.
void XmlParser::closeElement(XmlElement& element, size_t firstChild) {
    const size_t count = m_pendingChildren.size() - firstChild;
    if (count > 0) {
        element.m_children = std::make_unique<std::unique_ptr<XmlNode>[]>(count);
        std::move(m_pendingChildren.begin() + static_cast<std::ptrdiff_t>(firstChild),
                  m_pendingChildren.end(), element.m_children.get());
        element.m_childCount = static_cast<uint32_t>(count);
        element.m_childCapacity = static_cast<uint32_t>(count);
        m_pendingChildren.resize(firstChild);
    }
}

// Runs one state per token until the outermost element closes, and returns that element. The input
// `<a b="1">x</a>` goes through the states 0, 2, 6, 8, 9, 6, 0, 1, 2, 4 and 5. A state that meets
// a token it has no use for fails with the current line and column.
std::unique_ptr<XmlNode> XmlParser::parseRoot() {
    for (;;) {
        // State 3 passes over `tokenEnd` like other tokens and would loop for ever at the end of
        // the input without this test. It also stops a parse whose stream was unusable from the
        // start.
        if (m_eof) {
            fail("Unexpected end of file");
        }
        const int t = nextToken();
        switch (m_state) {
        case 0: // content
            if (t == tokenEnd) {
                // The top level ends without a root; an open child means the input stopped short.
                if (m_open.size() <= 1) {
                    return nullptr;
                }
                fail("Unexpected end of file");
            } else if (t == tokenText) {
                m_state = 1;
            } else if (t == tokenOpen) {
                m_state = 2;
            } else if (t == tokenClose) {
                fail("Expected text, '<', or end of file");
            } else {
                // In content, "/", "=", quotes, "!" and "?" are plain text. `nextToken` has not
                // stored the character, so it is added here, and the class makes what follows
                // continue the same word: "a=b" ends up as one text.
                m_text += m_character;
                m_previousClass = textClass;
            }
            break;
        case 1: // text content
            // One more word of the same run, which `nextToken` has already added to `m_text`.
            if (t == tokenText) {
            } else if (t == tokenOpen) {
                m_state = 2;
                // Made from the whole run, with the blanks around and between its words. A run of
                // blanks alone does not normally get here, because it yields no `tokenText` to
                // leave state 0 with.
                auto node = std::make_unique<XmlTextNode>(decoded(m_text));
                // Text in front of the outermost element ends the parse and is itself the result.
                if (m_open.empty()) {
                    return node;
                }
                m_pendingChildren.push_back(std::move(node));
            } else if (t == tokenClose) {
                fail("Expected text or '<'");
            } else if (t == tokenEnd) {
                fail("Unexpected end of file");
            } else {
                m_text += m_character;
                m_previousClass = textClass;
            }
            break;
        case 2: // after "<"
            if (t == tokenText) {
                m_state = 6;
                // Bounds the recursion as well: `write`, `clone`, `sameAs` and the destruction of
                // the tree go one call deeper for each level. Exactly `maxDepth` open elements are
                // still accepted.
                if (m_open.size() >= static_cast<size_t>(maxDepth)) {
                    fail("Nesting too deep: more than " + std::to_string(maxDepth) + " levels of elements");
                }
                m_open.push_back(std::make_unique<XmlElement>(m_word));
                // Pushed and popped together with `m_open`, so the top mark belongs to the
                // innermost open element.
                m_childMarks.push_back(m_pendingChildren.size());
            } else if (t == tokenSlash) {
                m_state = 4;
            } else if (t == tokenBang || t == tokenQuestion) {
                m_state = 3;
            } else {
                fail("Expected text or '/'");
            }
            break;
        case 3: // inside "<!" or "<?" markup
            // The first ">" ends the markup, whatever came before it. Nothing in between becomes a
            // node.
            if (t == tokenClose) {
                m_state = 0;
            }
            break;
        case 4: // after "</"
            if (t != tokenText) {
                fail("Expected text");
            }
            m_state = 5;
            break;
        case 5: // after the name of an end tag
            if (t != tokenClose) {
                fail("Expected '>'");
            }
            // Must come before the comparison of names, which reads the top of `m_open`.
            if (m_open.empty()) {
                fail("No element to close");
            }
            if (m_open.back()->m_name != m_word) {
                fail("Element mismatch <" + m_open.back()->m_name + ">...</" + m_word + ">");
            }
            m_state = 0;
            if (auto root = endElement()) {
                return root;
            }
            break;
        case 6: // inside a start tag
            if (t == tokenClose) {
                flushAttributes(*m_open.back());
                const std::string& name = m_open.back()->m_name;
                if (name == "pre" || name == "PRE") {
                    // Preformatted content keeps its first run even when it is blank.
                    m_previousClass = textClass;
                    // With `textClass` set, the next blank counts as the end of a word and gives
                    // `tokenText`, which leads to state 1 and so to a text node. `<pre></pre>`
                    // therefore gets one empty text child, while `<pre/>`, which takes the branch
                    // for "/", gets none.
                    m_text.clear();
                    m_word.clear();
                }
                m_state = 0;
            } else if (t == tokenText) {
                m_attributeName = m_word;
                m_state = 8;
            } else if (t == tokenSlash) {
                flushAttributes(*m_open.back());
                m_state = 7;
            } else {
                fail("Expected text, '>', or '/'");
            }
            break;
        case 7: // after "/" inside a start tag
            if (t != tokenClose) {
                fail("Expected '>'");
            }
            m_state = 0;
            if (auto root = endElement()) {
                return root;
            }
            break;
        case 8: // after an attribute name
            if (t != tokenEquals) {
                fail("Expected '='");
            }
            m_state = 9;
            break;
        case 9: // after "="
            if (t != tokenQuote) {
                fail("Expected '\"'");
            }
            // The value is read whole; the start tag goes on after its closing quote.
            readAttributeValue();
            m_state = 6;
            break;
        default:
            throw internalError("XmlParser::parseRoot()", "Illegal state " + std::to_string(m_state));
        }
    }
}

std::unique_ptr<XmlNode> XmlParser::endElement() {
    std::unique_ptr<XmlElement> element = std::move(m_open.back());
    m_open.pop_back();
    // The children must leave `m_pendingChildren` before the element itself is pushed there, or it
    // would be taken for one of its own children. Once pushed, it belongs to the element that
    // encloses it. Null tells `parseRoot` to go on.
    closeElement(*element, m_childMarks.back());
    m_childMarks.pop_back();
    if (m_open.empty()) {
        return element;
    }
    m_pendingChildren.push_back(std::move(element));
    return nullptr;
}

// Starts the counters and the state afresh but leaves `m_pos` and `m_end` alone, so that bytes
// already passed by `skipByteOrderMark` stay passed.
std::unique_ptr<XmlNode> XmlParser::parse() {
    m_state = 0;
    m_previousClass = blankClass;
    m_line = 1;
    m_column = 1;
    // An unusable stream counts as ended, which makes `parseRoot` fail with "Unexpected end of
    // file" instead of returning null as for a blank input.
    m_eof = m_stream && (!m_stream->good() || !m_stream->rdbuf());
    m_text.clear();
    m_word.clear();
    std::unique_ptr<XmlNode> root;
    try {
        root = parseRoot();
    } catch (...) {
        // Whatever was built for this document goes with the error.
        m_open.clear();
        m_childMarks.clear();
        m_pendingChildren.clear();
        throw;
    }
    m_open.clear();
    m_childMarks.clear();
    m_pendingChildren.clear();
    if (m_stream) {
        // Hand back what was read ahead, so the stream stands just after the document.
        if (m_pos != m_end) {
            m_stream->rdbuf()->pubseekoff(-static_cast<std::streamoff>(m_end - m_pos), std::ios_base::cur,
                                          std::ios_base::in);
        } else if (m_eof) {
            // `refill` reads from the stream buffer directly, which does not touch the state of
            // the stream, so the end has to be marked by hand.
            m_stream->setstate(std::ios_base::eofbit);
        }
    }
    return root;
}

// ---------------------------------------------------------------- Escaping

std::string xmlEscape(const std::string& text) {
    if (!needsEscape(text)) {
        // Tested after `needsEscape` on purpose: blank text with a CR has been sent to the
        // escaping by then, and the resulting "&#13;" is enough to keep the run from reading as
        // blank. A single space gives "&#32;".
        if (!isBlankOnly(text)) {
            return text;
        }
        std::string references;
        appendReferences(references, text);
        return references;
    }
    std::string escaped;
    escaped.reserve(text.size() + 16);
    appendEscaped(escaped, text);
    return escaped;
}

namespace {

/// Decodes "&#N;" or "&#xN;" at the start of `text` onto `out` as UTF-8; the
/// length read, or 0 when the text starts no valid reference.
size_t appendCharacterReference(std::string& out, std::string_view text) {
    // The shortest reference has four characters, as in "&#9;". The caller makes sure that the
    // text starts with "&".
    if (text.size() < 4 || text[1] != '#') {
        return 0;
    }
    const bool hex = text[2] == 'x' || text[2] == 'X';
    size_t i = hex ? 3 : 2;
    const size_t digitsStart = i;
    uint32_t code = 0;
    for (; i < text.size() && text[i] != ';'; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return 0;
        }
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
        // Tested after each digit, so that `code` cannot overflow 32 bits however many digits
        // follow.
        if (code > 0x10ffff) {
            return 0;
        }
    }
    // Refuses a reference without digits, one without its ";", and the surrogates, which UTF-8
    // does not encode.
    if (i == digitsStart || i == text.size() || (code >= 0xd800 && code <= 0xdfff)) {
        return 0;
    }
    appendUtf8(out, code);
    // Counts the ";" too: for "&#x41;" the loop stops at 5 with the code 4 * 16 + 1 = 65, and 6 is
    // returned.
    return i + 1;
}

} // namespace

// Goes over the text once and does not look at its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<".
std::string xmlUnescape(const std::string& text) {
    struct Entity {
        std::string_view name;
        char character;
    };
    static constexpr Entity entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
    };
    std::string result;
    result.reserve(text.size());
    const std::string_view rest(text);
    size_t i = 0;
    while (i < rest.size()) {
        const size_t amp = rest.find('&', i);
        if (amp == std::string_view::npos) {
            result.append(rest.substr(i));
            break;
        }
        result.append(rest.substr(i, amp - i));
        i = amp;
        bool known = false;
        for (const Entity& entity : entities) {
            if (rest.substr(i, entity.name.size()) == entity.name) {
                result += entity.character;
                i += entity.name.size();
                known = true;
                break;
            }
        }
        if (!known) {
            const size_t length = appendCharacterReference(result, rest.substr(i));
            if (length == 0) {
                // An "&" that starts nothing known stays as it is, and the scan goes on right
                // behind it: "a & b" and "&foo;" come back unchanged.
                result += '&';
                ++i;
            } else {
                i += length;
            }
        }
    }
    return result;
}

// ---------------------------------------------------------------- Documents

const char* const xmlDocumentStart = "<quentafile version=\"1.0\">";
const char* const xmlDocumentEnd = "</quentafile>";

// `name` serves only for the messages. When the document ends before the stream does, what was
// read ahead is handed back, so the caller can go on reading behind it.
std::unique_ptr<XmlElement> parseXmlDocument(std::istream& stream, const std::string& name) {
    XmlParser parser(stream);
    parser.skipByteOrderMark();
    return parseChecked(parser, name);
}

std::unique_ptr<XmlElement> parseXmlText(const std::string& text, const std::string& name) {
    // The braces matter: with parentheses around `std::string_view(text)` the line would declare a
    // function instead of a parser.
    XmlParser parser{std::string_view(text)};
    parser.skipByteOrderMark();
    return parseChecked(parser, name);
}

std::unique_ptr<XmlElement> loadXmlDocument(const std::string& path) {
    bool byteOrderMark = false;
    return loadXmlDocument(path, byteOrderMark);
}

std::unique_ptr<XmlElement> loadXmlDocument(const std::string& path, bool& byteOrderMark) {
    // Read whole and bounded: a FIFO or a device is refused before it is opened.
    const std::string text = readBinaryFile(path, FileLimit::document);
    // Set before parsing, so the caller has the answer even when the parse throws. The mark stays
    // in `text`, and `parseXmlText` skips it.
    byteOrderMark = byteOrderMarkLength(text) != 0;
    return parseXmlText(text, path);
}

const char* xmlBool(bool value) {
    return value ? "true" : "false";
}

void writeXmlAttribute(std::ostream& out, const char* name, const std::string& value) {
    // `name` goes out as it is and must be a valid attribute name. A blank value is written as
    // references, which the reader decodes to the same blanks.
    out << ' ' << name << "=\"" << xmlEscape(value) << '"';
}

void writeXmlAttribute(std::ostream& out, const char* name, int32_t value) {
    out << ' ' << name << "=\"" << value << '"';
}
