#pragma once
/// A text on a schematic that the user can click and edit in place: the name
/// label of a block instance, the value label of a shown constant, the name
/// label of a connection, or a text of the sheet frame. The element name is
/// the text itself.
///
/// Labels belong to their element (the owner, not owned here), which sets
/// their anchor, height, direction and text before each draw. Frame texts
/// have no owner; they carry their own position, height, font and colour and
/// are stored as `editable` elements. A negative x or y counts back from the
/// drawing record's reference width or height, so a frame text keeps its
/// distance to the sheet's right or bottom edge whatever the sheet size.
///
/// The box (left, top, right, bottom) is where the text was last drawn, in
/// schematic units; hit tests use it, so a text never drawn is never hit
/// except at (0, 0).

#include "schematic/SchematicElement.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class XmlElement;

class EditableText : public SchematicElement {
public:
    /// The text "EDITABLE TEXT NOT SET" until the owner sets one. A label
    /// (with an owner) starts invisible; a frame text visible.
    explicit EditableText(SchematicElement* owner);
    /// Reads an `editable` element; a font `size` in points converts at the
    /// screen's pixels per inch (ScreenDpi).
    EditableText(SchematicElement* owner, const XmlElement& element);

    void setPosition(int32_t x, int32_t y) {
        m_x = x;
        m_y = y;
    }
    void setHeight(int32_t height) { m_height = height; }
    void setDir(Position dir) { m_dir = dir; }
    void setFont(const std::string& font) { m_font = font; }
    void setColour(Color colour) { m_colour = colour; }

    SchematicElement* getOwner() const { return m_owner; }
    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }
    int32_t getHeight() const { return m_height; }
    Position getDir() const { return m_dir; }
    const std::string& getFont() const { return m_font; }
    Color getColour() const { return m_colour; }
    int32_t getLeft() const { return m_left; }
    int32_t getTop() const { return m_top; }
    int32_t getRight() const { return m_right; }
    int32_t getBottom() const { return m_bottom; }

    /// Itself when visible and (x, y) lies in the last drawn box, edges included.
    SchematicElement* hitTest(int32_t x, int32_t y) override;
    /// Draws the text placed by its direction around the anchor:
    ///
    ///     up: centred above       upleft/upright: above, left/right of it
    ///     left/right: beside, vertically centred   down: centred below
    ///     free, middle: centred on the anchor
    void draw(Canvas& canvas, const SchematicDrawParams& params) override;

    /// One line: <editable x y height dir [font] [color]>text</editable>.
    void writeXml(std::ostream& out, const std::string& indent) const;

    static constexpr const char* unsetText = "EDITABLE TEXT NOT SET";

private:
    /// The element content that reads back as the text, blanks included.
    static std::string textContent(const std::string& text);

    SchematicElement* m_owner;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_right = 0;
    int32_t m_bottom = 0;
    std::string m_font;
    Color m_colour = schematicGreen;
    int32_t m_height = 10;
    Position m_dir = Position::Middle;
};
