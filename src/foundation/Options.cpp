// The per-user options record and its file.

#include "foundation/Options.h"

#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Moves the user's settings between an Options object and an XML file, and puts a damaged file
// aside. Loading parses the document and hands its options element to Options::read, which fills
// the fields by key and then clamps the numbers. Saving builds the whole text in memory through
// Options::write and passes it on in one piece. Reading and writing name the keys separately, so a
// key spelled differently in the two would not survive a save and a load.
void readInt(const XmlElement& element, const char* key, int& field) {
    if (element.getChildElement(key)) {
        field = element.getInt(key);
    }
}

// A number other than 0 counts as true, so a 2 in the file reads as true and is written back as 1.
void readBool(const XmlElement& element, const char* key, bool& field) {
    if (element.getChildElement(key)) {
        field = element.getInt(key) != 0;
    }
}

void readString(const XmlElement& element, const char* key, std::string& field) {
    if (const XmlElement* child = element.getChildElement(key)) {
        field = child->getText();
    }
}

// The value goes out as it stands, so callers pass free text such as paths through xmlEscape
// first; a raw "&" or "<" would break the XML.
void writeLine(std::ostream& out, const std::string& indent, const char* key, const std::string& value) {
    out << indent << '<' << key << '>' << value << "</" << key << ">\n";
}

std::string boolText(bool value) {
    return value ? "1" : "0";
}

// A negative field would come out as its value plus 2^32: -1 gives 4294967295. Values that passed
// clampToRanges are positive and read the same either way.
std::string unsignedText(int value) {
    return toString(static_cast<unsigned>(value));
}

} // namespace

// Fields are overwritten in place, not reset first, so an object that already holds other values
// keeps those whose keys are missing. Pass a fresh object to get the defaults for them.
void Options::read(const XmlElement& element) {
    readInt(element, "savefilesdialogminfiles", savefilesdialogminfiles);
    readInt(element, "maxundostacksize", maxundostacksize);
    readInt(element, "maxsimulatordatasize", maxsimulatordatasize);
    readBool(element, "openlastproject", openlastproject);
    readString(element, "schematicfontname", schematicfontname);
    readInt(element, "defaultschematicwidth", defaultschematicwidth);
    readInt(element, "defaultschematicheight", defaultschematicheight);
    readInt(element, "defaultgridsize", defaultgridsize);
    readBool(element, "defaultalignports", defaultalignports);
    readBool(element, "defaultautovalue", defaultautovalue);
    // The test guards the clearing: write puts out no recentproject element for an empty list, and
    // such a file leaves the present list alone.
    if (element.getChildElement("recentproject")) {
        // The menu shows four; a file grown by hand gives no more than that.
        recentproject.clear();
        for (const XmlElement* child : element.getChildElements("recentproject")) {
            if (recentproject.size() == maxRecentProjects) {
                break;
            }
            recentproject.push_back(child->getText());
        }
    }
    readString(element, "lastprojectfilename", lastprojectfilename);
    readInt(element, "windowx", windowx);
    readInt(element, "windowy", windowy);
    readInt(element, "windowwidth", windowwidth);
    readInt(element, "windowheight", windowheight);
    readBool(element, "windowmaximized", windowmaximized);
    readBool(element, "showsignalnames", showsignalnames);
    readBool(element, "showvalues", showvalues);
    readBool(element, "showportnames", showportnames);
    readBool(element, "showframe", showframe);
    readBool(element, "showgrid", showgrid);
    readBool(element, "snaptogrid", snaptogrid);
    readString(element, "ftppassword", ftppassword);
    clampToRanges();
}

void Options::clampToRanges() {
    savefilesdialogminfiles = std::clamp(savefilesdialogminfiles, minSaveFiles, maxSaveFiles);
    // The shifts turn KB and MB into bytes. The upper ends just fit a 32-bit int: 2097151 << 10 is
    // 2147482624 and 2047 << 20 is 2146435072, while one unit more would give 2147483648 and
    // overflow.
    maxundostacksize = std::clamp(maxundostacksize, minUndoKilobytes << 10, maxUndoKilobytes << 10);
    maxsimulatordatasize = std::clamp(maxsimulatordatasize, minBufferMegabytes << 20, maxBufferMegabytes << 20);
    defaultschematicwidth = std::clamp(defaultschematicwidth, minSheetSize, maxSheetSize);
    defaultschematicheight = std::clamp(defaultschematicheight, minSheetSize, maxSheetSize);
    defaultgridsize = std::clamp(defaultgridsize, minGridSize, maxGridSize);
}

void Options::write(std::ostream& out, const std::string& indent) const {
    const std::string inner = indent + "   ";
    out << indent << "<options>\n";
    writeLine(out, inner, "savefilesdialogminfiles", toString(savefilesdialogminfiles));
    writeLine(out, inner, "maxundostacksize", unsignedText(maxundostacksize));
    writeLine(out, inner, "maxsimulatordatasize", unsignedText(maxsimulatordatasize));
    writeLine(out, inner, "openlastproject", boolText(openlastproject));
    writeLine(out, inner, "schematicfontname", xmlEscape(schematicfontname));
    writeLine(out, inner, "defaultschematicwidth", toString(defaultschematicwidth));
    writeLine(out, inner, "defaultschematicheight", toString(defaultschematicheight));
    writeLine(out, inner, "defaultgridsize", toString(defaultgridsize));
    writeLine(out, inner, "defaultalignports", boolText(defaultalignports));
    writeLine(out, inner, "defaultautovalue", boolText(defaultautovalue));
    for (const std::string& path : recentproject) {
        writeLine(out, inner, "recentproject", xmlEscape(path));
    }
    writeLine(out, inner, "lastprojectfilename", xmlEscape(lastprojectfilename));
    writeLine(out, inner, "windowx", toString(windowx));
    writeLine(out, inner, "windowy", toString(windowy));
    writeLine(out, inner, "windowwidth", toString(windowwidth));
    writeLine(out, inner, "windowheight", toString(windowheight));
    writeLine(out, inner, "windowmaximized", boolText(windowmaximized));
    writeLine(out, inner, "showsignalnames", boolText(showsignalnames));
    writeLine(out, inner, "showvalues", boolText(showvalues));
    writeLine(out, inner, "showportnames", boolText(showportnames));
    writeLine(out, inner, "showframe", boolText(showframe));
    writeLine(out, inner, "showgrid", boolText(showgrid));
    writeLine(out, inner, "snaptogrid", boolText(snaptogrid));
    if (ftppassword != defaultFtpPassword) {
        writeLine(out, inner, "ftppassword", xmlEscape(ftppassword));
    }
    out << indent << "</options>\n";
}

// Removing first makes a known path move to the front instead of appearing twice: with a, b, c, d,
// adding c gives c, a, b, d, while adding e gives e, a, b, c and drops d.
void Options::addRecentProject(const std::string& path) {
    removeRecentProject(path);
    recentproject.insert(recentproject.begin(), path);
    if (recentproject.size() > maxRecentProjects) {
        recentproject.resize(maxRecentProjects);
    }
}

void Options::removeRecentProject(const std::string& path) {
    std::erase(recentproject, path);
}

std::string getOptionsFilePath() {
    return getApplicationDataFolder() + "Quenta/Options.xml";
}

// The object is not touched until the document is parsed and its options element found, so after
// an exception from either step the caller still has its former values.
bool loadOptionsFile(Options& options, const std::string& path) {
    // Only a missing file means the defaults: an unreadable file or something
    // other than a file in its place is refused by the loader.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    bool byteOrderMark = false;
    std::unique_ptr<XmlElement> document = loadXmlDocument(path, byteOrderMark);
    const XmlElement* element = document->getChildElement("options");
    if (!element) {
        throw ApplicationException(path + " contains no options.");
    }
    options.read(*element);
    options.byteOrderMark = byteOrderMark;
    return true;
}

namespace {

/// Copies what `path` holds to the new file `aside` (made exclusively, for
/// its owner only: the options may hold a password). False, with the
/// system's text in `reason`, when it could not be read or written whole.
bool copyAside(const std::string& path, const std::string& aside, std::string& reason) {
    std::string content;
    if (!tryReadBinaryFile(path, content, reason)) {
        return false;
    }
    // O_EXCL makes this fail if the name was taken since the caller looked, so an older copy is
    // not overwritten.
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    // One call may write fewer bytes than asked, so the loop goes on from where it stopped: of
    // 10000 bytes with 4096 taken, the next call starts at offset 4096 with 5904 left.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // The text is fetched before close and unlink, which may change errno themselves.
            reason = std::strerror(errno);
            ::close(fd);
            ::unlink(aside.c_str());
            return false;
        }
        written += std::size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        reason = std::strerror(errno);
        ::unlink(aside.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string setOptionsFileAside(const std::string& path, std::string& reason) {
    // An older damaged copy is the user's too: the first free name is taken.
    constexpr int maxCopies = 100;
    for (int copy = 1; copy <= maxCopies; ++copy) {
        const std::string aside = path + ".damaged" + (copy == 1 ? std::string() : toString(copy));
        struct stat st {};
        // lstat looks at the name itself, so a link that leads nowhere counts as taken too. The
        // check is needed because rename would silently replace an existing file.
        if (::lstat(aside.c_str(), &st) == 0) {
            continue;
        }
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // The link is the user's (to a file kept elsewhere): it stays, and
            // the content it leads to is set aside as a copy; the save at
            // Exit then writes through it.
            return copyAside(path, aside, reason) ? aside : std::string();
        }
        if (::rename(path.c_str(), aside.c_str()) != 0) {
            reason = std::strerror(errno);
            return {};
        }
        return aside;
    }
    // Reached when all hundred names, ".damaged" to ".damaged100", are taken. The reason is set by
    // hand because no failed call supplies one.
    reason = std::strerror(EEXIST);
    return {};
}

void saveOptionsFile(const Options& options, const std::string& path) {
    std::string folder = folderOf(path);
    // A failure to create the folder shows up as the write failure below.
    if (!folder.empty() && !directoryExists(folder)) {
        createFolder(folder, true);
    }
    std::ostringstream out;
    if (options.byteOrderMark) {
        out << utf8ByteOrderMark;
    }
    out << xmlDocumentStart << '\n';
    options.write(out, "   ");
    out << xmlDocumentEnd << '\n';
    // The access is chosen anew at each save from the current password, so going back to the
    // default one asks for the usual access again.
    writeFileSafely(path, out.str(), options.holdsSecret() ? FileAccess::OwnerOnly : FileAccess::Usual);
}
