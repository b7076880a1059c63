#pragma once
/// The interface through which optional extensions take part in a project:
/// they have a name, keep their settings in a `plugin` element of the project
/// file, add actions to the menus and may veto closing the project.
///
/// The shell owns its plugins and calls them; no plugin ships with the program.
/// A menu entry of a plugin action carries plugin index * 0x10000 + action number.

#include <iosfwd>
#include <string>

class XmlElement;

class GenericPlugin {
public:
    virtual ~GenericPlugin() = default;

    /// Matched against, and written into, the `name` attribute of `plugin` elements.
    virtual std::string getName() = 0;
    virtual void projectClosed() = 0;
    /// False cancels closing the project.
    virtual bool canCloseProject() = 0;
    virtual bool isActionEnabled(int action) = 0;
    virtual void executeAction(int action) = 0;
    /// Writes the plugin's own lines inside its `plugin` element.
    virtual void writeSettings(std::ostream& out, const std::string& indent) = 0;
    /// Reads the plugin's `plugin` element of a project file.
    virtual void readSettings(const XmlElement& element) = 0;

    virtual int getIntProperty() { return m_intProperty; }
    /// A modified plugin makes the project count as modified.
    virtual bool isModified() { return m_modified; }

protected:
    int m_intProperty = 0;
    bool m_modified = false;
};
