#pragma once
/// The source of named signal histories that the signals tab shows and that
/// a schematic reads its wires' values from: the running simulation and
/// recorded data files implement it.
///
/// Signals are numbered 0 .. getSignalCount() − 1. Each has a name, the
/// instance path of the node it belongs to, its current value and its value
/// at an instant, all as display texts. The model's own operations may throw.

#include <cstdint>
#include <string>

class SignalsModel {
public:
    virtual ~SignalsModel() = default;

    virtual int32_t getSignalCount() const = 0;
    virtual std::string getName(int32_t index) const = 0;
    virtual std::string getPath(int32_t index) const = 0;
    virtual std::string getValue(int32_t index) const = 0;
    virtual std::string getValueAt(int32_t index, int32_t instant) const = 0;

    /// The first signal of that name whose path contains the filter (any
    /// path for an empty filter): its current value for a negative instant,
    /// else its value at the instant; "" when no signal matches.
    std::string getValueByName(const std::string& pathFilter, const std::string& name, int32_t instant) const;
    /// The index of that first signal, or −1.
    int32_t findSignal(const std::string& pathFilter, const std::string& name) const;
    /// getValue or getValueAt of a signal, by the instant's sign.
    std::string valueOf(int32_t index, int32_t instant) const;
};
