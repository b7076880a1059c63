#pragma once
/// The in-memory XML tree, its reader and the document loader.
///
/// Every stored document (options, projects, schematics, blocks, clipboard
/// contents, undo snapshots) is read into this tree and queried from there;
/// the tree is read-only once the reader has built it. Document writers do not
/// build trees: they stream their text themselves, escaping with `xmlEscape`.
///
/// An element owns its children; whoever receives the root owns the tree.
/// Nodes are kept lean (a tree takes a few times the size of its text): an
/// element's attributes live packed in one string, its children in one
/// exactly sized array.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class XmlElement;

class XmlNode {
public:
    explicit XmlNode(std::string name) : m_name(std::move(name)) {}
    virtual ~XmlNode() = default;
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    /// The tag name of an element, the text of a text node.
    const std::string& getName() const { return m_name; }
    virtual bool isElement() const { return false; }
    XmlElement* asElement();
    const XmlElement* asElement() const;

    /// Writes the node; pretty output indents two blanks per level. Texts and
    /// attribute values are escaped, so what is written reads back the same.
    virtual void write(std::ostream& out, const std::string& indent, bool pretty) const;
    /// The n-th child named `name` ("*" matches every child, text nodes too), or nullptr.
    virtual XmlNode* getChild(const std::string& name, int n = 0) const;
    /// All text below the node, concatenated in document order.
    virtual std::string getText() const;
    /// getText() of the n-th child of any kind; "" when there is none.
    virtual std::string getChildText(int n = 0) const;
    /// "@name" reads an attribute; a plain name is the first child of that
    /// name, of which the n-th child's text is returned. "" when missing.
    virtual std::string getValue(const std::string& path, int n = 0) const;

protected:
    /// Appends getText() to `out` (one buffer for a whole subtree).
    virtual void appendText(std::string& out) const;

    std::string m_name;

    friend class XmlElement;
};

class XmlTextNode : public XmlNode {
public:
    using XmlNode::XmlNode;
};

class XmlElement : public XmlNode {
public:
    using XmlNode::XmlNode;
    ~XmlElement() override;
    bool isElement() const override { return true; }

    void write(std::ostream& out, const std::string& indent, bool pretty) const override;
    XmlNode* getChild(const std::string& name, int n = 0) const override;
    std::string getText() const override;
    std::string getChildText(int n = 0) const override;
    std::string getValue(const std::string& path, int n = 0) const override;

    /// The n-th child element named `name` (text nodes skipped), or nullptr.
    /// Each call counts from the first child: to visit every such child, use
    /// getChildElements, which walks the children once.
    XmlElement* getChildElement(const std::string& name, int n = 0) const;
    /// Every child element named `name`, in document order.
    std::vector<const XmlElement*> getChildElements(std::string_view name) const;

    /// Typed readings with the C library's rules (locale-free): leading blanks
    /// skipped, stops at the first character that does not fit, 0 when nothing fits.
    double getDouble(const std::string& path, int n = 0) const;
    /// Signed decimal, saturated to 32 bits.
    int getInt(const std::string& path, int n = 0) const;
    int getChildInt(int n = 0) const;
    /// Exactly "true" or "false"; anything else gives `defaultValue`.
    bool getBool(const std::string& path, bool defaultValue, int n = 0) const;
    bool hasAttribute(const std::string& name) const;

    void addChild(std::unique_ptr<XmlNode> node);
    void setAttribute(const std::string& name, const std::string& value);
    /// ` name="value"` for every attribute in ascending name order, escaped.
    std::string getAttributesText() const;

    std::span<const std::unique_ptr<XmlNode>> children() const { return {m_children.get(), m_childCount}; }
    /// Name and value of every attribute, in ascending name order (a copy).
    std::vector<std::pair<std::string, std::string>> attributes() const;

    /// A copy of the element and all below it, node for node, each holding
    /// exactly its children (no attribute is unpacked on the way).
    std::unique_ptr<XmlElement> clone() const;
    /// The same name, attributes and children, texts included, all the way down.
    bool sameAs(const XmlElement& other) const;

private:
    /// Whether an attribute `name` exists; its value goes to `value`.
    bool findAttribute(std::string_view name, std::string_view& value) const;
    /// Calls `visit(name, value)` in ascending name order while it returns true.
    template <typename Visit> void forEachAttribute(Visit visit) const;
    void appendText(std::string& out) const override;
    /// The children on one line, each run of neighbouring texts written so
    /// that it reads back as the one text it then becomes.
    void writeInline(std::ostream& out) const;

    /// Attributes packed as (length, name, length, value) entries sorted by
    /// name, lengths as base-128 varints: most elements need no heap block.
    std::string m_attributes;
    std::unique_ptr<std::unique_ptr<XmlNode>[]> m_children;
    uint32_t m_childCount = 0;
    uint32_t m_childCapacity = 0;

    friend class XmlParser;
};

/// The reader's error: "(" line "," column "): " + text.
class XmlException {
public:
    XmlException(int line, int column, const std::string& text);
    const std::string& what() const { return message; }
    std::string message;
};

/// Reads one document from a stream of 8-bit characters. One parser per
/// document. Lines count from 1; the column rises before each character, so
/// the first character of a line is column 2. CR LF reads as LF; a lone CR
/// stays in the text but ends a line for the count, as in every reader of
/// the program's texts. The five
/// predefined entities and numeric character references are decoded; any
/// other "&" stays as it is.
///
/// The stream is read in large blocks; after the root's end tag the parser
/// seeks the stream back to just after it where the stream allows that.
class XmlParser {
public:
    explicit XmlParser(std::istream& stream);
    /// Reads an in-memory text without copying it; `text` must outlive the parser.
    explicit XmlParser(std::string_view text);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    /// The root (normally an element; a text node when text precedes the first
    /// element), or nullptr for an empty document. Throws XmlException.
    std::unique_ptr<XmlNode> parse();

    /// Passes over a UTF-8 byte-order mark at the start of the input, which
    /// XML allows before a document; the mark is no character of it (the
    /// next one still counts as column 2). The document loaders call this
    /// before `parse`; the parser alone reads the mark as text.
    void skipByteOrderMark();

    /// Nesting deeper than this raises an XmlException instead of exhausting memory or stack.
    static constexpr int maxDepth = 1000;

    /// Character classes: 0 blank, 2 text, 3 to 9 the delimiters < > / = " ! ?.
    static int charClass(char character);

private:
    std::unique_ptr<XmlNode> parseRoot();
    int nextToken();
    bool refill();
    void readAttributeValue();
    void flushAttributes(XmlElement& element);
    void closeElement(XmlElement& element, size_t firstChild);
    /// Ends the innermost open element: the root when it was the last one, else nullptr.
    std::unique_ptr<XmlNode> endElement();
    [[noreturn]] void fail(const std::string& text) const;

    int m_state = 0;
    std::string m_text;
    std::string m_word;
    char m_character = 0;
    int m_previousClass = 0;
    std::istream* m_stream = nullptr;
    int m_line = 1;
    int m_column = 1;
    bool m_eof = false;

    // Input window: [m_pos, m_end) is what is still unread.
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    std::unique_ptr<char[]> m_buffer;

    // Elements open at this moment (the root first), the children read so far
    // for all of them (each open element's children start at its mark), and
    // the attributes of the start tag being read.
    std::vector<std::unique_ptr<XmlElement>> m_open;
    std::vector<size_t> m_childMarks;
    std::vector<std::unique_ptr<XmlNode>> m_pendingChildren;
    std::vector<std::pair<std::string, std::string>> m_pendingAttributes;
    size_t m_pendingAttributeCount = 0;
    /// The attributes of an element packed, before they go to it in one exact block.
    std::string m_packed;
    std::string m_attributeName;
};

/// Escapes & < > " for attribute values and text, and writes the control
/// characters the reader would change (CR, the others below 0x20 except TAB
/// and LF) as numeric references such as "&#13;". A text made only of
/// blanks, tabs and line ends, which the reader would drop, is written wholly
/// as references (" " as "&#32;").
std::string xmlEscape(const std::string& text);
/// The words boolean attributes are written with: "true" and "false".
const char* xmlBool(bool value);
/// Writes ` name="value"`, the text escaped.
void writeXmlAttribute(std::ostream& out, const char* name, const std::string& value);
void writeXmlAttribute(std::ostream& out, const char* name, int32_t value);
/// Decodes &amp; &lt; &gt; &quot; &apos; and the numeric references "&#N;" and
/// "&#xN;" (as UTF-8); any other "&" stays.
std::string xmlUnescape(const std::string& text);

/// The first line of every document the program writes: <quentafile version="1.0">
extern const char* const xmlDocumentStart;
/// The last line: </quentafile>
extern const char* const xmlDocumentEnd;

/// Reads and checks a document: root `quentafile` or `qntfile`, version "1.0"
/// or "0.1". A UTF-8 byte-order mark before it is passed over, as every reader
/// of the program's text files does. Errors: "XML Parse error in NAME: (l,c):
/// ...", "NAME has invalid header.", "NAME has invalid version.".
std::unique_ptr<XmlElement> parseXmlDocument(std::istream& stream, const std::string& name);
/// parseXmlDocument over an in-memory text.
std::unique_ptr<XmlElement> parseXmlText(const std::string& text, const std::string& name);
/// Throws "Failed to open PATH for reading: REASON", and refuses what is no
/// regular file or is larger than FileLimit::document (readBinaryFile).
std::unique_ptr<XmlElement> loadXmlDocument(const std::string& path);
/// loadXmlDocument that also tells whether the file began with a byte-order
/// mark, which the document's own save writes back.
std::unique_ptr<XmlElement> loadXmlDocument(const std::string& path, bool& byteOrderMark);
