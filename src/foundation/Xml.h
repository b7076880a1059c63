#pragma once
/// The in-memory XML tree, its reader and the document loader.
///
/// Every stored document (options, projects, schematics, blocks, clipboard
/// contents, undo snapshots) is read into this tree and queried from there;
/// the tree is read-only once the reader has built it. Document writers do not
/// build trees: they stream their text themselves, escaping with `xmlEscape`.
///
/// An element owns its children; whoever receives the root owns the tree.

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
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

    /// Writes the node; pretty output indents two blanks per level.
    virtual void write(std::ostream& out, const std::string& indent, bool pretty) const;
    /// The n-th child named `name` ("*" matches every child, text nodes too), or nullptr.
    virtual XmlNode* getChild(const std::string& name, int n = 0) const;
    /// All text below the node, concatenated in document order.
    virtual std::string getText() const;
    /// getText() of the n-th child of any kind; "" when there is none.
    virtual std::string getChildText(int n = 0) const;
    /// "@name" reads an attribute; a plain name is the first child element of
    /// that name, of which the n-th child's text is returned. "" when missing.
    virtual std::string getValue(const std::string& path, int n = 0) const;

protected:
    std::string m_name;
};

class XmlTextNode : public XmlNode {
public:
    using XmlNode::XmlNode;
};

class XmlElement : public XmlNode {
public:
    using XmlNode::XmlNode;
    bool isElement() const override { return true; }

    void write(std::ostream& out, const std::string& indent, bool pretty) const override;
    XmlNode* getChild(const std::string& name, int n = 0) const override;
    std::string getText() const override;
    std::string getChildText(int n = 0) const override;
    std::string getValue(const std::string& path, int n = 0) const override;

    /// The n-th child element named `name` (text nodes skipped), or nullptr.
    XmlElement* getChildElement(const std::string& name, int n = 0) const;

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

    const std::vector<std::unique_ptr<XmlNode>>& children() const { return m_children; }
    const std::map<std::string, std::string>& attributes() const { return m_attributes; }

private:
    std::vector<std::unique_ptr<XmlNode>> m_children;
    std::map<std::string, std::string> m_attributes;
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
/// the first character of a line is column 2. CR LF reads as LF. The five
/// predefined entities are decoded; any other "&" stays as it is.
class XmlParser {
public:
    explicit XmlParser(std::istream& stream);
    /// The root (normally an element; a text node when text precedes the first
    /// element), or nullptr for an empty document. Throws XmlException.
    std::unique_ptr<XmlNode> parse();

    /// Nesting deeper than this raises an XmlException instead of exhausting the stack.
    static constexpr int maxDepth = 1000;

private:
    struct Impl;
    std::istream& m_stream;
};

/// Escapes & < > " for attribute values and text.
std::string xmlEscape(const std::string& text);
/// Decodes &amp; &lt; &gt; &quot; &apos;; any other "&" stays.
std::string xmlUnescape(const std::string& text);

/// The first line of every document the program writes: <quentafile version="1.0">
extern const char* const xmlDocumentStart;
/// The last line: </quentafile>
extern const char* const xmlDocumentEnd;

/// Reads and checks a document: root `quentafile` or `qntfile`, version "1.0"
/// or "0.1". Errors: "XML Parse error in NAME: (l,c): ...", "NAME has invalid
/// header.", "NAME has invalid version.".
std::unique_ptr<XmlElement> parseXmlDocument(std::istream& stream, const std::string& name);
std::unique_ptr<XmlElement> parseXmlText(const std::string& text, const std::string& name);
/// Throws "Failed to open PATH for reading: REASON".
std::unique_ptr<XmlElement> loadXmlDocument(const std::string& path);
