/*
 * Keeps the data files in the order they were added and turns a reference text into a packed
 * number, reading a file the first time a reference to it is resolved. The position in the list
 * becomes the upper byte of the number, so unloading a file shifts nothing, whereas clearing the
 * list leaves earlier references without a model.
 */
#include "simulation/ModelManager.h"

#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "simulation/DatafileModel.h"

ModelManager::ModelManager() = default;

ModelManager::~ModelManager() {
    clear();
}

void ModelManager::addFile(const std::string& path) {
    m_entries.push_back({path, nullptr});
}

void ModelManager::unloadFile(const std::string& path) {
    for (DataFileEntry& entry : m_entries) {
        if (entry.path == path) {
            entry.model.reset();
            return;
        }
    }
}

void ModelManager::clear() {
    m_entries.clear();
}

SignalReference ModelManager::resolve(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string moduleName = text.substr(0, colon);
    const std::string signalName = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    for (std::size_t module = 0; module < m_entries.size(); ++module) {
        DataFileEntry& entry = m_entries[module];
        // The first entry with this file name decides: of /a/x.csv and /b/x.csv, "x.csv:s" reads
        // only the one added first.
        if (fileNameOf(entry.path) != moduleName) {
            continue;
        }
        if (!entry.model) {
            auto model = std::make_unique<DatafileModel>();
            model->setOptions(m_options);
            model->readTextFile(entry.path);
            // Stored only once the read has succeeded, so that after an exception the next
            // reference tries the file again.
            entry.model = std::move(model);
        }
        const int32_t signal = entry.model->findSignal(signalName);
        if (signal < 0) {
            throw ApplicationException("Signal " + signalName + " not found in " + moduleName + ".");
        }
        if (module >= 128 || uint32_t(signal) >= (1u << 24)) {
            throw ApplicationException(text + " cannot be used.");
        }
        return SignalReference(module << 24 | uint32_t(signal));
    }
    throw ApplicationException("Module name " + moduleName + " not known.");
}
