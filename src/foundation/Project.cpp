// The open project: its members, its settings and its file.

#include "foundation/Project.h"

#include "foundation/GenericPlugin.h"
#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

namespace {

// Keeps the open project in memory and turns it into its XML file and back. Loading parses the
// document, lets Project::read refill the members and settings, then hands the plugin elements to
// the plugins; saving builds the whole text first, writes it, and updates the object last. Member
// paths are held in full and made relative just for the file, by storedPath and its counterpart
// memberPath. The member list must stay sorted and free of duplicates, as lookups are binary
// searches. Setters that find a change raise the modified and needs-compile flags together, but
// these are cleared separately.
struct FileGroup {
    // In lower case and without the full stop, the form getExtension returns; an entry in capitals
    // would not match.
    const char* extension;
    const char* group;
    int imageIndex;
};

// isGroupName repeats the group names and isSourceFile the compiled extensions, so a new group or
// source type has to be entered there as well.
constexpr FileGroup fileGroups[] = {
    {"tvs", "Source Files", 3},    {"lus", "Source Files", 2}, {"vhd", "Source Files", 2},
    {"vhdl", "Source Files", 2},   {"dat", "Data Files", 8},   {"csv", "Data Files", 8},
    {"tvg", "Signal Settings", 2}, {"tvf", "Frame Files", 2},
};

constexpr const char* otherFiles = "Other Files";
constexpr int otherImageIndex = 2;

const FileGroup* findGroup(const std::string& path) {
    std::string extension = Project::getExtension(path);
    for (const FileGroup& group : fileGroups) {
        if (extension == group.extension) {
            return &group;
        }
    }
    return nullptr;
}

/// The path as written into the project file: relative to `folder` when it
/// lies below it, else in full. A relative name holding ":" or "\\" would
/// read back as a drive path or with "\\" as a separator, so it gets "./",
/// which the reader takes literally.
std::string storedPath(const std::string& path, std::string folder) {
    if (folder.empty()) {
        return path;
    }
    // With the slash in place, the folder "/home/u/p" does not match a neighbour such as
    // "/home/u/p2/a.tvs".
    if (folder.back() != '/') {
        folder += '/';
    }
    // The size test also turns away a path equal to the folder, which would leave an empty
    // relative name.
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) {
        return path;
    }
    std::string relative = path.substr(folder.size());
    if (relative.find_first_of(":\\") != std::string::npos) {
        relative.insert(0, "./");
    }
    return relative;
}

/// A member as read from the project file; see storedPath. Names written
/// elsewhere keep their reading: "\\" separates, and a leading "\\" or drive
/// letter makes the name absolute.
std::string memberPath(const std::string& name, const std::string& directory) {
    // Tested before the other forms so that the rest skips toSlashes: "./a\b.txt" keeps its
    // backslash as part of the name, while "a\b.txt" becomes "a/b.txt" below the directory.
    if (name.starts_with("./")) {
        // "./" alone would make the project folder itself a member.
        return name.size() == 2 ? std::string() : directory + name.substr(2);
    }
    return isAbsolutePath(name) ? name : directory + toSlashes(name);
}

std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xmlEscape(value) + "\"";
}

} // namespace

Project::Project() = default;

// Assigns the fields directly, because the setters would mark the emptied project as modified.
// With the directory kept, relative names can still be resolved before the project has a file.
void Project::clear() {
    m_modified = false;
    m_needsCompile = false;
    m_byteOrderMark = false;
    m_filename.clear();
    m_files.clear();
    m_leftOut.clear();
    m_simulatorTopLevelNode.clear();
    m_codegenTopLevelNode.clear();
    m_codeGenerator.clear();
    m_postGenerateCommand.clear();
    m_sampleTime = defaultSampleTime;
    m_codegenSettings.clear();
}

void Project::setFilename(const std::string& path) {
    m_filename = path;
    m_directory = folderOf(path);
}

void Project::setSimulatorSettings(const std::string& topLevelNode, float sampleTime) {
    if (topLevelNode != m_simulatorTopLevelNode || sampleTime != m_sampleTime) {
        setModified();
    }
    m_simulatorTopLevelNode = topLevelNode;
    m_sampleTime = sampleTime;
}

// Setting the same name again raises no flag, so confirming unchanged settings asks for neither a
// save nor a compilation.
void Project::setCodeGenerator(const std::string& name) {
    if (name != m_codeGenerator) {
        m_codeGenerator = name;
        setModified();
    }
}

void Project::setCodegenTopLevelNode(const std::string& name) {
    if (name != m_codegenTopLevelNode) {
        m_codegenTopLevelNode = name;
        setModified();
    }
}

void Project::setPostGenerateCommand(const std::string& command) {
    if (command != m_postGenerateCommand) {
        m_postGenerateCommand = command;
        setModified();
    }
}

void Project::setCodegenSettings(const std::map<std::string, std::string>& settings) {
    if (settings != m_codegenSettings) {
        m_codegenSettings = settings;
        setModified();
    }
}

void Project::setModified() {
    m_modified = true;
    m_needsCompile = true;
}

void Project::addFile(const std::string& path) {
    // lower_bound finds the first entry not less than the path. That is where an equal entry would
    // stand and also where a new one belongs, so one search serves both.
    auto place = std::lower_bound(m_files.begin(), m_files.end(), path);
    if (place != m_files.end() && *place == path) {
        return;
    }
    m_files.insert(place, path);
    setModified();
}

void Project::removeFile(const std::string& path) {
    auto place = std::lower_bound(m_files.begin(), m_files.end(), path);
    if (place == m_files.end() || *place != path) {
        return;
    }
    m_files.erase(place);
    // Dropped with the member, so that the same file added again later does not inherit the note.
    m_leftOut.erase(path);
    setModified();
}

void Project::renameFile(const std::string& oldPath, const std::string& newPath) {
    auto place = std::lower_bound(m_files.begin(), m_files.end(), oldPath);
    if (place != m_files.end() && *place == oldPath) {
        m_files.erase(place);
        // Searched after the erase, which shifts the entries and invalidates earlier positions. If
        // the new path is already a member, nothing is inserted and the list ends one shorter.
        auto target = std::lower_bound(m_files.begin(), m_files.end(), newPath);
        if (target == m_files.end() || *target != newPath) {
            m_files.insert(target, newPath);
        }
        // The note goes with the file's nodes; a member the file was saved
        // over is gone, and its note with it.
        m_leftOut.erase(newPath);
        if (m_leftOut.erase(oldPath) != 0) {
            m_leftOut.insert(newPath);
        }
    }
    setModified();
}

// One node can hold both roles, so each is tested on its own. The tests for empty keep an empty
// name from marking a project that has no top-level node.
void Project::nodeRemoved(const std::string& name) {
    if (!m_simulatorTopLevelNode.empty() && m_simulatorTopLevelNode == name) {
        m_simulatorTopLevelNode.clear();
        setModified();
    }
    if (!m_codegenTopLevelNode.empty() && m_codegenTopLevelNode == name) {
        m_codegenTopLevelNode.clear();
        setModified();
    }
}

// A note is added just for a present member, which keeps m_leftOut a subset of m_files; taking one
// away needs no such test.
void Project::setLeftOut(const std::string& path, bool leftOut) {
    if (!leftOut) {
        m_leftOut.erase(path);
    } else if (containsFile(path)) {
        m_leftOut.insert(path);
    }
}

bool Project::isLeftOut(const std::string& path) const {
    return m_leftOut.count(path) != 0;
}

const std::string& Project::getFile(int i) const {
    if (i < 0 || i >= getFileCount()) {
        throw internalError("Project::getFile()", "Index " + toString(i) + " out of range.");
    }
    return m_files[static_cast<std::size_t>(i)];
}

// Changing a setting in an untitled project without files raises m_modified, yet this answers
// false until a file is added.
bool Project::isModified() const {
    return m_modified && !(m_filename.empty() && m_files.empty());
}

bool Project::containsFile(const std::string& path) const {
    return std::binary_search(m_files.begin(), m_files.end(), path);
}

// For "/a.b/c" the name starts at 5 and the full stop is at 2, so the result is empty. "x.tar.GZ"
// gives "gz", and ".tvs" gives "tvs", as a leading full stop counts too.
std::string Project::getExtension(const std::string& path) {
    // Only the file name counts: a full stop in a folder name is no extension.
    std::size_t start = path.find_last_of("/\\");
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t point = path.rfind('.');
    if (point == std::string::npos || point < start) {
        return std::string();
    }
    return toLowerCase(path.substr(point + 1));
}

bool Project::isSourceFile(const std::string& path) {
    std::string extension = getExtension(path);
    return extension == "tvs" || extension == "lus" || extension == "vhd" || extension == "vhdl";
}

std::string Project::getGroupName(const std::string& path) {
    const FileGroup* group = findGroup(path);
    return group ? group->group : otherFiles;
}

int Project::getImageIndex(const std::string& path) {
    const FileGroup* group = findGroup(path);
    return group ? group->imageIndex : otherImageIndex;
}

bool Project::isGroupName(const std::string& text) {
    return text == "Source Files" || text == "Data Files" || text == "Signal Settings" ||
           text == "Frame Files" || text == otherFiles;
}

void Project::read(const XmlElement& element, const std::string& path) {
    clear();
    // Has to come before the members, because memberPath puts m_directory in front of relative
    // names.
    setFilename(path);
    // Both tags are read alike, but write puts out "file" alone, so a "source" element becomes a
    // "file" at the next save.
    for (const char* tag : {"file", "source"}) {
        for (const XmlElement* file : element.getChildElements(tag)) {
            // An empty name would make the project folder itself a member.
            const std::string name = file->getValue("@filename");
            if (std::string member = name.empty() ? name : memberPath(name, m_directory); !member.empty()) {
                // The note must be taken before the push_back below moves the text out of member.
                if (file->getValue("@leftout") == "true") {
                    m_leftOut.insert(member);
                }
                m_files.push_back(std::move(member));
            }
        }
    }
    // Sorted once, as addFile would have kept them one by one.
    std::sort(m_files.begin(), m_files.end());
    // unique drops equal neighbours only, hence the sort first. Repeats can arise when one file is
    // listed under both tags.
    m_files.erase(std::unique(m_files.begin(), m_files.end()), m_files.end());
    if (const XmlElement* simulator = element.getChildElement("simulator")) {
        m_simulatorTopLevelNode = simulator->getValue("@toplevelnode");
        // Narrowed before the test, since a small double can become 0 as a float: 1e-50 does, and
        // the default then stays.
        float sampleTime = static_cast<float>(simulator->getDouble("@sampletime"));
        // Only a usable step replaces the default: 0, negative, tiny or infinite ones do not.
        if (std::isfinite(sampleTime) && sampleTime > 0) {
            m_sampleTime = sampleTime;
        }
    }
    if (const XmlElement* codegen = element.getChildElement("codegen")) {
        m_codeGenerator = codegen->getValue("@generator");
        m_codegenTopLevelNode = codegen->getValue("@toplevelnode");
        m_postGenerateCommand = codegen->getValue("@postgeneratecommand");
        for (const XmlElement* setting : codegen->getChildElements("setting")) {
            std::string name = setting->getValue("@name");
            if (!name.empty()) {
                // If a name occurs twice, the last value wins.
                m_codegenSettings[name] = setting->getValue("@value");
            }
        }
    }
    m_modified = false;
    m_needsCompile = false;
}

void Project::write(std::ostream& out, const std::string& indent) const {
    write(out, indent, m_directory);
}

void Project::write(std::ostream& out, const std::string& indent, const std::string& folder) const {
    const std::string inner = indent + "   ";
    out << indent << "<project>\n";
    for (const std::string& file : m_files) {
        out << inner << "<file" << attribute("filename", storedPath(file, folder))
            << (isLeftOut(file) ? " leftout=\"true\"" : "") << "/>\n";
    }
    out << inner << "<simulator" << attribute("toplevelnode", m_simulatorTopLevelNode)
        << attribute("sampletime", toString(m_sampleTime)) << "/>\n";
    out << inner << "<codegen" << attribute("generator", m_codeGenerator)
        << attribute("toplevelnode", m_codegenTopLevelNode)
        << attribute("postgeneratecommand", m_postGenerateCommand) << ">\n";
    // The map yields its names in sorted order, so unchanged settings give the same text at each
    // save.
    for (const auto& [name, value] : m_codegenSettings) {
        out << inner << "   <setting" << attribute("name", name) << attribute("value", value) << "/>\n";
    }
    out << inner << "</codegen>\n";
    out << indent << "</project>\n";
}

void Project::load(const std::string& path, const std::vector<GenericPlugin*>& plugins) {
    bool byteOrderMark = false;
    std::unique_ptr<XmlElement> document = loadXmlDocument(path, byteOrderMark);
    const XmlElement* element = document->getChildElement("project");
    if (!element) {
        throw ApplicationException(path + " contains no project.");
    }
    read(*element, path);
    // Set after read, whose call to clear resets the mark.
    m_byteOrderMark = byteOrderMark;
    for (const XmlElement* settings : document->getChildElements("plugin")) {
        std::string name = settings->getValue("@name");
        auto plugin = std::find_if(plugins.begin(), plugins.end(),
                                   [&](GenericPlugin* candidate) { return candidate->getName() == name; });
        if (plugin != plugins.end()) {
            (*plugin)->readSettings(*settings);
        } else {
            Log::warning("Could not apply settings for plugin " + name +
                         " because the plugin is not installed.");
        }
    }
}

std::string Project::fileText(const std::string& path, const std::vector<GenericPlugin*>& plugins) const {
    std::ostringstream out;
    if (m_byteOrderMark) {
        out << utf8ByteOrderMark;
    }
    out << xmlDocumentStart << '\n';
    // Uses the folder of the target, not m_directory, so that a save to another folder stores
    // names that resolve from there.
    write(out, "   ", folderOf(path));
    // Plugins missing from the list get no element, so pass the same ones as to load.
    for (GenericPlugin* plugin : plugins) {
        out << "   <plugin" << attribute("name", plugin->getName()) << ">\n";
        plugin->writeSettings(out, "      ");
        out << "   </plugin>\n";
    }
    out << xmlDocumentEnd << '\n';
    return out.str();
}

void Project::save(const std::string& path, const std::vector<GenericPlugin*>& plugins) {
    // Comes first because it throws on failure, before the filename or the flag has changed. A
    // successful save still leaves the needs-compile flag as it was.
    writeFileSafely(path, fileText(path, plugins));
    if (path != m_filename) {
        setFilename(path);
    }
    clearModified();
}
