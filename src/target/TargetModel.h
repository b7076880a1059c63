#pragma once
/// What the target browser knows of the connected target computer: per log
/// partition (0 input, 1 output) the logged signals and the name of the last
/// log file, and the target's signal descriptions. Filling it from the
/// target is the browser's connection code; the log download only reads it.

#include "target/DataBlock.h"

#include <cstdint>
#include <string>
#include <vector>

class LogListener;

class TargetModel {
public:
    /// What the model holds of one log partition.
    struct Partition {
        std::uint16_t logSignalCount = 0;
        /// One big-endian unsigned 16-bit signal description number per logged signal.
        DataBlock logSignalTable;
        std::string lastLogFile;
    };

    /// 0 and a note "Not connected" while not connected.
    std::uint16_t getLogSignalCount(int partition) const;
    /// The name of the signal description that logged signal `index` of the
    /// partition refers to; empty and a note while not connected. Throws
    /// "DataBlock: Read index out of range" when the table is too short.
    std::string getLogSignalName(int partition, int index) const;
    /// The last log file of partition 0 or 1; "ERROR" and an internal-error
    /// entry for any other partition.
    std::string getLastLogFile(int partition) const;

    void setConnected(bool connected) { m_connected = connected; }
    bool isConnected() const { return m_connected; }
    /// Partition 0 or 1.
    Partition& partition(int partition) { return m_partitions[partition == 1 ? 1 : 0]; }
    /// The names of the target's signal descriptions, by description number.
    std::vector<std::string>& signalNames() { return m_signalNames; }
    void setLogListener(LogListener* listener) { m_logListener = listener; }

private:
    void log(int level, const std::string& text) const;

    bool m_connected = false;
    Partition m_partitions[2];
    std::vector<std::string> m_signalNames;
    LogListener* m_logListener = nullptr;
};
