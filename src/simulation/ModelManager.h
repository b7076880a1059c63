#pragma once
/// The data files a simulation may read from, and the compact references
/// through which its operations read them.
///
/// Entries keep the order they were added in; an entry's position is its
/// module index. A file is read (as a delimited text table) only when a
/// reference first needs it, and unloading keeps the entry, so that module
/// indexes compiled into a running simulation stay valid; such a reference
/// then finds no model until the file is read again.
///
/// A reference text is a module name, ":" and a signal name, split at the
/// first ":". A module name is a file name with its extension: with entries
/// C:\logs\a.csv and /data/b.csv, "b.csv:x" is signal x of module 1
/// (case-sensitive; "a:x" matches nothing). The resolved `SignalReference`
/// is module index × 2^24 + signal index.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DatafileModel;
class Options;

using SignalReference = uint32_t;

class ModelManager {
public:
    ModelManager();
    ~ModelManager();
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;

    void setOptions(Options* options) { m_options = options; }
    /// Appends an entry without a model; the same path may be added twice.
    void addFile(const std::string& path);
    /// Destroys the model of the first entry with exactly this path; the entry stays.
    void unloadFile(const std::string& path);
    void clear();

    /// Reads the module's file when needed. Throws "Module name M not known.",
    /// "Signal S not found in M.", the reader's errors, or "TEXT cannot be
    /// used." for a module or signal index beyond the reference's range.
    SignalReference resolve(const std::string& text);
    /// The module's model, or null when there is no such entry or it is not read.
    DatafileModel* getModel(SignalReference reference) const {
        const uint32_t module = reference >> 24;
        return module < m_entries.size() ? m_entries[module].model.get() : nullptr;
    }
    static int32_t getSignalIndex(SignalReference reference) { return int32_t(reference & 0xFFFFFF); }

    std::size_t getFileCount() const { return m_entries.size(); }
    const std::string& getFilePath(std::size_t i) const { return m_entries[i].path; }

private:
    struct DataFileEntry {
        std::string path;
        std::unique_ptr<DatafileModel> model;
    };

    std::vector<DataFileEntry> m_entries;
    Options* m_options = nullptr;
};
