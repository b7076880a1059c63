/*
 * Checks what the base class of signal models offers to a model that implements only the required
 * operations. The first model leaves the optional ones out, and each of them must fail with an
 * error that names it. The second adds values as texts, from which the base class finds signals by
 * name and derives numbers. Both hold their signals in a public list that the tests fill directly.
 */
#include "simulation/SignalsModel.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

/// A model that implements only the required operations, with values given as texts.
class TextModel : public SignalsModel {
public:
    struct Signal {
        std::string path;
        std::string name;
        std::string value;
    };
    std::vector<Signal> signals;

    bool isDynamic() const override { return false; }
    bool hasInstants() const override { return false; }
    int32_t getSignalCount() const override { return int32_t(signals.size()); }
    std::string getPath(int32_t i) const override { return signals[i].path; }
    int32_t getKind(int32_t) const override { return 3; }
    std::string getName(int32_t i) const override { return signals[i].name; }
    // Drops the leading slash of the path: /sub/ and x give sub/x. The path must therefore hold at
    // least one character.
    std::string getFullName(int32_t i) const override { return signals[i].path.substr(1) + signals[i].name; }
    ScalarType getType(int32_t) const override { return ScalarType::Real; }
};

/// The same, with values at instants.
class HistoryModel : public TextModel {
public:
    std::string getValue(int32_t i) const override { return signals[i].value; }
    std::string getValueAt(int32_t i, int32_t n) const override {
        // The instant follows a comma, so it reads as the decimals of a number: value 1 at instant
        // 6 is "1,6", or 1.6. Results for different instants can thus be told apart.
        return signals[i].value + "," + std::to_string(n);
    }
};

// Returns an empty text when the call does not throw, which no expected message equals.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ApplicationException& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(SignalsModel, OperationsAModelDoesNotOfferNameThemselves) {
    TextModel model;
    model.signals = {{"/", "x", "1"}};
    struct Case {
        std::function<void()> call;
        const char* expected;
    };
    // The lambdas capture the model by reference, so the calls run in the loop below and not while
    // the table is built.
    const Case cases[] = {
        {[&] { model.getValue(0); }, "Internal error in SignalsModel::getValue(): Method not implemented."},
        {[&] { model.getInstantCount(); },
         "Internal error in SignalsModel::getInstantCount(): Method not implemented."},
        {[&] { model.getValueAt(0, 0); },
         "Internal error in SignalsModel::getValueAt(): Method not implemented."},
        {[&] { model.force(0, "1"); }, "Internal error in SignalsModel::force(): Method not implemented."},
        {[&] { model.unforce(0); }, "Internal error in SignalsModel::unforce(): Method not implemented."},
        {[&] { model.isForced(0); }, "Internal error in SignalsModel::isForced(): Method not implemented."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.call), c.expected);
    }
}

TEST(SignalsModel, FindsByLeafNameThenPathFilter) {
    HistoryModel model;
    model.signals = {{"/", "x", "1"}, {"/sub/", "x", "2,5"}, {"/sub/", "X", "3"}};
    // The search compares the name alone, with case, and takes the first match. A path in the text
    // is not understood, so sub/x finds nothing.
    EXPECT_EQ(model.findSignal("x"), 0);
    EXPECT_EQ(model.findSignal("sub/x"), -1);
    EXPECT_EQ(model.findSignal("Y"), -1);
    EXPECT_EQ(model.getValueByName("X"), "3");
    EXPECT_EQ(model.getValueByName("y"), "");
    // The path picks the second x, and instant -1 asks for the current value. In the next line an
    // empty path lets the first x through, and instant 4 gives "1,4".
    EXPECT_EQ(model.getValueByName("/sub/", "x", -1), "2,5");
    EXPECT_EQ(model.getValueByName("", "x", 4), "1,4");
    EXPECT_EQ(model.getValueByName("/other/", "x", -1), "");
    // Reals read from the texts take the first comma as the decimal point.
    EXPECT_EQ(model.getFloatValue(1), 2.5f);
    float values[2];
    // Reads consecutive instants from 6 on, so the texts "1,6" and "1,7" become the two numbers.
    model.getFloatValues(0, 6, values);
    EXPECT_EQ(values[0], 1.6f);
    EXPECT_EQ(values[1], 1.7f);
}
