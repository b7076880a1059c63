#pragma once
/// The one interface through which everything outside the simulator and the
/// data-file readers sees signal histories: the signals tab lists, plots,
/// forces and exports through it, schematics show probe values from it, and
/// the simulator's reference operations read data files through it.
///
/// Signals are numbered 0 .. getSignalCount() − 1 and instants from 0; the
/// number is the only handle callers keep. Kind codes: 1 input, 2 output,
/// 3 local (0: no signal). Types are scalar types, shown by their names
/// (`scalarTypeName`: "bool", "int", "real"). Paths use "/" as separator and
/// begin and end with "/", the top level being "/". Value texts: bool "0" or
/// "1", int in decimal, real as "%g" prints a float.
///
/// Out-of-range signal numbers and instants are the caller's business: no
/// operation checks them. An operation a model does not offer throws an
/// internal error naming it. Two models implement the interface: the
/// running simulation (dynamic, forcible) and a recorded data file.

#include "compiler/ScalarType.h"

#include <cstdint>
#include <span>
#include <string>

class SignalsModel {
public:
    /// The reals a view reads are limited to this magnitude.
    static constexpr float floatLimit = 1e37f;

    virtual ~SignalsModel() = default;

    /// A running simulation: answers getValue, accepts forcing, and grows while shown.
    virtual bool isDynamic() const = 0;
    /// The whole history is kept: getValueAt answers for every instant below getInstantCount.
    virtual bool hasInstants() const = 0;
    virtual int32_t getSignalCount() const = 0;
    virtual std::string getPath(int32_t i) const = 0;
    virtual int32_t getKind(int32_t i) const = 0;
    /// The leaf name: what follows the last "/" of the full name.
    virtual std::string getName(int32_t i) const = 0;
    virtual std::string getFullName(int32_t i) const = 0;
    virtual ScalarType getType(int32_t i) const = 0;

    /// The value of the last computed instant.
    virtual std::string getValue(int32_t i) const;
    /// getValue as a text that forces the signal to that very value: a real
    /// as `exactText` writes its single (getValue rounds it to six digits).
    /// The base gives getValue.
    virtual std::string getExactValue(int32_t i) const { return getValue(i); }
    /// `parseReal` of getValue.
    virtual float getFloatValue(int32_t i) const;
    virtual int32_t getInstantCount() const;
    virtual std::string getValueAt(int32_t i, int32_t n) const;
    /// bool 0 or 1, int its value, real limited to ±floatLimit (with a log
    /// warning the first time a signal is limited). The base reads the text.
    virtual float getFloatValueAt(int32_t i, int32_t n) const;
    /// The value as held, reals not limited; the base reads getFloatValueAt.
    /// An int above 2^24 loses digits as a float: an export reads getHeldTextAt.
    virtual float getHeldValueAt(int32_t i, int32_t n) const { return getFloatValueAt(i, n); }
    /// The value as held, as a text that an export writes and that reads
    /// back to that very value: bool "0" or "1", int in decimal (getValueAt),
    /// real the shortest text of its single (`exactText` of getHeldValueAt,
    /// not limited).
    virtual std::string getHeldTextAt(int32_t i, int32_t n) const;
    /// Fills `out` with getFloatValueAt(i, first), getFloatValueAt(i, first + 1), ...
    /// so that views read a stretch of history in one call.
    virtual void getFloatValues(int32_t i, int32_t first, std::span<float> out) const;

    /// A value text, or a data-file reference "module:signal"; false when refused.
    virtual bool force(int32_t i, const std::string& text);
    virtual bool unforce(int32_t i);
    virtual bool isForced(int32_t i) const;

    /// The lowest signal whose leaf name equals `name` (case-sensitive), or −1.
    virtual int32_t findSignal(const std::string& name) const;
    /// getValue of findSignal(name); "" when there is none.
    virtual std::string getValueByName(const std::string& name) const;
    /// The lowest signal named `name` whose path contains `pathFilter` (any
    /// path when empty): its current value for a negative instant, else its
    /// value at the instant; "" when no signal matches.
    virtual std::string getValueByName(const std::string& pathFilter, const std::string& name,
                                       int32_t instant) const;
};
