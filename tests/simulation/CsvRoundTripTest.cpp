// A data file exported from its signals tab reads back as the same table:
// names that hold a separator stay one column, and values beyond the limit
// the views draw at keep what they are.

#include "simulation/CsvExport.h"
#include "simulation/DatafileModel.h"
#include "simulation/SignalsView.h"
#include "simulation/SimulationFixture.h"

#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CsvRoundTrip, NamesWithSeparatorsAndValuesBeyondTheViewLimitReadBack) {
    ScratchFolder folder("csv-round-trip");
    // Written by hand as another program would: quoted names, one holding a quote.
    folder.write("in.csv", "\"speed, km/h\";\"say \"\"hi\"\"\";gear\n1;3e38;2\n2;-inf;3\n");
    DatafileModel in;
    ASSERT_TRUE(in.readTextFile(folder.path("in.csv")));
    ASSERT_EQ(in.getSignalCount(), 3);
    EXPECT_EQ(in.getValueAt(2, 1), "3");

    for (const char separator : {',', ';', '\t'}) {
        SCOPED_TRACE(separator);
        SignalsView view;
        view.setModel(&in);
        view.setPath("/");
        CsvSource source = view.csvSource();
        source.names = {"speed, km/h", "say \"hi\"", "gear"};
        const std::string out = folder.path("out.csv");
        writeCsvFile(out, source, {true, false, separator});
        const std::string text = readBinaryFile(out);
        EXPECT_NE(text.find("\"speed, km/h\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"say \"\"hi\"\"\""), std::string::npos) << text;

        DatafileModel back;
        ASSERT_TRUE(back.readTextFile(out));
        ASSERT_EQ(back.getSignalCount(), 3);
        EXPECT_EQ(back.getName(2), in.getName(2));
        EXPECT_EQ(back.getName(0), in.getName(0));
        // The values held, not the ±1e37 the plot is drawn with.
        EXPECT_EQ(back.getHeldValueAt(1, 0), 3e38f);
        EXPECT_EQ(back.getHeldValueAt(1, 1), -std::numeric_limits<float>::infinity());
        EXPECT_EQ(back.getHeldValueAt(2, 0), 2.0f);
        EXPECT_EQ(back.getHeldValueAt(2, 1), 3.0f);
    }
    EXPECT_EQ(csvName("plain"), "plain");
    EXPECT_EQ(csvName(" lead"), "\" lead\"");
}

// A simulation's ints and bools go to the file as the digits they are and
// come back as the same numbers wherever a single holds them; the digits
// of an int beyond 2^24 stay in the file for any reader that takes ints.
TEST(CsvRoundTrip, IntsAndBoolsOfASimulationReadBackAsTheyWere) {
    SimulationFixture sim;
    ASSERT_TRUE(sim.start(R"(node t(x : int) returns (big, count : int, on : bool);
let
  big = -2147483647 -> pre(big) + 123456789;
  count = 999998 -> pre(count) + 1;
  on = false -> not pre(on);
tel
)",
                          "t"))
        << sim.messageText();
    sim.run(4);
    SignalsView view;
    view.setModel(&sim.model);
    view.setPath("/");
    ScratchFolder folder("csv-round-trip-ints");
    const std::string out = folder.path("ints.csv");
    writeCsvFile(out, view.csvSource(), {true, true, ';'});
    const std::string text = readBinaryFile(out);
    for (const char* digits : {";-2147483647;", ";-2024026858;", ";1000000;", ";1000001;"}) {
        EXPECT_NE(text.find(digits), std::string::npos) << digits << " in\n" << text;
    }
    EXPECT_EQ(text.find("e+"), std::string::npos) << text;

    DatafileModel back;
    ASSERT_TRUE(back.readTextFile(out));
    ASSERT_EQ(back.getInstantCount(), 4);
    int32_t compared = 0;
    for (int32_t column = 0; column < back.getSignalCount(); ++column) {
        const std::string& name = back.getName(column);
        if (name != "x" && name != "big" && name != "count" && name != "on") {
            continue;
        }
        const int32_t signal = sim.model.findSignal(name);
        ASSERT_GE(signal, 0) << name;
        SCOPED_TRACE(back.getName(column));
        for (int32_t i = 0; i < 4; ++i) {
            const std::string held = sim.model.getValueAt(signal, i);
            if (name != "big") {
                EXPECT_EQ(back.getHeldValueAt(column, i), float(std::stol(held)));
            }
            EXPECT_EQ(back.getHeldTextAt(column, i), exactText(float(std::stol(held))));
        }
        ++compared;
    }
    EXPECT_EQ(compared, 4); // x, big, count and on
}

} // namespace
