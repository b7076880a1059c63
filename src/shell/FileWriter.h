#pragma once
/// How the controller puts documents and projects on disk. Every write goes
/// to a temporary file in the target's folder and is renamed over the target
/// only when every write and the close succeeded, so a full disk or a
/// read-only folder never costs the user the older file. Tests install a
/// double that fails on purpose.

#include "foundation/Files.h"

#include <cstddef>
#include <string>

class FileWriter {
public:
    virtual ~FileWriter() = default;
    /// An existing file the user may not change (a rename would replace it all the same).
    virtual bool isReadOnly(const std::string& path) = 0;
    /// False, with the system's text for the error in `reason`, when the file
    /// could not be written; the older file is then untouched.
    virtual bool write(const std::string& path, const std::string& content, std::string& reason) = 0;
    /// Whether a save of `path` would be let through now, asked before an
    /// operation that must write several files or none: the file is not
    /// read-only and its folder takes the new file (the save writes it beside
    /// the old one). False with the reason otherwise. A full disk is found
    /// only by the write itself.
    virtual bool canWrite(const std::string& path, std::string& reason);
    /// `write` with the step that failed, for a message that names it; a
    /// writer that cannot tell reports every failure as the file's.
    virtual bool save(const std::string& path, const std::string& content, SaveFailure& failure) {
        failure.step = SaveStep::File;
        return write(path, content, failure.reason);
    }
    /// `save` under a name the user chose for a new file (Save As): see
    /// tryWriteUserFile. A writer that cannot tell saves as `save` does.
    virtual bool saveUnderChosenName(const std::string& path, const std::string& content,
                                     SaveFailure& failure) {
        return save(path, content, failure);
    }
};

/// The writer on the real file system.
FileWriter& systemFileWriter();

/// Why a text of `size` bytes saved at `path` would not open again: "its
/// text would be N bytes, more than the M bytes the program opens of such a
/// file" beyond the reader's limit for the file's kind (`FileLimit`: a Lustre
/// or VHDL source, else an XML document); "" when it opens. Saves and renames
/// ask before they replace anything.
std::string sizeBeyondReader(const std::string& path, std::size_t size);
