/*
 * Checks how recorded signals are loaded from raw float logs and from text tables, and what the
 * loaded model then answers to views. Most tests take the same path: a small input is written to a
 * scratch folder, a fresh model reads it once, and its names and rows are flattened for one
 * comparison, or the whole thrown message is compared. Tests of the size limit either rely on the
 * model's default or set an Options object before reading. The last test also runs MsParser and
 * works with forked processes, since a reader that blocks would otherwise hang the whole run.
 */
#include "simulation/DatafileModel.h"
#include "foundation/Options.h"
#include "simulation/MsParser.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The floats' raw bytes in the machine's own order, four for each value. They travel as a
// std::string because its length survives zero bytes: 0.0f alone is four of them.
std::string floats(const std::vector<float>& values) {
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Names in signal order, so that one comparison covers their number, order and spelling.
std::vector<std::string> names(const DatafileModel& model) {
    std::vector<std::string> result;
    for (int32_t i = 0; i < model.getSignalCount(); ++i) {
        result.push_back(model.getName(i));
    }
    return result;
}

/// Every value text, row by row, "|" between rows.
std::string rows(const DatafileModel& model) {
    std::string text;
    // Separators go before each row and cell but the first, so two rows of two read "0 1.5|0.01
    // -2". A model without instants gives an empty text.
    for (int32_t n = 0; n < model.getInstantCount(); ++n) {
        text += n ? "|" : "";
        for (int32_t i = 0; i < model.getSignalCount(); ++i) {
            text += (i ? " " : "") + model.getValueAt(i, n);
        }
    }
    return text;
}

} // namespace

TEST(DatafileModel, BinaryLogWithDescription) {
    ScratchFolder folder("quenta-dat");
    // Sixteen bytes shared by two named signals make two instants: 0 and 1.5, then 0.01 and -2.
    folder.write("log.dat", floats({0.0f, 1.5f, 0.01f, -2.0f}));
    // There is no names(3), and the list ends at that gap: "lost" is dropped. Were it counted, the
    // same four floats would no longer make two rows of two.
    folder.write("log.ms", "names(1) = \"time\"; names(2) = \"speed\"; names(4) = \"lost\";");
    DatafileModel model;
    ASSERT_TRUE(model.readWithMsFile(folder.path("log.ms"), folder.path("log.dat")));
    EXPECT_EQ(model.getFileName(), folder.path("log.ms"));
    EXPECT_EQ(names(model), (std::vector<std::string>{"time", "speed"}));
    EXPECT_EQ(rows(model), "0 1.5|0.01 -2");
    EXPECT_EQ(model.getFullName(1), "/speed");
    EXPECT_EQ(model.getPath(1), "/");
    EXPECT_EQ(model.getKind(1), 2);
    EXPECT_EQ(model.getType(1), ScalarType::Real);
    EXPECT_FALSE(model.isDynamic());
    // The first column rises from 0 to 0.01, which is what makes it a time axis.
    EXPECT_TRUE(model.hasTimeAxis());
    // A model read from a file has recorded instants but no running value, so asking for the
    // current value or forcing one throws instead of answering.
    EXPECT_EQ(thrownText([&] { model.getValue(0); }),
              "Internal error in DatafileModel::getValue(): Call of getValue() to non-dynamic model.");
    EXPECT_EQ(thrownText([&] { model.force(0, "1"); }),
              "Internal error in DatafileModel::force(): Call of force() to non-dynamic model.");
}

TEST(DatafileModel, BinaryLogErrors) {
    ScratchFolder folder("quenta-dat");
    folder.write("twelve.dat", floats({1, 2, 3}));
    folder.write("empty.dat", "");
    folder.write("empty.ms", "# nothing\n");
    struct Case {
        const char* file;
        // The count the caller claims. An instant takes four bytes for each signal, so the twelve
        // bytes fit 3 signals once but can't be shared out among 2, which need 8 at a time.
        uint32_t signals;
        std::string expected;
    };
    const std::string twelve = folder.path("twelve.dat");
    const Case cases[] = {
        {"twelve.dat", 3, "(nothing thrown)"},
        {"twelve.dat", 2,
         "File size of " + twelve + " does not match signal count. (12 not divisible by 2 * 4)"},
        {"twelve.dat", 0, "No signals when opening " + twelve + "."},
        {"empty.dat", 1, folder.path("empty.dat") + " empty, or file size could not be retrieved."},
        {"none.dat", 1, "Failed to open " + folder.path("none.dat") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        DatafileModel model;
        EXPECT_EQ(thrownText([&] { model.readWithSignalCount(folder.path(c.file), c.signals); }), c.expected);
    }
    DatafileModel counted;
    counted.readWithSignalCount(twelve, 3);
    // A bare count brings no names, so they are made up, numbered from 1 although signals are
    // indexed from 0.
    EXPECT_EQ(names(counted), (std::vector<std::string>{"Signal1", "Signal2", "Signal3"}));
    EXPECT_EQ(counted.getInstantCount(), 1);
    // One instant is too few to show a rising first column.
    EXPECT_FALSE(counted.hasTimeAxis());
    DatafileModel described;
    // A description that names nothing amounts to a count of 0 and ends in the same message as
    // that case above.
    EXPECT_EQ(thrownText([&] { described.readWithMsFile(folder.path("empty.ms"), twelve); }),
              "No signals when opening " + twelve + ".");
}

TEST(DatafileModel, BinaryLogAboveTheLimitIsRefused) {
    ScratchFolder folder("quenta-dat");
    // Writing only the last byte gives the file its full size without producing the data before
    // it. The size is 67108864 bytes plus one float, still divisible by 4, so it is the limit that
    // refuses it and not the check against the signal count.
    std::ofstream(folder.path("big.dat"), std::ios::binary).seekp(67108864 + 4 - 1).put('\0');
    DatafileModel model;
    EXPECT_EQ(thrownText([&] { model.readWithSignalCount(folder.path("big.dat"), 1); }),
              "Signals data buffer reached maximum size. Open the Options dialog (Tools|Options...) to "
              "increase the "
              "maximum buffer size and try again.");
}

TEST(DatafileModel, TextTables) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
        const char* rows;
    };
    // Where the separator is a semicolon or a tab, a comma inside a cell is a decimal point: 1,5
    // reads as 1.5. Characters that don't fit an identifier are dropped from names, so "speed
    // (km/h)" becomes speedkmh. An empty header cell makes no column, so in "a,,b" the second
    // value belongs to b. A cell that is empty or no number reads as 0.
    const Case cases[] = {
        {"a;b\n1,5;2\n", {"a", "b"}, "1.5 2"},
        {"time,speed (km/h)\r\n0,1\r\n", {"time", "speedkmh"}, "0 1"},
        {"a,,b\n1,2\n", {"a", "b"}, "1 2"},
        {"a,b,c\n1,,3\n", {"a", "b", "c"}, "1 0 3"},
        // A short line fills its missing cells with 0; the unfinished last line is no instant.
        {"a,b,c\n1\n4,5,6\n7,8", {"a", "b", "c"}, "1 0 0|4 5 6"},
        {"\n\n  x\ty\n\n 1\t 2 \n\n3\t4\n", {"x", "y"}, "1 2|3 4"},
        {"a,b\n", {"a", "b"}, ""},
        {"a;b\n1,5;x\n", {"a", "b"}, "1.5 0"},
        {"a\tb\n1,2\t3\n", {"a", "b"}, "1.2 3"},
        // A byte-order mark first is no field; lone CRs end lines as LF and CR LF do.
        {"\xEF\xBB\xBF\nx,y\n1,2\n", {"x", "y"}, "1 2"},
        {"\xEF\xBB\xBF\"q\"\r1\r\r2\r", {"q"}, "1|2"},
        {"a,b\r1,2\r\n3,4\n5,6\r", {"a", "b"}, "1 2|3 4|5 6"},
    };
    ScratchFolder folder("quenta-csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        folder.write("t.csv", c.text);
        DatafileModel model;
        ASSERT_EQ(thrownText([&] { model.readTextFile(folder.path("t.csv")); }), "(nothing thrown)");
        EXPECT_EQ(names(model), c.names);
        EXPECT_EQ(rows(model), c.rows);
        EXPECT_EQ(model.getFileName(), folder.path("t.csv"));
    }
}

TEST(DatafileModel, MalformedTextTablesNameFileAndLine) {
    ScratchFolder folder("quenta-csv");
    const std::string path = folder.path("t.csv");
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"a,,b\n1,2,3\n", "Column without header in " + path + ", line 2."},
        {"a,b\r\n1,2\r\n\r\n1,2,\r\n", "Column without header in " + path + ", line 4."},
        // Lines counted as they are read: at LF, CR LF or a lone CR, also inside quotes.
        {"a,b\r1,2\r\r1,2,\r", "Column without header in " + path + ", line 4."},
        {"\"a\r\r\nb\",c\n\r1,2\r\n3,4,5", "Column without header in " + path + ", line 6."},
        {"a,b\n\r\n\r1,2,3\n", "Column without header in " + path + ", line 4."},
        // A CR LF whose CR ends the first block of 64 KiB read and whose LF begins the next.
        {"a,b\r\n1," + std::string(65526, ' ') + "2\r\n3,4,5\r\n",
         "Column without header in " + path + ", line 3."},
        {"a,123\n1,2\n", "First line of " + path + " must be identifiers."},
        {"a,b", path + " contains no data."},
        {"", path + " contains no data."},
    };
    for (const Case& c : cases) {
        // One case is over 64 KiB long, so only the start of the text goes into the trace.
        SCOPED_TRACE(c.text.substr(0, 40));
        folder.write("t.csv", c.text);
        DatafileModel model;
        EXPECT_EQ(thrownText([&] { model.readTextFile(path); }), c.expected);
    }
}

TEST(DatafileModel, TimeAxisOnlyForAStrictlyIncreasingFirstColumn) {
    struct Case {
        const char* text;
        bool timeAxis;
    };
    // One row proves nothing, a repeated time (0, 1, 1) is not strictly increasing, and neither is
    // a falling one (0, 2, 1). A nan compares false with everything, so it can't continue a rise
    // either.
    const Case cases[] = {
        {"t,v\n0,1\n0.5,2\n1,3\n", true}, {"t,v\n0,1\n", false},        {"t,v\n0,1\n1,2\n1,3\n", false},
        {"t,v\n0,1\n2,2\n1,3\n", false},  {"t,v\n0,1\nnan,2\n", false},
    };
    ScratchFolder folder("quenta-csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        folder.write("t.csv", c.text);
        DatafileModel model;
        model.readTextFile(folder.path("t.csv"));
        EXPECT_EQ(model.hasTimeAxis(), c.timeAxis);
    }
}

TEST(DatafileModel, ValuesForViewsAndReferences) {
    ScratchFolder folder("quenta-csv");
    folder.write("t.csv", "v,w\n1,3e38\n2,nan\n");
    DatafileModel model;
    model.readTextFile(folder.path("t.csv"));
    float values[2];
    // Reads two instants of signal 1 from instant 0 on. For views 3e38 is cut to 1e37, while nan
    // passes through unchanged.
    model.getFloatValues(1, 0, values);
    EXPECT_EQ(values[0], 1e37f);
    EXPECT_TRUE(std::isnan(values[1]));
    EXPECT_EQ(model.referenceValue(0, 0), 1.0f);
    EXPECT_EQ(model.referenceValue(0, 1), 2.0f);
    // The table ends at instant 1; an instant beyond it gets the last value, 2.
    EXPECT_EQ(model.referenceValue(0, 5), 2.0f);
    EXPECT_EQ(model.findSignal("w"), 1);
    // Names are matched with their case, and -1 means no such signal.
    EXPECT_EQ(model.findSignal("W"), -1);
}

TEST(DatafileModel, AFieldALineOrColumnsBeyondTheBufferOptionAreRefusedNamingWhich) {
    ScratchFolder folder("quenta-csv-bound");
    const std::string path = folder.path("t.csv");
    Options options;
    // A small limit lets 5000 bytes stand for a huge file. The options are declared outside the
    // loop, so they outlive each model that is given their address.
    options.maxsimulatordatasize = 4096;
    // Shared end of the messages for fields and lines. Five thousand digits or quoted letters are
    // refused as a field, but 5000 spaces before a value as a line, since that padding is not part
    // of the field. The 4000 spaces with "1,2" make 4003 bytes and pass.
    const std::string limit =
        " is longer than 4096 bytes, the maximum signals data buffer size (Tools|Options...).";
    std::string columns;
    // The header c0 to c99 is only 389 bytes long, so the refusal comes from the number of columns
    // and not from the length of the line.
    for (int i = 0; i < 100; ++i) {
        columns += (i ? ",c" : "c") + std::to_string(i);
    }
    struct Case {
        std::string text;
        std::string expected;
    };
    // Without a bound each of these is read into memory until it runs out
    // (a file of gigabytes without a line break).
    const Case cases[] = {
        {"a,b\n1,2\n" + std::string(5000, '7'), path + ": a field in line 3" + limit},
        {"a,b\r1,2\r" + std::string(5000, '7'), path + ": a field in line 3" + limit},
        {"a\n\"" + std::string(5000, 'q') + "\"\n", path + ": a field in line 2" + limit},
        {"a\n" + std::string(5000, ' ') + "1\n", path + ": line 2" + limit},
        {std::string(5000, ' ') + "a\n1\n", path + ": line 1" + limit},
        {columns + "\n", "Signals data buffer reached maximum size. Open the Options dialog "
                         "(Tools|Options...) to increase the "
                         "maximum buffer size and try again."},
        // Within the bounds, as long as a line break comes.
        {"a,b\n" + std::string(4000, ' ') + "1,2\n", "(nothing thrown)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        folder.write("t.csv", c.text);
        DatafileModel model;
        // Must come before the read, which otherwise goes by the default limit, far above 5000
        // bytes.
        model.setOptions(&options);
        EXPECT_EQ(thrownText([&] { model.readTextFile(path); }), c.expected);
    }
}

TEST(DatafileModel, EveryReaderRefusesAFifoAndNeverBlocksOnALinkSwappedToOne) {
    ScratchFolder folder("quenta-swap");
    // Eight bytes: a table of two columns, two floats, a description without names.
    folder.write("table", "a,b\n1,2\n");
    // Opening a FIFO for reading normally waits until some process opens it for writing. None does
    // here, so a reader that opens it that way never returns.
    ASSERT_EQ(::mkfifo(folder.path("pipe").c_str(), 0644), 0);
    const std::string link = folder.path("data");
    using Reader = std::function<void(const std::string&)>;
    // Each call makes its own model or parser, so no state passes from one read to the next.
    const std::vector<Reader> readers = {
        [](const std::string& path) { DatafileModel().readTextFile(path); },
        [](const std::string& path) { DatafileModel().readWithSignalCount(path, 1); },
        [](const std::string& path) { MsParser().parseFile(path); },
    };
    for (const Reader& read : readers) {
        EXPECT_EQ(thrownText([&] { read(folder.path("pipe")); }),
                  folder.path("pipe") + " is not a regular file.");
    }

    // A second process swaps the link between the table and the FIFO for as
    // long as the readers run.
    std::filesystem::create_symlink("table", link);
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The new link is made under a second name and renamed over the old one. As rename
        // replaces its target in one step, the link exists at each moment; removing and remaking
        // it in place would leave gaps in which a reader finds no file.
        const std::string next = folder.path("next");
        // Starts with the FIFO, because the link points to the table at first. The loop ends only
        // when a call fails; otherwise the process runs until it is killed.
        for (bool pipe = true;; pipe = !pipe) {
            ::unlink(next.c_str());
            if (::symlink(pipe ? "pipe" : "table", next.c_str()) != 0 ||
                ::rename(next.c_str(), link.c_str()) != 0) {
                ::_exit(1);
            }
        }
    }
    // The readers run in a child of their own, so that one that blocks ends at the alarm.
    const pid_t reading = ::fork();
    if (reading == 0) {
        ::alarm(60);
        // Both outcomes are right, depending on where the link pointed, but each has to occur at
        // least once in the 3000 reads. Exit code 0 says so, 2 means some other message came, and
        // 3 that the readers met only one of the two targets, which would prove nothing about the
        // swap.
        int read = 0;
        int refused = 0;
        for (int round = 0; round < 1000; ++round) {
            for (const Reader& reader : readers) {
                const std::string thrown = thrownText([&] { reader(link); });
                if (thrown == "(nothing thrown)") {
                    ++read;
                } else if (thrown == link + " is not a regular file.") {
                    ++refused;
                } else {
                    std::fprintf(stderr, "unexpected: %s\n", thrown.c_str());
                    ::_exit(2);
                }
            }
        }
        ::_exit(read > 0 && refused > 0 ? 0 : 3);
    }
    int status = 0;
    ::waitpid(reading, &status, 0);
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    // If the alarm ends the child, it dies from a signal and has no exit code. The swapper is
    // killed and reaped before this check, so a failure here leaves no process running.
    ASSERT_TRUE(WIFEXITED(status)) << "a reader blocked on the FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
