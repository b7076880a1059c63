#pragma once
/// The common base of everything placed on a schematic sheet: block
/// instances and their size boxes, port instances, connections and editable
/// texts. It carries the element's name and the editor's flags, and the two
/// operations through which the document and the editor find and paint
/// elements without knowing their class: a hit test in schematic units and a
/// draw in screen pixels.
///
/// Owners hold their elements by their concrete class (the schematic its
/// instances, connections and frame texts; an instance its port instances,
/// labels and size box; a connection its label); no one deletes through this
/// base.

#include "library/DrawParams.h"
#include "library/Position.h"
#include "platform/Canvas.h"

#include <cstdint>
#include <string>

/// The drawing record of schematic elements: the symbol drawing record
/// followed by the view's switches and text heights. Text heights are in
/// schematic units; they are multiplied by `unitScale` where a font is set.
/// Highlight colours, hints and the thick pen of selected elements appear
/// only while `onScreen` is set (printing clears it).
struct SchematicDrawParams : DrawParams {
    bool showSignalNames = false;
    bool showPortNames = true;
    bool showFrame = true;
    bool showAllNames = false;
    bool showValues = false;
    int32_t portTextHeight = 10;
    int32_t nameTextHeight = 12;
    int32_t signalTextHeight = 10;
    int32_t valueTextHeight = 10;
    int32_t constantTextHeight = 10;
    bool onScreen = true;
};

/// Colours the schematic draws with (0x00BBGGRR).
constexpr Color schematicBlack = 0x000000;
constexpr Color schematicBlue = 0xFF0000;
constexpr Color schematicGreen = 0x008000;

class SchematicElement {
public:
    /// Throws ApplicationException for an empty name.
    explicit SchematicElement(std::string name);
    virtual ~SchematicElement() = default;
    SchematicElement(const SchematicElement&) = delete;
    SchematicElement& operator=(const SchematicElement&) = delete;

    /// The element hit at (x, y) in schematic units: this element, one of its
    /// sub-elements, or null.
    virtual SchematicElement* hitTest(int32_t x, int32_t y) = 0;
    /// Paints the element in screen coordinates. Drawing places and measures
    /// labels, so it changes them.
    virtual void draw(Canvas& canvas, const SchematicDrawParams& params) = 0;

    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setSelected(bool selected) { m_selected = selected; }
    bool isSelected() const { return m_selected; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool isHighlighted() const { return m_highlighted; }
    /// Set on a connection whose net name another connection of its net shows.
    void setNameHidden(bool hidden) { m_nameHidden = hidden; }
    bool isNameHidden() const { return m_nameHidden; }
    /// The same for the simulated value.
    void setValueHidden(bool hidden) { m_valueHidden = hidden; }
    bool isValueHidden() const { return m_valueHidden; }
    /// Labels only: an invisible label is neither drawn nor hit.
    void setVisible(bool visible) { m_visible = visible; }

protected:
    std::string m_name;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_nameHidden = false;
    bool m_valueHidden = false;
    bool m_visible = true;

private:
    friend class SchematicNames;
    /// The name index's entry of the element's name, while it is indexed:
    /// naming asks after every wire's name, and a question by name costs a
    /// large sheet a scattered visit or two more.
    const void* m_nameEntry = nullptr;
};

/// The schematic unit under a screen pixel: floor((pixel − offset) / scale + 0.5), saturated.
int32_t screenToSchematic(int32_t pixel, float scale, float offset);
