/*
 * Checks the reader and the writer of assignments such as names(1) = "time"; against each other.
 * The parser cases compare the whole map of stored values, so a statement that should have been
 * dropped shows up as well. The writer case checks the exact text first, then saves it and parses
 * the file again.
 */
#include "simulation/MsParser.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using Values = std::map<std::string, std::string>;

TEST(MsParser, StoresQuotedAssignmentsAndReadsOverTheRest) {
    struct Case {
        const char* text;
        Values expected;
    };
    // Keys are stored in one form: index -1 becomes the bare name and 01 becomes 1. A later
    // assignment to the same key replaces the earlier one.
    const Case cases[] = {
        {"", {}},
        {"# only a comment\n#another", {}},
        {"names(1) = \"time\"; units(1) = \"sec\";\ndata.names = names;   # Log data\n",
         {{"names(1)", "time"}, {"units(1)", "sec"}}},
        {"names(1) = \"a\" ; names(1) = \"b\";", {{"names(1)", "b"}}},
        {"name(-1) = \"x\"; names(01) = \"y\";", {{"name", "x"}, {"names(1)", "y"}}},
        // The missing ";" abandons the first statement and consumes the word of the second.
        {"names(1) = \"a\" names(2) = \"b\";", {}},
        {"names(1) = \"two\r\nlines\";", {{"names(1)", "two\r\nlines"}}},
        {"names ( 2 ) = \"v\" ;\n\tk=\"w\";", {{"names(2)", "v"}, {"k", "w"}}},
        {"a = \"1\"; # c\nb = # c\n \"2\"; c = \"3\";", {{"a", "1"}, {"c", "3"}}},
        {"x = \"unterminated", {}},
        // Written by an editor that puts a byte-order mark first, or ends lines with a lone CR.
        {"\xEF\xBB\xBFnames(1) = \"t\";\r# c\rnames(2) = \"v\";", {{"names(1)", "t"}, {"names(2)", "v"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MsParser parser;
        parser.parseText(c.text);
        EXPECT_EQ(parser.getValues(), c.expected);
    }
}

TEST(MsParser, FilesThatCannotBeOpenedAreErrors) {
    ScratchFolder folder("quenta-ms");
    MsParser parser;
    EXPECT_EQ(thrownText([&] { parser.parseFile(folder.path("none.ms")); }),
              "Failed to open " + folder.path("none.ms") + ": No such file or directory");
    EXPECT_EQ(parser.getValue("names(1)"), "");
}

TEST(MsWriter, WritesWhatTheReaderStoresWithCrLfLines) {
    ScratchFolder folder("quenta-ms");
    MsWriter writer;
    // The line end inside the comment becomes a blank; otherwise "now" would start a line of its
    // own outside the comment.
    writer.line("# Generated\nnow");
    writer.assign("names", 1, "time");
    // A quote would end the text early, so it is written as a blank: speed "x" becomes speed, two
    // blanks, x and one blank.
    writer.line(MsWriter::statement("names", 2, "speed \"x\"") + " " +
                MsWriter::statement("units", 2, "m/s"));
    // Index -1 writes the name without parentheses, and CR and LF turn into one blank each.
    writer.assign("cond", -1, "line\r\nbreak");
    EXPECT_EQ(writer.getText(),
              "# Generated now\r\nnames(1) = \"time\";\r\nnames(2) = \"speed  x \"; units(2) = "
              "\"m/s\";\r\ncond = \"line  break\";\r\n");
    writer.save(folder.path("log.ms"));
    MsParser parser;
    parser.parseFile(folder.path("log.ms"));
    EXPECT_EQ(
        parser.getValues(),
        (Values{
            {"names(1)", "time"}, {"names(2)", "speed  x "}, {"units(2)", "m/s"}, {"cond", "line  break"}}));
    EXPECT_EQ(thrownText([] { MsWriter::statement("a b", 1, "x"); }),
              "Internal error in MsWriter::statement(): Name a b is not a word.");
}
