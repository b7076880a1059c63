#pragma once
/// The open project: its member files (full paths, kept sorted and without
/// duplicates), the simulator and code-generation settings, and the project
/// file (".tvp") that stores them.
///
/// The shell owns the one `Project` for its whole life and clears and refills
/// it. In the file, a member below the project folder is stored relative to it
/// (with "/"), any other member with its full path:
///
///     project file /home/u/p/demo.tvp, member /home/u/p/sub/a.tvs -> "sub/a.tvs"
///     member /data/log.csv                                          -> "/data/log.csv"
///     member /home/u/p/run:1.txt                                    -> "./run:1.txt"
///
/// The below-the-folder test compares bytes exactly. A relative name holding
/// ":" or "\\" is written with "./" in front and read literally; other
/// relative names read "\\" as a separator, and a name starting with "\\" or
/// a drive letter ("C:") is absolute, as in files written on other systems.

#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

class GenericPlugin;
class XmlElement;

class Project {
public:
    Project();

    /// Starts an untitled, empty project; the directory stays.
    void clear();

    /// Sets the folder that relative names are taken against; no mark.
    void setDirectory(const std::string& directory) { m_directory = directory; }
    /// Sets the project file and its folder (up to and including the last
    /// separator, empty without one); no mark.
    void setFilename(const std::string& path);
    void setSimulatorSettings(const std::string& topLevelNode, float sampleTime);
    void setCodeGenerator(const std::string& name);
    void setCodegenTopLevelNode(const std::string& name);
    void setPostGenerateCommand(const std::string& command);
    void setCodegenSettings(const std::map<std::string, std::string>& settings);
    /// Marks the project changed and in need of compilation.
    void setModified();
    void clearModified() { m_modified = false; }
    void clearNeedsCompile() { m_needsCompile = false; }
    /// Whether the project file began with a byte-order mark, which `fileText`
    /// then writes back first; no mark (a new project has none).
    void setByteOrderMark(bool present) { m_byteOrderMark = present; }
    bool hasByteOrderMark() const { return m_byteOrderMark; }

    /// Inserts the path in sorted place; a path already present is left alone
    /// (listed twice, a file would show twice in the tree and be compiled twice).
    void addFile(const std::string& path);
    /// Removes the path when present and marks the project.
    void removeFile(const std::string& path);
    /// Replaces `oldPath` by `newPath`, keeping the list sorted and free of
    /// duplicates; marks the project in every case.
    void renameFile(const std::string& oldPath, const std::string& newPath);
    /// Forgets a removed node where it was a top-level node.
    void nodeRemoved(const std::string& name);
    /// Notes whether a member's node was left out as another member's block
    /// bears its name (a file a Save As left behind, added back): such a
    /// member is compiled after the others when the project opens, so that the
    /// block stays with the file the renames since then reached. Stored with
    /// the member (`leftout="true"`); no mark, as the member's addition made one.
    void setLeftOut(const std::string& path, bool leftOut);
    bool isLeftOut(const std::string& path) const;

    const std::string& getFilename() const { return m_filename; }
    const std::string& getDirectory() const { return m_directory; }
    int getFileCount() const { return static_cast<int>(m_files.size()); }
    /// The i-th file in sorted order.
    const std::string& getFile(int i) const;
    const std::vector<std::string>& getFiles() const { return m_files; }
    const std::string& getSimulatorTopLevelNode() const { return m_simulatorTopLevelNode; }
    float getSampleTime() const { return m_sampleTime; }
    const std::string& getCodeGenerator() const { return m_codeGenerator; }
    const std::string& getCodegenTopLevelNode() const { return m_codegenTopLevelNode; }
    const std::string& getPostGenerateCommand() const { return m_postGenerateCommand; }
    const std::map<std::string, std::string>& getCodegenSettings() const { return m_codegenSettings; }
    bool needsCompile() const { return m_needsCompile; }
    /// An untitled project without files never counts as modified.
    bool isModified() const;
    bool isUntitled() const { return m_filename.empty(); }
    bool containsFile(const std::string& path) const;

    /// The lower-cased text after the last full stop of the file name; empty without one.
    static std::string getExtension(const std::string& path);
    /// "tvs", "lus", "vhd" and "vhdl": the files the shell compiles.
    static bool isSourceFile(const std::string& path);
    /// The project-tree group of a path: "Source Files", "Data Files",
    /// "Signal Settings", "Frame Files" or "Other Files".
    static std::string getGroupName(const std::string& path);
    /// The picture of a path's node in the project tree.
    static int getImageIndex(const std::string& path);
    std::string getGroupName(int i) const { return getGroupName(getFile(i)); }
    int getImageIndex(int i) const { return getImageIndex(getFile(i)); }
    static bool isGroupName(const std::string& text);

    /// Replaces the content by the `project` element of the file at `path`;
    /// both flags end false.
    void read(const XmlElement& element, const std::string& path);
    /// Writes the `project` element, members relative to the project's directory.
    void write(std::ostream& out, const std::string& indent) const;
    /// Writes the `project` element, members relative to `folder` (where the file goes).
    void write(std::ostream& out, const std::string& indent, const std::string& folder) const;

    /// Opens a project file: the `project` element (none: ApplicationException
    /// PATH + " contains no project."), then each `plugin` element handed to the
    /// plugin of that name (a warning is logged when none has it). Members that
    /// do not exist are kept; the shell reports and removes them.
    void load(const std::string& path, const std::vector<GenericPlugin*>& plugins = {});
    /// Writes the whole project file safely to `path`, plugin settings
    /// included, then takes `path` as the project file and clears `modified`.
    /// A failure raises ApplicationException "Could not write PATH: REASON" and
    /// leaves the project as it was (still modified).
    void save(const std::string& path, const std::vector<GenericPlugin*>& plugins = {});
    /// The whole project file as `save` writes it to `path`.
    std::string fileText(const std::string& path, const std::vector<GenericPlugin*>& plugins = {}) const;

private:
    bool m_modified = false;
    bool m_needsCompile = false;
    bool m_byteOrderMark = false;
    std::string m_filename;
    /// With its trailing separator.
    std::string m_directory;
    /// Sorted by byte order, no duplicates.
    std::vector<std::string> m_files;
    /// The members of `m_files` noted by `setLeftOut`.
    std::set<std::string> m_leftOut;
    std::string m_simulatorTopLevelNode;
    float m_sampleTime = defaultSampleTime;
    std::string m_codeGenerator;
    std::string m_codegenTopLevelNode;
    std::string m_postGenerateCommand;
    std::map<std::string, std::string> m_codegenSettings;

    static constexpr float defaultSampleTime = 0.001f;
};
