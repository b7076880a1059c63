/*
 * Checks the XML layer from the tree up: queries on nodes, writing, reading, and documents with a
 * checked root and version. Many tests go round in a circle, writing a tree, reading the result
 * and comparing values or a second writing, because a saved file must read back as what was saved.
 * Failures are compared by their full text, line and column included. The helpers turn a parse or
 * a failure into a string, and TrickleBuffer feeds the parser single bytes to show that the source
 * of the input makes no difference.
 */
#include "foundation/Xml.h"
#include "foundation/Log.h"
#include "foundation/Text.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>
#include <streambuf>

namespace {

// The parser sees the text through a view, which is enough because parse() finishes before this
// function returns. The result may be null, for input without a complete root, and it may be a
// text node instead of an element.
std::unique_ptr<XmlNode> parse(const std::string& text) {
    return XmlParser(std::string_view(text)).parse();
}

// Starts with no indentation, so what comes back is the node as a document of its own.
std::string written(const XmlNode& node, bool pretty) {
    std::ostringstream out;
    node.write(out, "", pretty);
    return out.str();
}

// A parse that returns null counts as "no error" too, as only an XmlException is turned into its
// text.
std::string parseError(const std::string& text) {
    try {
        parse(text);
    } catch (const XmlException& e) {
        return e.what();
    }
    return "no error";
}

/// Hands out at most one byte per read, so that every boundary of the parser's
/// block reading is exercised (CR at the end of a block, values across blocks).
class TrickleBuffer : public std::streambuf {
public:
    explicit TrickleBuffer(std::string text) : m_text(std::move(text)) {}

protected:
    // The read area is set to exactly one byte of m_text, so after that byte the stream has to
    // come back here. The end is tested first, because at that point there is no byte left to
    // point at.
    int_type underflow() override {
        if (m_next == m_text.size()) {
            return traits_type::eof();
        }
        setg(&m_text[m_next], &m_text[m_next], &m_text[m_next] + 1);
        ++m_next;
        return traits_type::to_int_type(*gptr());
    }
    // The inherited version would loop until n bytes are gathered. This one stops after a single
    // byte, whatever was asked for, so a caller has to cope with short reads.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        if (n == 0 || underflow() == traits_type::eof()) {
            return 0;
        }
        *s = *gptr();
        // Marks the byte as consumed, so that the read area is empty when the next call moves on.
        gbump(1);
        return 1;
    }

private:
    // Held as a copy, since the read area points into it and the string given to the constructor
    // may be a temporary.
    std::string m_text;
    // Index of the next byte to hand out; equal to the size once the input is used up.
    size_t m_next = 0;
};

// ---------------------------------------------------------------- Tree queries

TEST(XmlTree, GetChildMatchesByNameAndStar) {
    auto a = parseXmlElement("<a>x<b/></a>");
    ASSERT_TRUE(a);
    // The index counts all children that match, and "*" matches texts as well as elements: the
    // text x is number 0 and the element b number 1.
    XmlNode* b = a->getChild("*", 1);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isElement());
    EXPECT_EQ(b->getName(), "b");
    // A text node whose text equals the requested name matches too.
    XmlNode* x = a->getChild("x", 0);
    ASSERT_TRUE(x);
    EXPECT_FALSE(x->isElement());
    EXPECT_EQ(a->getChild("*", 2), nullptr);
    // With a name, the index counts the matches of that name, so 1 asks for a second b.
    EXPECT_EQ(a->getChild("b", 1), nullptr);
    // getChildElement() passes over texts, unlike getChild(), which finds the text x under the
    // same name.
    EXPECT_EQ(a->getChildElement("x"), nullptr);
    EXPECT_EQ(a->getChildElement("b"), b);
    EXPECT_EQ(x->getChild("*", 0), nullptr);
}

TEST(XmlTree, GetValueReadsAttributesAndChildTexts) {
    auto a = parseXmlElement(
        R"(<a w="7"><width>120</width><item><p>1</p><q>2</q></item><item><p>3</p></item></a>)");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getValue("@w"), "7");
    EXPECT_EQ(a->getValue("width"), "120");
    EXPECT_EQ(a->getInt("width"), 120);
    // n selects a child of the first item, not a second item.
    EXPECT_EQ(a->getValue("item", 1), "2");
    // The first item has the children p and q, numbers 0 and 1. Number 2 is past its end and gives
    // an empty string; the search does not go on into the second item, although that one holds a
    // 3.
    EXPECT_EQ(a->getValue("item", 2), "");
    EXPECT_EQ(a->getValue("@missing"), "");
    EXPECT_EQ(a->getValue("missing"), "");
    EXPECT_EQ(a->getInt("@missing"), 0);
    EXPECT_EQ(a->getInt("missing"), 0);
    // A missing value gives the caller's default for a bool, but 0 for an int.
    EXPECT_TRUE(a->getBool("@missing", true));
    EXPECT_FALSE(a->getBool("missing", false));
    EXPECT_TRUE(a->hasAttribute("w"));
    EXPECT_FALSE(a->hasAttribute("width"));
    EXPECT_EQ(a->getChildText(0), "120");
    // The root has three children, width and two items, so 3 is the first index past the end. A
    // negative index is answered the same way instead of failing.
    EXPECT_EQ(a->getChildText(3), "");
    EXPECT_EQ(a->getChildText(-1), "");
}

TEST(XmlTree, GetTextConcatenatesAllTextBelow) {
    auto a = parseXmlElement("<a>x<b>y</b>z</a>");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getText(), "xyz");
    // A text node's own text is its content, so getText() can be called on any child without
    // asking for its kind first.
    EXPECT_EQ(a->getChild("*", 0)->getText(), "x");
    EXPECT_EQ(a->getChildText(1), "y");
}

TEST(XmlTree, TypedGettersFollowTheCLibraryRules) {
    auto a = parseXmlElement(R"(<a t="true" f="false" T="TRUE" one="1" e="" d=" 1.5e3x" i=" -42abc" n="abc")"
                             R"( big="99999999999" small="-99999999999" comma="2,5"><k> 17 </k></a>)");
    ASSERT_TRUE(a);
    struct BoolCase {
        const char* path;
        bool expected;
    };
    // Just the exact words "true" and "false" decide. Everything else, including "TRUE", "1" and
    // the empty string, falls back to the default, which is true in this loop.
    const BoolCase bools[] = {{"@t", true}, {"@f", false}, {"@T", true}, {"@one", true}, {"@e", true}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(a->getBool(c.path, true), c.expected);
    }
    // The same "TRUE" with the other default gives false, which shows that the value itself was
    // not understood.
    EXPECT_FALSE(a->getBool("@T", false));
    EXPECT_TRUE(a->getBool("@t", false));
    // Leading blanks are skipped and reading stops at the first character that does not fit: "
    // 1.5e3x" gives 1500, and "2,5" gives 2 because the comma is no decimal point.
    EXPECT_DOUBLE_EQ(a->getDouble("@d"), 1500.0);
    EXPECT_DOUBLE_EQ(a->getDouble("@comma"), 2.0);
    EXPECT_DOUBLE_EQ(a->getDouble("@n"), 0.0);
    EXPECT_EQ(a->getInt("@i"), -42);
    EXPECT_EQ(a->getInt("@n"), 0);
    // A number outside the int range is held at the nearest limit instead of wrapping round.
    EXPECT_EQ(a->getInt("@big"), INT_MAX);
    EXPECT_EQ(a->getInt("@small"), INT_MIN);
    EXPECT_EQ(a->getChildInt(0), 17);
    EXPECT_EQ(a->getChildInt(1), 0);
}

TEST(XmlTree, AttributesStaySortedAndReplaceable) {
    // Names are set out of order and "alpha" twice: the second call replaces the value and adds no
    // entry. An empty name is allowed and sorts first.
    XmlElement e("e");
    e.setAttribute("zeta", "1");
    e.setAttribute("alpha", "2");
    e.setAttribute("mid", "3");
    e.setAttribute("alpha", "4");
    e.setAttribute("", "empty name");
    const std::string longValue(300, 'v');
    e.setAttribute("long", longValue);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"", "empty name"}, {"alpha", "4"}, {"long", longValue}, {"mid", "3"}, {"zeta", "1"}};
    EXPECT_EQ(e.attributes(), expected);
    EXPECT_EQ(e.getValue("@long"), longValue);
    EXPECT_EQ(e.getValue("@alpha"), "4");
    // A lookup needs the whole name: "alp" is merely the start of "alpha", and "zz" would sort
    // behind the last entry.
    EXPECT_FALSE(e.hasAttribute("alp"));
    EXPECT_FALSE(e.hasAttribute("zz"));
}

TEST(XmlTree, AddChildKeepsOrderPastGrowth) {
    XmlElement e("list");
    // A hundred children are meant to outgrow any small initial storage; the order must survive,
    // as getChild("*", 57) relies on it.
    for (int i = 0; i < 100; ++i) {
        e.addChild(std::make_unique<XmlElement>("item" + std::to_string(i)));
    }
    ASSERT_EQ(e.children().size(), 100u);
    EXPECT_EQ(e.getChild("*", 57)->getName(), "item57");
    EXPECT_EQ(e.getChild("item99")->getName(), "item99");
}

TEST(XmlTree, ACloneIsTheSameTreeAndSameAsTellsAnyDifference) {
    const std::string text = R"(<a z="1" b="x &amp; &lt;y&gt;"><p x="1" y="2"/>t &amp; u<q><r>deep</r></q>  </a>)";
    const auto original = parse(text);
    // Refers into the tree that original owns, so original has to outlive it.
    const XmlElement& a = *original->asElement();
    const std::unique_ptr<XmlElement> copy = a.clone();
    EXPECT_TRUE(copy->sameAs(a));
    EXPECT_TRUE(a.sameAs(*copy));
    for (const bool pretty : {false, true}) {
        EXPECT_EQ(written(*copy, pretty), written(a, pretty));
    }
    // The copy is its own: a change to it leaves the original as read.
    copy->setAttribute("z", "2");
    EXPECT_EQ(a.getValue("@z"), "1");
    EXPECT_FALSE(copy->sameAs(a));

    // Each differs from the first in one place, at any depth.
    for (const char* other : {
             R"(<b z="1" b="x &amp; &lt;y&gt;"><p x="1" y="2"/>t &amp; u<q><r>deep</r></q>  </b>)",
             R"(<a z="1" b="x &amp; &lt;y&gt;" c=""><p x="1" y="2"/>t &amp; u<q><r>deep</r></q>  </a>)",
             R"(<a z="1" b="x &amp; &lt;y&gt;"><p x="1" y="3"/>t &amp; u<q><r>deep</r></q>  </a>)",
             R"(<a z="1" b="x &amp; &lt;y&gt;"><p x="1" y="2"/>t &amp; v<q><r>deep</r></q>  </a>)",
             R"(<a z="1" b="x &amp; &lt;y&gt;"><p x="1" y="2"/>t &amp; u<q><r>deeper</r></q>  </a>)",
             R"(<a z="1" b="x &amp; &lt;y&gt;"><p x="1" y="2"/>t &amp; u<q><r>deep</r><s/></q>  </a>)",
             R"(<a z="1" b="x &amp; &lt;y&gt;"><p x="1" y="2"/>t &amp;  u<q><r>deep</r></q>  </a>)",
             R"(<a z="1" b="x &amp; &lt;y&gt;"><p x="1" y="2"/><t/><q><r>deep</r></q>  </a>)",
         }) {
        const auto read = parse(other);
        // Compared both ways, because an extra child or attribute must be noticed whichever side
        // has it.
        EXPECT_FALSE(read->asElement()->sameAs(a)) << other;
        EXPECT_FALSE(a.sameAs(*read->asElement())) << other;
    }
}

// ---------------------------------------------------------------- Writing

TEST(XmlWriter, PrettyAndInlineLayout) {
    auto root = parseXmlElement(R"(<root z="1" a="2"><list><item k="v"/><item/></list>)"
                                R"(<mixed>t<b><c/></b></mixed><leaf>text</leaf></root>)");
    ASSERT_TRUE(root);
    // Attributes come out sorted, whatever order they were read in. An element that holds only
    // elements gets a line for each child. One with text inside stays on a single line down to its
    // deepest child, since added line breaks would become part of its text.
    EXPECT_EQ(written(*root, true), "<root a=\"2\" z=\"1\">\n"
                                    "  <list>\n"
                                    "    <item k=\"v\"/>\n"
                                    "    <item/>\n"
                                    "  </list>\n"
                                    "  <mixed>t<b><c/></b></mixed>\n"
                                    "  <leaf>text</leaf>\n"
                                    "</root>\n");
    // Without pretty there are no breaks at all, not even one at the end.
    EXPECT_EQ(written(*root, false), "<root a=\"2\" z=\"1\"><list><item k=\"v\"/><item/></list>"
                                     "<mixed>t<b><c/></b></mixed><leaf>text</leaf></root>");
    std::ostringstream indented;
    // The given indentation goes before every line of the node, and each level below adds two
    // blanks to it.
    root->getChild("list")->write(indented, "    ", true);
    EXPECT_EQ(indented.str(), "    <list>\n      <item k=\"v\"/>\n      <item/>\n    </list>\n");
}

TEST(XmlWriter, EscapedValuesReadBackUnchanged) {
    // The last two parts look like references but are plain text. Their "&" must be escaped as
    // well, or reading would turn them into "&" and "A".
    const std::string value = "a < b > c & d \"e\" 'f' &amp; &#65;";
    XmlElement e("e");
    e.setAttribute("v", value);
    e.addChild(std::make_unique<XmlTextNode>(value));
    // The text begins with a blank, so it can be put straight behind the element's name. A single
    // quote needs no escape, as values are written in double quotes.
    EXPECT_EQ(e.getAttributesText(), " v=\"a &lt; b &gt; c &amp; d &quot;e&quot; 'f' &amp;amp; &amp;#65;\"");
    EXPECT_EQ(xmlEscape(value), "a &lt; b &gt; c &amp; d &quot;e&quot; 'f' &amp;amp; &amp;#65;");
    EXPECT_EQ(xmlUnescape(xmlEscape(value)), value);
    for (bool pretty : {false, true}) {
        SCOPED_TRACE(pretty);
        auto back = parseXmlElement(written(e, pretty));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getValue("@v"), value);
        EXPECT_EQ(back->getText(), value);
    }
}

TEST(XmlWriter, TextsOfBlanksAndLineFeedsSurviveWriteAndRead) {
    // The reader makes no text of a blank run between tags, so such texts are written as references.
    for (const char* text : {" ", "\n", "   ", "\t", " \n\t ", "\r\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        // Through the document writers' escaping...
        auto element = parseXmlElement("<font>" + xmlEscape(text) + "</font>");
        ASSERT_TRUE(element);
        EXPECT_EQ(element->getText(), text);
        // ...and through the tree's own writer, pretty or not, written again from what was read.
        XmlElement e("e");
        e.addChild(std::make_unique<XmlTextNode>(text));
        for (bool pretty : {false, true}) {
            const std::string first = written(e, pretty);
            auto back = parseXmlElement(first);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->getText(), text);
            // Writing what was read must give the same bytes, so repeated saves do not change a
            // file.
            EXPECT_EQ(written(*back, pretty), first);
        }
    }
    // Each blank becomes a reference of its own, 32 for the space and 10 for the line feed.
    EXPECT_EQ(xmlEscape(" \n"), "&#32;&#10;");
    // Blanks beside other text are written as they are, as before.
    EXPECT_EQ(xmlEscape(" a\n"), " a\n");
}

TEST(XmlWriter, WhatIsReadWritesAndReadsBackTheSame) {
    // Inputs whose tree once wrote a text that read back different: a lone
    // line feed, and neighbouring texts (split by markup) that are blank only
    // as a whole or only in part.
    for (const char* input : {"<s>&#xA;</s>", "<a>&#32;<!--c-->&#10;<b/>&#9;</a>", "<a>x<!--c-->&#10;</a>",
                              "<a>&#10;<!--c-->x</a>", "<pre> <!--c-->&#10;</pre>", "<pre><b/></pre>"}) {
        SCOPED_TRACE(input);
        auto root = parse(input);
        ASSERT_TRUE(root);
        for (bool pretty : {false, true}) {
            const std::string first = written(*root, pretty);
            auto back = parse(first);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->getText(), root->getText());
            EXPECT_EQ(written(*back, pretty), first);
        }
    }
}

// ---------------------------------------------------------------- Reading

TEST(XmlReader, ReadsElementsAttributesAndText) {
    // The declaration and the comment before the root are skipped, blanks are allowed around a
    // tag's parts, and the repeated attribute a keeps its last value. Reading ends at the root's
    // closing tag, so the unclosed-looking rest does no harm to the result.
    auto root = parseXmlElement("<?xml version=\"1.0\"?>\n<!-- a comment -->\n"
                                "<doc  a=\"1\" b = \" x > < / = \n y \" a=\"last\">\n"
                                "   <name>\n  spaced value\n</name>\n"
                                "   <t>a/b=c!d?e\"f</t>\n"
                                "   < empty / >\n"
                                "</ doc >trailing <never/>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "doc");
    EXPECT_EQ(root->getValue("@a"), "last");
    EXPECT_EQ(root->getValue("@b"), " x > < / = \n y ");
    // Blank runs between tags make no node; text keeps its blanks and line ends.
    ASSERT_EQ(root->children().size(), 3u);
    EXPECT_EQ(root->getValue("name"), "\n  spaced value\n");
    EXPECT_EQ(root->getValue("t"), "a/b=c!d?e\"f");
    EXPECT_EQ(root->getChild("*", 2)->getName(), "empty");
}

TEST(XmlReader, AttributesComeOutSortedAndTheLastRepeatWins) {
    // Tried with few and with many attributes, given in falling order. For 3 the input has k102,
    // k101, k100 and two more k101, five in all, of which three remain.
    for (int count : {3, 40}) {
        SCOPED_TRACE(count);
        std::string text = "<a";
        for (int i = count - 1; i >= 0; --i) {
            // Starting at 100 keeps all numbers at three digits, so that sorting by text is also
            // sorting by number.
            text += " k" + std::to_string(100 + i) + "=\"" + std::to_string(i) + "\"";
        }
        text += " k101=\"again\" k101=\"last\"/>";
        auto root = parseXmlElement(text);
        ASSERT_TRUE(root);
        const auto attributes = root->attributes();
        ASSERT_EQ(attributes.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(attributes[i].first, "k" + std::to_string(100 + i));
        }
        EXPECT_EQ(root->getValue("@k101"), "last");
        EXPECT_EQ(root->getValue("@k100"), "0");
    }
}

TEST(XmlReader, DecodesThePredefinedEntitiesAndNumericReferences) {
    auto root = parseXmlElement(R"(<a v="&lt;&amp;&gt;&quot;&apos; &amp;lt; &unknown; & &#65;">)"
                                R"(x &lt; y &amp;&amp; &quot;q&quot; &apos;s&apos; &nbsp; &</a>)");
    ASSERT_TRUE(root);
    // Decoding is done once: "&amp;lt;" becomes "&lt;" and not "<". An unknown name and a lone "&"
    // stay as they were written.
    EXPECT_EQ(root->getValue("@v"), "<&>\"' &lt; &unknown; & A");
    EXPECT_EQ(root->getText(), "x < y && \"q\" 's' &nbsp; &");

    struct Case {
        const char* text;
        const char* decoded;
    };
    // Numeric references may be decimal or hexadecimal with leading zeros, and become UTF-8: xe9
    // takes two bytes, 8364 three and x1F600 four. The values refused are 1114112, one past the
    // last code point x10FFFF, the surrogate xD800, and a number too large to hold.
    const Case cases[] = {
        {"&#13;&#xD;&#xd;&#10;&#9;", "\r\r\r\n\t"},
        {"&#x41;&#0065;&#xe9;&#8364;&#x1F600;", "AA\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        // Not a reference: the "&" stays.
        {"&#;&#x;&#12a;&#65&#xG;", "&#;&#x;&#12a;&#65&#xG;"},
        {"&#1114112;&#xD800;&#99999999999999999999;", "&#1114112;&#xD800;&#99999999999999999999;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(xmlUnescape(c.text), c.decoded);
        // The same text as an attribute value and as content, since the parser must decode both
        // exactly as xmlUnescape() does.
        auto element = parseXmlElement(std::string("<a v=\"") + c.text + "\">" + c.text + "</a>");
        ASSERT_TRUE(element);
        EXPECT_EQ(element->getValue("@v"), c.decoded);
        EXPECT_EQ(element->getText(), c.decoded);
    }
}

TEST(XmlWriter, CarriageReturnsAndControlCharactersSurviveASave) {
    // x, three CRs, LF, y lost one CR per save and read while CRs were written as they are.
    const std::string value = "x\r\r\r\ny";
    XmlElement e("e");
    e.setAttribute("v", value);
    e.addChild(std::make_unique<XmlTextNode>(value));
    // Every carriage return is written as a reference, while a line feed beside other text goes
    // out as it is. A raw pair of the two would be read back as one line feed.
    EXPECT_EQ(written(e, false), "<e v=\"x&#13;&#13;&#13;\ny\">x&#13;&#13;&#13;\ny</e>");
    // The length is given because the characters are data; control characters become references,
    // tab and line feed do not.
    EXPECT_EQ(xmlEscape(std::string("\x01\x1f\t\n", 4)), "&#1;&#31;\t\n");

    // Arbitrary text, written and read back any number of times, stays what it was.
    std::mt19937 random(16);
    const char letters[] = "\0\r\n\t\x01\x1f &<>\"';#xX0123456789abAB\x80\xc3\xa9\xff";
    // Built with an explicit length: the first letter is a zero byte, at which a plain C string
    // would end. The 1 taken off is the terminator. Bytes that form no valid UTF-8 are included
    // and must pass unchanged.
    const std::string alphabet(letters, sizeof letters - 1);
    for (int round = 0; round < 500; ++round) {
        // Starts with a letter, so the text is not blank as a whole; the test of blank texts
        // covers that rule.
        std::string text = "t";
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        SCOPED_TRACE(::testing::PrintToString(text));
        XmlElement original("e");
        original.setAttribute("v", text);
        original.addChild(std::make_unique<XmlTextNode>(text));
        const bool pretty = round % 2 == 0;
        auto back = parseXmlElement(written(original, pretty));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getValue("@v"), text);
        EXPECT_EQ(back->getText(), text);
        auto again = parseXmlElement(written(*back, pretty));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->getValue("@v"), text);
        EXPECT_EQ(xmlUnescape(xmlEscape(text)), text);
    }
}

TEST(XmlReader, PreKeepsItsFirstRunOnly) {
    struct Case {
        const char* input;
        size_t children;
        const char* text;
    };
    // Only "pre" and "PRE" count, not "Pre". The run straight after the start tag is kept even
    // when empty, which gives <pre></pre> one child. In the last case the children are the empty
    // run and <b/>; the blanks behind <b/> are dropped.
    const Case cases[] = {
        {"<pre></pre>", 1, ""}, {"<PRE>  </PRE>", 1, "  "},   {"<Pre></Pre>", 0, ""},
        {"<p>  </p>", 0, ""},   {"<pre><b/>  </pre>", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto root = parseXmlElement(c.input);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->children().size(), c.children);
        EXPECT_EQ(root->getText(), c.text);
    }
}

TEST(XmlReader, DocumentsWithoutRootOrWithTextFirst) {
    // Input that ends before a root is complete gives null for these forms instead of an
    // exception. The end of input is an error in others: "<a><b>" and "<a>hello " both throw.
    for (const char* input : {"", "  \n\t ", "<!-- only a comment -->", "<?xml version=\"1.0\"?>\n", "<a>",
                              "<a><b></b>", "<a>hello"}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(parse(input), nullptr);
    }
    // Text before the first tag is itself returned as the result, and the name of a text node is
    // its text. Callers that need an element have to ask isElement().
    auto stray = parse("stray <a/>");
    ASSERT_TRUE(stray);
    EXPECT_FALSE(stray->isElement());
    EXPECT_EQ(stray->getName(), "stray ");
    // To the bare parser a byte order mark is such a text; passing over it is left to the document
    // functions.
    auto bom = parse("\xEF\xBB\xBF<a/>");
    ASSERT_TRUE(bom);
    EXPECT_EQ(bom->getName(), "\xEF\xBB\xBF");
}

TEST(XmlReader, ErrorTextsWithLineAndColumn) {
    struct Case {
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"<a></b>", "(1,8): Element mismatch <a>...</b>"},
        {" >", "(1,3): Expected text, '<', or end of file"},
        {"<a>x></a>", "(1,6): Expected text or '<'"},
        {"<a><!-- x > y --></a>", "(1,18): Expected text or '<'"},
        {"<=", "(1,3): Expected text or '/'"},
        {"</>", "(1,4): Expected text"},
        {"<a></a x>", "(1,9): Expected '>'"},
        {"</a>", "(1,5): No element to close"},
        {"<a =", "(1,5): Expected text, '>', or '/'"},
        {"<a b>", "(1,6): Expected '='"},
        {"<a b=c>", "(1,7): Expected '\"'"},
        {"<a><b>", "(1,8): Unexpected end of file"},
        {"<a v=\"x", "(1,9): Unexpected end of file"},
        {"<a>hello ", "(1,11): Unexpected end of file"},
        {"<a>\n  <b>\n</c>", "(3,5): Element mismatch <b>...</c>"},
        {"<a>\r\n  <b>\r\n</c>", "(3,5): Element mismatch <b>...</c>"},
        {"<a>\r  <b>\r</c>", "(3,5): Element mismatch <b>...</c>"},
        {"<a>\r\r\n\n<b>\r</c>", "(5,5): Element mismatch <b>...</c>"},
        {"<a b\r\n>", "(2,2): Expected '='"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(parseError(c.input), c.message);
    }
}

TEST(XmlReader, AZeroByteIsRefusedWhereItStands) {
    using namespace std::string_literals;
    // The input is a std::string, made from literals with the s suffix, as a C string would stop
    // at the zero byte. The position reported is that of the byte itself: in "<a>a\0b" it is the
    // fifth character, hence column 5.
    struct Case {
        std::string input;
        const char* message;
    };
    // Wherever it stands (a name, an attribute's name or value, text, a
    // comment), it is never dropped: "a\0b" would read as another name.
    const Case cases[] = {
        {"<a>a\0b.lus</a>"s, "(1,5): Character NUL not allowed"},
        {"<a\0b/>"s, "(1,3): Character NUL not allowed"},
        {"<a n\0ame=\"1\"/>"s, "(1,5): Character NUL not allowed"},
        {"<a v=\"x\ny\0\"/>"s, "(2,2): Character NUL not allowed"},
        {"<a v=\"\0\"/>"s, "(1,7): Character NUL not allowed"},
        {"<a>\r\n <!-- \0 --></a>"s, "(2,7): Character NUL not allowed"},
        {"\0<a/>"s, "(1,1): Character NUL not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        EXPECT_EQ(parseError(c.input), c.message);
        // A stream handing out a byte at a time finds it at the same place.
        TrickleBuffer buffer(c.input);
        std::istream stream(&buffer);
        // Starts with the text parseError() uses for success, so that a missing exception shows up
        // as a wrong message.
        std::string streamed = "no error";
        try {
            XmlParser(stream).parse();
        } catch (const XmlException& e) {
            streamed = e.what();
        }
        EXPECT_EQ(streamed, c.message);
    }
    // A zero byte the writer wrote as a reference reads back as it was.
    EXPECT_EQ(parseXmlElement("<a v=\"x&#0;y\"/>")->getValue("@v"), "x\0y"s);
}

TEST(XmlReader, CrLfReadsAsLf) {
    auto root = parseXmlElement("<a v=\"1\r\n2\r3\">\r\n  x\r\n  y\r</a>");
    ASSERT_TRUE(root);
    // Only the pair is changed. A lone CR stays in the value, although it counts as a line end for
    // positions in messages.
    EXPECT_EQ(root->getValue("@v"), "1\n2\r3");
    EXPECT_EQ(root->getText(), "\n  x\n  y\r");
}

TEST(XmlReader, BlockBoundariesChangeNothing) {
    // The first input is read to the end of its root, with pairs, references and a comment for the
    // boundaries to fall into; the others fail or end early. "<a v=\"x\r" stops just after a CR,
    // where the parser cannot yet know whether an LF follows.
    const std::string inputs[] = {
        "<a v=\"1\r\n2\" w=\"&amp;\">\r\n  <b>text\r\n</b><pre></pre><!-- c --><c x=\"y\"/>\r\n</a>tail",
        "<a>\r\n  <b>\r\n</c>",
        "<a v=\"x\r",
        "<a><b>",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        std::string fromMemory;
        std::string fromStream;
        try {
            auto node = parse(input);
            // A null result gets a word of its own, so that it cannot pass for an exception or a
            // tree.
            fromMemory = node ? written(*node, false) : "null";
        } catch (const XmlException& e) {
            fromMemory = e.what();
        }
        TrickleBuffer buffer(input);
        std::istream stream(&buffer);
        try {
            auto node = XmlParser(stream).parse();
            fromStream = node ? written(*node, false) : "null";
        } catch (const XmlException& e) {
            fromStream = e.what();
        }
        // Result or message, both ways must agree, which includes the line and column of a
        // failure.
        EXPECT_EQ(fromStream, fromMemory);
    }
}

TEST(XmlReader, StreamStandsAfterTheDocument) {
    std::istringstream stream("<a><b/></a> rest");
    // The parser may read in blocks, but must leave the stream right behind </a>, so that a caller
    // can go on reading from there.
    auto root = XmlParser(stream).parse();
    ASSERT_TRUE(root);
    std::string rest;
    std::getline(stream, rest);
    EXPECT_EQ(rest, " rest");
}

TEST(XmlReader, LimitsNestingDepth) {
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += "<e>";
        }
        for (int i = 0; i < depth; ++i) {
            text += "</e>";
        }
        return text;
    };
    // The limit itself is still allowed; one level more is refused.
    EXPECT_TRUE(parse(nested(XmlParser::maxDepth)));
    const std::string deeper = nested(XmlParser::maxDepth + 1);
    // Each start tag takes three columns, so with a limit of 1000 the tag that is too deep covers
    // columns 3001 to 3003. The message spells out 1000, so a change of maxDepth needs a change
    // here too.
    EXPECT_EQ(parseError(deeper), "(1," + std::to_string(3 * XmlParser::maxDepth + 3) +
                                      "): Nesting too deep: more than 1000 levels of elements");
}

// ---------------------------------------------------------------- Documents

TEST(XmlDocument, ChecksRootAndVersion) {
    auto current = parseXmlText(std::string(xmlDocumentStart) + "\n   <x/>\n" + xmlDocumentEnd + "\n", "mem");
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->getChild("x"));
    // The older root name is accepted with either version; name and version are checked separately
    // and need not belong together.
    EXPECT_TRUE(parseXmlText("<qntfile version=\"0.1\"/>", "old"));
    EXPECT_TRUE(parseXmlText("<qntfile version=\"1.0\"/>", "mixed"));

    struct Case {
        const char* text;
        const char* message;
    };
    // The header message covers every input whose result is not an element of the right name:
    // null, another name or a leading text. An unclosed root falls under it as well, since parsing
    // gives null there. The version is looked at after that, and an exception from the parser gets
    // the document's name put in front.
    const Case cases[] = {
        {"", "doc has invalid header."},
        {"<!-- nothing -->", "doc has invalid header."},
        {"<other version=\"1.0\"/>", "doc has invalid header."},
        {"words <quentafile version=\"1.0\"/>", "doc has invalid header."},
        {"<quentafile>", "doc has invalid header."},
        {"<quentafile/>", "doc has invalid version."},
        {"<quentafile version=\"2.0\"/>", "doc has invalid version."},
        {"<quentafile version=\"1.0\"></qntfile>",
         "XML Parse error in doc: (1,37): Element mismatch <quentafile>...</qntfile>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(thrownText([&] { parseXmlText(c.text, "doc"); }), c.message);
    }
}

TEST(XmlDocument, AByteOrderMarkBeforeTheDocumentIsPassedOver) {
    const std::string mark(utf8ByteOrderMark);
    const std::string document = "<quentafile version=\"1.0\">\n   <x v=\"1\"/>\n</quentafile>\n";
    // In memory and from a stream that hands out one byte at a time.
    const auto fromStream = [](const std::string& text) {
        // Buffer and stream live until parseXmlDocument() has returned; the tree does not need
        // them afterwards.
        TrickleBuffer buffer(text);
        std::istream stream(&buffer);
        return parseXmlDocument(stream, "doc");
    };
    for (const std::string& text : {document, mark + document}) {
        SCOPED_TRACE(text.size());
        // Taken by reference because the list's elements are const and the owning pointers in it
        // cannot be copied.
        for (const auto& root : {parseXmlText(text, "doc"), fromStream(text)}) {
            ASSERT_TRUE(root);
            EXPECT_EQ(root->getChildElement("x")->getValue("@v"), "1");
        }
    }
    // The mark is no character: a message counts the columns after it as without it.
    EXPECT_EQ(thrownText([&] { parseXmlText(mark + "<quentafile version=\"1.0\"></qntfile>", "doc"); }),
              "XML Parse error in doc: (1,37): Element mismatch <quentafile>...</qntfile>");
    EXPECT_EQ(thrownText([&] { fromStream(mark + "\n<quentafile version=\"1.0\"></qntfile>"); }),
              "XML Parse error in doc: (2,37): Element mismatch <quentafile>...</qntfile>");
    // Only one mark, only first, and only whole.
    for (const std::string& text :
         {mark + mark + document, " " + mark + document, mark.substr(0, 2) + document}) {
        SCOPED_TRACE(text.substr(0, 8));
        // What is left of the mark, or the blank before it, is read as a text ahead of the root,
        // and that makes the header invalid.
        EXPECT_EQ(thrownText([&] { parseXmlText(text, "doc"); }), "doc has invalid header.");
        EXPECT_EQ(thrownText([&] { fromStream(text); }), "doc has invalid header.");
    }
}

TEST(XmlDocument, LoadsFilesAndReportsFailures) {
    const ScratchFolder scratch("quenta-xml");
    const std::string path = scratch.path("old.tvs");
    scratch.write("old.tvs", "<qntfile version=\"0.1\">\r\n   <item v=\"a&lt;b\">x</item>\r\n</qntfile>\r\n");
    // Set to true first, so that the check below proves the loader writes false for a file without
    // a mark.
    bool byteOrderMark = true;
    auto root = loadXmlDocument(path, byteOrderMark);
    ASSERT_TRUE(root);
    EXPECT_FALSE(byteOrderMark);
    EXPECT_EQ(root->getName(), "qntfile");
    EXPECT_EQ(root->getValue("item"), "x");
    EXPECT_EQ(root->getChildElement("item")->getValue("@v"), "a<b");

    scratch.write("marked.tvs", std::string(utf8ByteOrderMark) + "<quentafile version=\"1.0\"/>");
    EXPECT_TRUE(loadXmlDocument(scratch.path("marked.tvs"), byteOrderMark));
    EXPECT_TRUE(byteOrderMark);

    const std::string bad = scratch.path("bad.tvs");
    scratch.write("bad.tvs", "<quentafile version=\"1.0\">\r\n<a>\r\n</b>\r\n</quentafile>\r\n");
    EXPECT_EQ(thrownText([&] { loadXmlDocument(bad); }),
              "XML Parse error in " + bad + ": (3,5): Element mismatch <a>...</b>");

    const std::string missing = scratch.path("missing.tvs");
    // The reason at the end is the system's own text for a file that does not exist.
    EXPECT_EQ(thrownText([&] { loadXmlDocument(missing); }),
              "Failed to open " + missing + " for reading: No such file or directory");
    // A folder is refused by kind, with a message of its own, before any of it is parsed.
    EXPECT_EQ(thrownText([&] { loadXmlDocument(scratch.dir().string()); }),
              scratch.dir().string() + " is not a regular file.");
}

} // namespace
