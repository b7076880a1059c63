// What the target browser knows of the connected target computer.

#include "target/TargetModel.h"

#include "foundation/Log.h"

std::uint16_t TargetModel::getLogSignalCount(int partition) const {
    if (!m_connected) {
        log(LOG_NOTE, "Not connected");
        return 0;
    }
    // A partition other than 0 or 1 gives 0 without a log entry, unlike getLastLogFile.
    return partition == 0 || partition == 1 ? m_partitions[partition].logSignalCount : 0;
}

std::string TargetModel::getLogSignalName(int partition, int index) const {
    if (!m_connected) {
        log(LOG_NOTE, "Not connected");
        return {};
    }
    const Partition& part = m_partitions[partition == 1 ? 1 : 0];
    if (index < 0 || index >= part.logSignalCount) {
        log(LOG_INTERNAL, "Internal error in TargetModel::getLogSignalName: Index out of range");
    }
    // Each entry of the table is two bytes wide, so logged signal 3 is read from offset 6.
    const unsigned number = part.logSignalTable.readBigEndian16(2 * index);
    if (number >= m_signalNames.size()) {
        // The target sent a table that names no description it has.
        log(LOG_INTERNAL, "Internal error in TargetModel::getLogSignalName: Signal description out of range");
        return {};
    }
    return m_signalNames[number];
}

// Unlike the two getters above, this one does not look at m_connected: the stored name can be read
// after the connection has ended.
std::string TargetModel::getLastLogFile(int partition) const {
    if (partition != 0 && partition != 1) {
        log(LOG_INTERNAL, "Internal error in TargetModel::getLastLogFile: Illegal signal type");
        return "ERROR";
    }
    return m_partitions[partition].lastLogFile;
}

void TargetModel::log(int level, const std::string& text) const {
    // Without a listener the message is dropped, so callers need not check for one before they
    // log.
    if (m_logListener) {
        m_logListener->receive(level, text);
    }
}
