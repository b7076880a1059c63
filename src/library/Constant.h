#pragma once
/// A named parameter of a block with its default value, copied into every
/// placed block, which then keeps a value of its own.
///
/// Constants are plain values: copying one copies every field. The label is
/// the editable text that shows the value on a placed block; it belongs to
/// that block instance, never to the constant, and is null in a block's own
/// constants.

#include <cstdint>
#include <iosfwd>
#include <string>

class EditableText;
class XmlElement;

class Constant {
public:
    Constant(std::string name, std::string value, std::string doc = {}, bool show = false, int32_t x = 0,
             int32_t y = 0);
    /// Reads a `constant` element; throws "Missing name in constant." for an empty or missing name.
    explicit Constant(const XmlElement& element);

    const std::string& getName() const { return m_name; }
    const std::string& getValue() const { return m_value; }
    const std::string& getDoc() const { return m_doc; }
    bool getShow() const { return m_show; }
    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }
    EditableText* getLabel() const { return m_label; }
    /// A placed block's constant that its element did not hold (written
    /// before the block had it): it shows the block's value, which Compile
    /// takes too, and is not written until the user gives it a value.
    bool isDefaulted() const { return m_defaulted; }

    void setValue(const std::string& value) {
        m_value = value;
        m_defaulted = false;
    }
    void setDefaulted(bool defaulted) { m_defaulted = defaulted; }
    void setDoc(const std::string& doc) { m_doc = doc; }
    void setShow(bool show) { m_show = show; }
    void setX(int32_t x) { m_x = x; }
    void setY(int32_t y) { m_y = y; }
    void setLabel(EditableText* label) { m_label = label; }

    /// One line, or three when there is a doc. Texts are escaped.
    void writeXml(std::ostream& out, const std::string& indent) const;

private:
    std::string m_name;
    std::string m_value;
    std::string m_doc;
    bool m_show = false;
    int32_t m_x = 0;
    int32_t m_y = 0;
    bool m_defaulted = false;
    EditableText* m_label = nullptr;
};
