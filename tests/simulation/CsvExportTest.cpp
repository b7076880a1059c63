/*
 * Checks the way from a value to a CSV file in stages: the text of one float, the table built from
 * a CsvSource, the source a SignalsView makes over a simulation, and the file on disk. A CsvSource
 * hands out its cells through callbacks, so a test can change one callback or the time setting and
 * ask for the text again. The tests that write files work in scratch folders and compare what is
 * read back, what was thrown and what else lies in the folder.
 */
#include "simulation/CsvExport.h"
#include "simulation/SignalsView.h"
#include "simulation/SimulationFixture.h"

#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <sys/stat.h>

TEST(CsvExport, NumbersKeepTheirShortTextOrReadBackExactly) {
    struct Case {
        float value;
        const char* text;
    };
    // 1000.001 and 1000.002 are different floats that six significant digits would both print as
    // 1000. The shorter form wins: a million becomes 1e+06, while 1234567 keeps its digits.
    const Case cases[] = {
        {0.5f, "0.5"},           {1e-07f, "1e-07"},           {42.0f, "42"},
        {-3.25f, "-3.25"},       {1e+06f, "1e+06"},           {0.0f, "0"},
        {1000.001f, "1000.001"}, {1000.002f, "1000.002"},     {1234567.0f, "1234567"},
        {0.1f, "0.1"},           {1.0f / 3.0f, "0.33333334"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csvNumber(c.value), c.text);
    }
    // Every text reads back to its float, including the awkward ones.
    for (float v : {std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min(), 16777217.0f, 3.14159274f}) {
        const std::string text = csvNumber(v);
        // from_chars leaves its target alone when it fails, and none of the values is 0, so a text
        // that can't be parsed shows up as a difference.
        float back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, v) << text;
    }
    EXPECT_EQ(csvNumber(INFINITY), "inf");
}

TEST(CsvExport, TextOfAShortRun) {
    CsvSource source;
    source.names = {"flag", "x"};
    source.instantCount = 3;
    const float x[] = {0.5f, 1000.001f, -2.0f};
    // Cells are asked for by column and instant: column 0 gives i % 2, so 0, 1, 0, and column 1
    // the text of x[i]. The lambda holds x by reference, so x has to outlive each use of the
    // source.
    source.value = [&](std::size_t column, int32_t i) {
        return column == 0 ? std::to_string(i % 2) : csvNumber(x[i]);
    };
    source.time = CsvTime::SampleTime;
    // The time cell is the instant times this step: 0, 0.001, 0.002.
    source.sampleTime = 0.001f;

    EXPECT_EQ(csvText(source, {}), "Time\tflag\tx\n0\t0\t0.5\n0.001\t1\t1000.001\n0.002\t0\t-2\n");
    // The options are, in order, the header line, the time column and the separator. Left empty,
    // as above, they give a header, a time column and tabs.
    EXPECT_EQ(csvText(source, {false, false, ';'}), "0;0.5\n1;1000.001\n0;-2\n");

    source.time = CsvTime::Instant;
    EXPECT_EQ(csvText(source, {true, true, ','}), "Time,flag,x\n0,0,0.5\n1,1,1000.001\n2,0,-2\n");

    source.time = CsvTime::FirstSignal;
    source.timeValue = [](int32_t i) { return csvNumber(10.0f + float(i)); };
    // Without names no signal column is left, so a row is its time alone, taken from timeValue:
    // 10, 11, 12.
    source.names.clear();
    EXPECT_EQ(csvText(source, {}), "Time\n10\n11\n12\n");

    source.instantCount = 0;
    EXPECT_EQ(csvText(source, {}), "Time\n");
    // With neither instants nor header the text is empty, without even a line end.
    EXPECT_EQ(csvText(source, {false, true, ','}), "");
}

// What a simulation holds is what the file gets: an int is never rounded
// through a float (16777217, 123456789), nor written in exponent form
// (1000000, 1001000), whatever its size; a bool is 0 or 1; a real keeps
// its shortest exact text.
TEST(CsvExport, ASimulationIsWrittenAsItsSignalsHoldTheirValues) {
    SimulationFixture sim;
    ASSERT_TRUE(sim.start(R"(node t(x : real) returns (a, b, c, n : int, f : bool, r : real);
let
  a = 16777217;
  b = 123456789;
  c = -2147483647;
  n = 999999 -> pre(n) + 1001;
  f = true -> not pre(f);
  r = 0.1 -> pre(r) * 3.0;
tel
)",
                          "t"))
        << sim.messageText();
    // Three instants carry n from 999999 over 1001000 to 1002001, past the size at which a float's
    // text would turn to exponent form.
    sim.run(3);
    SignalsView view;
    view.setModel(&sim.model);
    view.setPath("/");
    CsvSource source = view.csvSource();
    const std::string text = csvText(source, {true, false, ','});
    // Row by row, whatever order the list shows the signals in.
    const std::map<std::string, Trace> expected = {
        {"a", {"16777217", "16777217", "16777217"}},
        {"b", {"123456789", "123456789", "123456789"}},
        {"c", {"-2147483647", "-2147483647", "-2147483647"}},
        {"n", {"999999", "1001000", "1002001"}},
        {"f", {"1", "0", "1"}},
        {"r", {"0.1", "0.3", "0.90000004"}},
        {"x", {"0", "0", "0"}},
    };
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.emplace_back();
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            lines.back().push_back(field);
        }
    }
    // A header and three instants make four lines. This must hold before the loop below, which
    // reads lines[i + 1] up to index 3.
    ASSERT_EQ(lines.size(), 4u) << text;
    // Columns that aren't expected are skipped, so a missing signal would go unnoticed without
    // this count of the ones that matched.
    std::size_t found = 0;
    for (std::size_t column = 0; column < lines[0].size(); ++column) {
        // The compiler's own signals of the expressions are listed too.
        const auto values = expected.find(lines[0][column]);
        if (values == expected.end()) {
            continue;
        }
        SCOPED_TRACE(lines[0][column]);
        ++found;
        for (std::size_t i = 0; i < values->second.size(); ++i) {
            EXPECT_EQ(lines[i + 1][column], values->second[i]) << text;
        }
    }
    EXPECT_EQ(found, expected.size()) << text;
    // The Value column of the tab says the same of an int.
    for (int32_t i = 0; i < sim.model.getSignalCount(); ++i) {
        if (sim.model.getName(i) == "b") {
            // The float nearest to 123456789 is 123456792, so a detour through float would show in
            // either text.
            EXPECT_EQ(sim.model.getValueAt(i, 0), "123456789");
            EXPECT_EQ(sim.model.getHeldTextAt(i, 0), "123456789");
        }
    }
}

TEST(CsvExport, FileIsWrittenWholeOrNotAtAll) {
    ScratchFolder folder("quenta-csv");
    CsvSource source;
    source.names = {"x"};
    source.instantCount = 2;
    source.value = [](std::size_t, int32_t i) { return std::to_string(i); };
    const std::string path = folder.path("out.csv");
    writeCsvFile(path, source, {});
    EXPECT_EQ(readTextFile(path), "Time\tx\n0\t0\n1\t1\n");

    // A value the model cannot give fails before the old file is touched.
    source.value = [](std::size_t, int32_t) -> std::string { throw ApplicationException("no value"); };
    EXPECT_THROW(writeCsvFile(path, source, {}), ApplicationException);
    EXPECT_EQ(readTextFile(path), "Time\tx\n0\t0\n1\t1\n");

    try {
        // The source is empty, so the missing folder is what has to raise the exception. If the
        // write returns, ADD_FAILURE records it without throwing and the catch block is not
        // entered.
        writeCsvFile(folder.path("missing/out.csv"), CsvSource{}, {});
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const ApplicationException& e) {
        // The folder is named: a save makes its new file there first.
        EXPECT_EQ(std::string(e.what()), "Failed to create a file in " + folder.path("missing/") +
                                             " to save " + folder.path("missing/out.csv") +
                                             ": No such file or directory");
    }
}

TEST(CsvExport, ANewFileIsNeverMadeThroughALinkThatLeadsNowhere) {
    ScratchFolder folder("quenta-csv-link");
    ScratchFolder elsewhere("quenta-csv-elsewhere");
    const std::string path = folder.path("out.csv");
    // Opening this link for writing with permission to create would make planted.csv in the other
    // folder. The checks below look at both ends: nothing appeared there, and the link itself was
    // not replaced.
    std::filesystem::create_symlink(elsewhere.path("planted.csv"), path);
    EXPECT_EQ(thrownText([&] { writeExportFile(path, "Time\n"); }),
              "Failed to open " + path + " for writing: it is a link to a file that does not exist");
    EXPECT_TRUE(entriesOf(elsewhere.dir()).empty());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    // A name nothing has is made anew, with the usual mode and nothing left beside it.
    writeExportFile(folder.path("new.csv"), "Time\n");
    EXPECT_EQ(readBinaryFile(folder.path("new.csv")), "Time\n");
    // The mask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this is 0644. A temporary file made by mkstemp and renamed into place
    // would keep 0600 instead.
    EXPECT_EQ(std::filesystem::status(folder.path("new.csv")).permissions(),
              std::filesystem::perms(0666 & ~mask));
    EXPECT_EQ(entriesOf(folder.dir()), (std::vector<std::string>{"new.csv", "out.csv"}));
}
