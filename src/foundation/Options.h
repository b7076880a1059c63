#pragma once
/// The per-user settings record: limits, start-up behaviour, defaults for new
/// schematics, the recent-projects list, the main window's placement and the
/// schematic editor's view switches.
///
/// The controller owns the one `Options` object, loads it from the options file
/// at start (`loadOptionsFile`) and saves it at shutdown (`saveOptionsFile`);
/// editors and dialogs read and set the fields directly. Each field is stored
/// in the file under an element named like the field.

#include <iosfwd>
#include <string>
#include <vector>

class XmlElement;

class Options {
public:
    /// The recent-projects list is cut to this many entries after each addition.
    static constexpr std::size_t maxRecentProjects = 4;

    /// Reads the fields from an `options` element; a missing key keeps the
    /// field's value, a `recentproject` list in the element replaces the list.
    /// Numbers outside their ranges are brought inside (`clampToRanges`).
    void read(const XmlElement& element);
    /// Writes the `options` element, `indent` before its own lines and three
    /// more blanks before each key line.
    void write(std::ostream& out, const std::string& indent) const;

    /// Brings every number the options dialog edits into the range the
    /// dialog offers (a hand-edited or foreign file may hold anything).
    void clampToRanges();

    /// Those ranges. The limits of the buffers are whole MB and KB that fit
    /// the 32-bit byte count; a new schematic's size and grid are the
    /// schematic's own limits.
    static constexpr int minSaveFiles = 0;
    static constexpr int maxSaveFiles = 999;
    static constexpr int minUndoKilobytes = 1;
    static constexpr int maxUndoKilobytes = 2097151;
    static constexpr int minBufferMegabytes = 1;
    static constexpr int maxBufferMegabytes = 2047;
    static constexpr int minSheetSize = 32;
    static constexpr int maxSheetSize = 8191;
    static constexpr int minGridSize = 2;
    static constexpr int maxGridSize = 1024;

    /// Puts `path` first, removing equal entries, and keeps at most four.
    void addRecentProject(const std::string& path);
    void removeRecentProject(const std::string& path);

    int savefilesdialogminfiles = 3;
    /// In bytes; written as an unsigned number.
    int maxundostacksize = 1048576;
    /// In bytes; written as an unsigned number.
    int maxsimulatordatasize = 201326592;
    bool openlastproject = true;
    std::string schematicfontname = "Microsoft Sans Serif";
    int defaultschematicwidth = 903;
    int defaultschematicheight = 602;
    int defaultgridsize = 16;
    bool defaultalignports = true;
    bool defaultautovalue = false;
    /// Most recent first.
    std::vector<std::string> recentproject;
    std::string lastprojectfilename;
    int windowx = 0;
    int windowy = 0;
    /// The placement is restored only when width and height are positive.
    int windowwidth = 0;
    int windowheight = 0;
    bool windowmaximized = false;
    bool showsignalnames = false;
    bool showvalues = false;
    bool showportnames = true;
    bool showframe = true;
    bool showgrid = true;
    bool snaptogrid = true;
    /// The password of the target link's anonymous FTP login. Written to the
    /// file only when it differs from the default, so that the options file
    /// of a user who never set it stays as it was.
    std::string ftppassword = defaultFtpPassword;

    static constexpr const char* defaultFtpPassword = "anonymous@quenta.org";

    /// Whether the file holds something only its owner may read: a password of the user's own.
    bool holdsSecret() const { return ftppassword != defaultFtpPassword; }

    /// No option: whether the options file began with a byte-order mark,
    /// which `saveOptionsFile` then writes back first.
    bool byteOrderMark = false;
};

/// "Options.xml" in the folder "Quenta" of the per-user application-data folder.
std::string getOptionsFilePath();

/// Loads the options file when it exists and returns whether it did. A
/// document without an `options` element raises ApplicationException
/// PATH + " contains no options."; unreadable or malformed files raise the
/// loader's errors.
bool loadOptionsFile(Options& options, const std::string& path);

/// Moves a damaged options file out of the way, so that the defaults written
/// at shutdown never replace what the user had: renamed to PATH + ".damaged"
/// (or ".damaged2" and on when that name is taken). A symbolic link stays
/// in place: what it leads to is copied to that name instead. Returns the
/// new path, or "" with the system's reason in `reason` when it could not be
/// set aside.
std::string setOptionsFileAside(const std::string& path, std::string& reason);

/// Writes the options file safely, creating its folder when missing; while
/// it holds a secret only its owner may read it (mode 600). A failed
/// save raises ApplicationException "Could not write PATH: REASON" and leaves
/// the old file in place; the caller decides whether to show it.
void saveOptionsFile(const Options& options, const std::string& path);
