#pragma once
/// How the controller puts documents and projects on disk. Every write goes
/// to a temporary file in the target's folder and is renamed over the target
/// only when every write and the close succeeded, so a full disk or a
/// read-only folder never costs the user the older file. Tests install a
/// double that fails on purpose.

#include <string>

class FileWriter {
public:
    virtual ~FileWriter() = default;
    /// An existing file the user may not change (a rename would replace it all the same).
    virtual bool isReadOnly(const std::string& path) = 0;
    /// False, with the system's text for the error in `reason`, when the file
    /// could not be written; the older file is then untouched.
    virtual bool write(const std::string& path, const std::string& content, std::string& reason) = 0;
};

/// The writer on the real file system.
FileWriter& systemFileWriter();
