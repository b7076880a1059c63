// A data file exported from its signals tab reads back as the same table:
// names that hold a separator stay one column, and values beyond the limit
// the views draw at keep what they are.

#include "simulation/CsvExport.h"
#include "simulation/DatafileModel.h"
#include "simulation/SignalsView.h"

#include "foundation/Files.h"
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

} // namespace
