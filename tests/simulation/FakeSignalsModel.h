/*
 * Answers the SignalsModel calls from public members that a test fills through add or sets
 * directly. Nothing is cached: names, paths, types and the instant count are worked out at each
 * call, so a change shows at once. Indexes are not checked, so a caller has to stay within the
 * series and their histories. A force is only recorded and never alters the values.
 */
#pragma once
// A series model held in memory for the view tests: series with a path,
// a kind, a type and a float history each.

#include "foundation/ApplicationException.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "simulation/SignalsModel.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class FakeSignalsModel : public SignalsModel {
public:
    struct Signal {
        std::string fullName; // "a/b/x" gives path "/a/b/" and name "x"
        std::string type = "real";
        int32_t kind = 2;
        std::vector<float> values;
    };

    bool dynamic = false;
    std::vector<Signal> series;
    /// Instants shown; -1: the shortest history.
    int32_t instants = -1;

    // Returns the index by which the other methods know the series. Series are appended, so
    // indexes handed out earlier stay right.
    int32_t add(const std::string& fullName, const std::string& type, int32_t kind,
                std::vector<float> values = {}) {
        series.push_back({fullName, type, kind, std::move(values)});
        return int32_t(series.size()) - 1;
    }

    bool isDynamic() const override { return dynamic; }
    bool hasInstants() const override { return true; }
    int32_t getSignalCount() const override { return int32_t(series.size()); }
    std::string getPath(int32_t i) const override {
        const std::string& f = series[std::size_t(i)].fullName;
        const std::size_t slash = f.rfind('/');
        // A name without a slash lies at the root, so "x" gives "/".
        return slash == std::string::npos ? "/" : "/" + f.substr(0, slash + 1);
    }
    int32_t getKind(int32_t i) const override { return series[std::size_t(i)].kind; }
    std::string getName(int32_t i) const override {
        const std::string& f = series[std::size_t(i)].fullName;
        const std::size_t slash = f.rfind('/');
        return slash == std::string::npos ? f : f.substr(slash + 1);
    }
    std::string getFullName(int32_t i) const override { return series[std::size_t(i)].fullName; }
    ScalarType getType(int32_t i) const override { return scalarTypeOf(series[std::size_t(i)].type); }
    std::string getValue(int32_t i) const override {
        const int32_t n = getInstantCount();
        // The current value is the one at the last instant, or "0" while there is none.
        return n > 0 ? getValueAt(i, n - 1) : "0";
    }
    int32_t getInstantCount() const override {
        // A count set by the test is taken as it is, so it must not exceed the shortest history if
        // values are to be read.
        if (instants >= 0) {
            return instants;
        }
        // Starts at the largest size so that the first series lowers it: histories of 3 and 5 give
        // 3. Without series the count is 0.
        std::size_t n = series.empty() ? 0 : SIZE_MAX;
        for (const Signal& s : series) {
            n = std::min(n, s.values.size());
        }
        return int32_t(n);
    }
    std::string getValueAt(int32_t i, int32_t n) const override { return toString(getFloatValueAt(i, n)); }
    float getFloatValueAt(int32_t i, int32_t n) const override {
        return series[std::size_t(i)].values[std::size_t(n)];
    }
    /// Forces take every text but the refused ones, which throw as the simulator's do.
    bool force(int32_t i, const std::string& text) override {
        // Checked before anything is stored, so a refused text leaves an earlier force in place.
        if (refused.count(text) != 0) {
            throw ApplicationException("\"" + text + "\" is refused.");
        }
        forcedTo[i] = text;
        return true;
    }
    // Goes by the entry in forcedTo; no method here removes one, so a series stays forced until
    // the test erases it.
    bool isForced(int32_t i) const override { return forcedTo.count(i) != 0; }
    std::set<std::string> refused;
    std::map<int32_t, std::string> forcedTo;
};
