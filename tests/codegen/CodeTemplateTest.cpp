/*
 * Checks the template side of code generation, from finding a key in one line up to writing a
 * whole output file. The early tests call the free functions directly with tables of cases: key
 * search, line expansion, line splitting and path resolution. Between them, full generators run
 * over the shipped templates to show that the kind of line end does not change the output. The
 * later tests drive a TemplateRun in the order it needs, openTemplate, then expand, then finish,
 * and compare both the file on disk and the reported messages. Failures must leave an existing
 * output as it was.
 */
#include "codegen/CodeTemplate.h"
#include "CodegenFixture.h"
#include "codegen/VhdlGenerator.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using testing_codegen::messageLines;

namespace {

/// Runs `body` as a user without privileges, in a child process when the
/// test runs as the superuser (who passes every permission check); returns
/// its result, or -1 when the child could not become that user.
template <typename Body> int asUserWithoutPrivileges(Body body) {
    // Permission bits already apply to an ordinary user, so the body runs in this process and its
    // result comes back directly.
    if (::geteuid() != 0) {
        return body();
    }
    const pid_t child = ::fork();
    // The child leaves through _exit on both paths. Returning instead would let it carry on with
    // the remaining tests as a second runner, and a plain exit would flush output buffers copied
    // from the parent.
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The group has to change first: once the user id is dropped, the process no longer has
        // the right to change its group.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(255);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit status carries only eight bits and 255 is taken for the failed switch, so a body
    // must return 0 to 254. A child ended by a signal also gives -1.
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// A key is a pair of percent signs with only upper-case letters and underscores between them in
// these cases; a lower-case letter or a blank abandons the candidate. Nothing at all between the
// signs still counts, so "a %% b" yields "%%" at 2.
TEST(TemplateKeys, FindsTheFirstWellFormedKey) {
    struct Case {
        const char* line;
        const char* key; // empty: no key
        std::size_t position;
    };
    const Case cases[] = {
        {"int x[%NUMBER_INT%];", "%NUMBER_INT%", 6},
        {"100%", "", 0},
        {"%abc% and %", "", 0},
        {"%Number_Int%", "", 0},
        {"%A B%", "", 0},        // abandoned at the blank; the last "%" is dropped at the end
        {"%x%KEY%", "%KEY%", 2}, // "x" abandons the first; the second "%" opens a new one
        {"a %% b", "%%", 2},
        {"%A_B%%C%", "%A_B%", 0},
        {"% %NAME%", "%NAME%", 2}, // the blank abandons "%" without opening; the next "%" opens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string key;
        // No case expects 99, so a search that reports success without setting the position fails
        // the comparison.
        std::size_t position = 99;
        bool found = findTemplateKey(c.line, key, position);
        EXPECT_EQ(found, *c.key != '\0');
        if (found) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(position, c.position);
        }
    }
}

// Keys are replaced from left to right, and the class of each key decides what happens to the rest
// of its line.
TEST(TemplateKeys, ExpandLinesByKeyClass) {
    TemplateKeyTable keys;
    keys["%N%"] = TemplateKey::inlineText("3");
    keys["%LONG%"] = TemplateKey::inlineText("%N%"); // inserted text is searched again from the start
    keys["%E%"] = TemplateKey::empty();
    keys["%YES%"] = TemplateKey::conditional(true);
    keys["%NO%"] = TemplateKey::conditional(false);
    // A block key writes the line once per item, with the item in place of the key. The text
    // before the key is already expanded by then, while the text after it is copied as it stands:
    // "  %N% %ITEMS% %N%" gives "  3 a %N%" and "  3 b %N%".
    keys["%ITEMS%"] = TemplateKey::blockOf([](std::string& out, const std::string& line, std::size_t p) {
        for (const char* item : {"a", "b"}) {
            writeBlockLine(out, line, p, item);
        }
    });
    // A block that writes nothing removes its whole line, including the text around the key.
    keys["%NONE%"] = TemplateKey::blockOf([](std::string&, const std::string&, std::size_t) {});
    struct Case {
        const char* line;
        const char* output;
        std::vector<std::string> messages;
    };
    // A false condition drops the plain text after it, yet a block key further on in the same line
    // still writes its items. An unknown key is reported and removed, and expansion goes on behind
    // it, whereas text that is no well-formed key stays without a message.
    const Case cases[] = {
        {"x[%N%] y[%N%]", "x[3] y[3]\n", {}},
        {"%LONG%!", "3!\n", {}},
        {"%E%", "\n", {}},
        {"%YES%kept", "kept\n", {}},
        {"%NO%dropped %N%", "", {}},
        {"  %N% %ITEMS% %N%", "  3 a %N%\n  3 b %N%\n", {}},
        {"%NONE% gone", "", {}},
        {"%NO%%ITEMS%", "a\nb\n", {}},
        {"50%% off", "50 off\n", {"4010 Unknown key %%. [|]"}},
        {"%BAD% %N%", " %N%\n", {"4010 Unknown key %BAD%. [|]"}},
        {"%Mixed% %n% 100%", "%Mixed% %n% 100%\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CompilerMessages messages;
        std::string output;
        expandTemplateLine(c.line, keys, output, messages, 4010);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(messageLines(messages), c.messages);
    }
}

// A line end closes a line rather than separating two, so "a\nb\n" has two lines and not a third
// empty one. CR LF counts as one end, but two CRs in a row enclose an empty line. A NUL cuts off
// the rest of its own line only: "ab\0cd" becomes "ab", and "ef" still follows.
TEST(TemplateFiles, SplitIntoLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Long enough to show that a line is not broken up at some small buffer size.
    const std::string longLine(1000, 'x');
    const Case cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        // Every line end of the other readers: a lone CR too, mixed as an editor may leave them.
        {"a\rb\r", {"a", "b"}},
        {"a\r\rb\n\r\nc", {"a", "", "b", "", "c"}},
        {"\r\n\r", {"", ""}},
        {std::string("ab\0cd\nef", 8), {"ab", "ef"}},
        {longLine + "\nnext\n", {longLine, "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(splitTemplateLines(c.text), c.lines);
    }
}

/// The template text with every LF replaced by `lineEnd`.
std::string withLineEnds(const std::string& text, const std::string& lineEnd) {
    std::string changed;
    for (char c : text) {
        changed += c == '\n' ? lineEnd : std::string(1, c);
    }
    return changed;
}

// Uses the output from the LF template as the reference, then generates again from the same text
// with CR LF and with lone CR. The asserts leave only this function, so the calling test goes on
// with its next template.
template <class Generator>
void expectTheSameWithEveryLineEnd(const char* shipped, const CodeGeneratorSettings& settings) {
    SCOPED_TRACE(shipped);
    testing_codegen::GeneratorRunOf<Generator> run(R"(
node f(a : real, k : int, c : bool) returns (y : real, n : int);
let
  y = if c then a * 2.0 else 0.0 -> pre(y);
  n = k + 1;
tel
)");
    ASSERT_EQ(run.compileMessages(), std::vector<std::string>{});
    run.settings(settings);
    const std::string lf = readBinaryFile(getProgramFolder() + "templates/" + shipped);
    // A CR already in the shipped file would spoil the reference and would be doubled by the CR LF
    // conversion.
    ASSERT_EQ(lf.find('\r'), std::string::npos);
    const std::string expected = run.run("f", lf);
    // Guards against a comparison that proves nothing: if generation failed each time, the outputs
    // would be equally empty.
    ASSERT_GT(expected.size(), 1000u);
    for (const char* lineEnd : {"\r\n", "\r"}) {
        // For the lone CR, index 1 is the terminating zero, which selects the second label.
        SCOPED_TRACE(lineEnd[1] ? "CR LF" : "CR");
        EXPECT_EQ(run.run("f", withLineEnds(lf, lineEnd)), expected);
        EXPECT_EQ(run.messages(), std::vector<std::string>{"0 Successfully generated " +
                                                           run.folder().path("out.c") + ". [f|]"});
    }
}

TEST(TemplateFiles, TheShippedTemplatesGenerateTheSameWithEveryLineEnd) {
    for (const char* shipped : {"model.c", "model.cpp"}) {
        expectTheSameWithEveryLineEnd<CGenerator>(shipped, {});
    }
    // The Java and C# templates go through the same generator as C, switched over by a setting.
    for (const char* shipped : {"Model.java", "Model.cs"}) {
        expectTheSameWithEveryLineEnd<CGenerator>(shipped, {{"javasyntax", "true"}});
    }
    expectTheSameWithEveryLineEnd<VhdlGenerator>("testbench.vhd", {});
}

// Backslashes become slashes, a path with a leading slash or a drive letter ignores the project
// folder, and an empty path gives the folder itself.
TEST(TemplateFiles, ResolvePathsAgainstTheProjectFolder) {
    EXPECT_EQ(resolveGeneratorPath("/p/", "templ\\c.tpl"), "/p/templ/c.tpl");
    EXPECT_EQ(resolveGeneratorPath("/p/", "/abs/c.tpl"), "/abs/c.tpl");
    EXPECT_EQ(resolveGeneratorPath("/p/", "D:\\t\\c.tpl"), "D:/t/c.tpl");
    EXPECT_EQ(resolveGeneratorPath("/p/", ""), "/p/");
}

// The member order matters: run is built from folder and messages, so both must be declared before
// it.
class TemplateRunTest : public ::testing::Test {
protected:
    ScratchFolder folder{"quenta-template"};
    CompilerMessages messages;
    // As the expected texts below show, these numbers mark, in order, a template that cannot be
    // opened, an output that cannot be opened, a failed write, an unknown key and an empty result.
    TemplateRun run{folder.folder(), TemplateMessageIds{4001, 4002, 4004, 4010, 4014}, messages};
    TemplateKeyTable keys{{"%N%", TemplateKey::inlineText("7")}};
};

// The last template line has no line end, but the output gets one.
TEST_F(TemplateRunTest, WritesTheExpansionAndReportsSuccess) {
    folder.write("t.tpl", "n = %N%;\nend");
    ASSERT_TRUE(run.openTemplate("t.tpl"));
    run.expand(keys);
    EXPECT_TRUE(run.finish("out.c", {}));
    EXPECT_EQ(readBinaryFile(folder.path("out.c")), "n = 7;\nend\n");
    EXPECT_EQ(messageLines(messages),
              std::vector<std::string>{"0 Successfully generated " + folder.path("out.c") + ". [|]"});
}

// If a lone CR did not end a line, the first text would be a single line and its false condition
// would drop the assignment too.
TEST_F(TemplateRunTest, ATemplateOfLoneCrLinesLeavesOutOnlyTheLinesOfAFalseCondition) {
    keys.emplace("%IF_NO%", TemplateKey::conditional(false));
    struct Case {
        const char* text;
        const char* output;
        std::vector<std::string> messages; ///< before the success
    };
    const Case cases[] = {
        {"%IF_NO%dropped\rn = %N%;\r", "n = 7;\n", {}},
        {"%IF_NO%a\r\n%IF_NO%b\rn = %N%;", "n = 7;\n", {}},
        // Every line left out: written, but said.
        {"%IF_NO%a\r%IF_NO%b\r",
         "",
         {"4014 The generated file out.c is empty, though its template t.tpl is not. [|]"}},
        // An empty template gives an empty file, as asked.
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        folder.write("t.tpl", c.text);
        // Each case gets its own messages and run, so that nothing reported for one text shows up
        // in the next.
        CompilerMessages own;
        TemplateRun attempt(folder.folder(), TemplateMessageIds{4001, 4002, 4004, 4010, 4014}, own);
        ASSERT_TRUE(attempt.openTemplate("t.tpl"));
        attempt.expand(keys);
        EXPECT_TRUE(attempt.finish("out.c", {}));
        EXPECT_EQ(readBinaryFile(folder.path("out.c")), c.output);
        std::vector<std::string> expected = c.messages;
        // The note about an empty file does not make the run fail: success is still reported after
        // it.
        expected.push_back("0 Successfully generated " + folder.path("out.c") + ". [|]");
        EXPECT_EQ(messageLines(own), expected);
    }
}

TEST_F(TemplateRunTest, AMissingTemplateIsNamedAsEnteredAndAnUnsetOneSaysWhereToSetIt) {
    EXPECT_FALSE(run.openTemplate("none.tpl"));
    EXPECT_FALSE(run.openTemplate(""));
    EXPECT_EQ(messageLines(messages),
              (std::vector<std::string>{
                  "4001 Could not open template file none.tpl: No such file or directory. [|]",
                  "4001 No template file is set. Choose one in Project > Settings, "
                  "on the Code Generation page. [|]"}));
}

TEST_F(TemplateRunTest, ATemplateThatCannotBeReadIsRefusedWithItsReason) {
    // A FIFO would block the generation, /dev/zero fill the memory.
    ASSERT_EQ(::mkfifo(folder.path("pipe.tpl").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", folder.path("zero.tpl"));
    std::filesystem::create_directory(folder.path("folder.tpl"));
    // 16 shifted left by 20 is 16777216, so this file is one byte over the limit named in the
    // message.
    folder.write("big.tpl", std::string((std::size_t(16) << 20) + 1, 'x'));
    folder.write("closed.tpl", "%N%\n");
    ::chmod(folder.path("closed.tpl").c_str(), 0);
    struct Case {
        const char* setting;
        const char* reason;
    };
    const Case cases[] = {
        {"pipe.tpl", "it is not a regular file"},
        {"zero.tpl", "it is not a regular file"},
        {"folder.tpl", "it is not a regular file"},
        {"big.tpl", "it is larger than 16777216 bytes, the most read of such a file"},
        {"closed.tpl", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const std::string expected =
            std::string("4001 Could not open template file ") + c.setting + ": " + c.reason + ". [|]";
        // The superuser reads any file: the unreadable one is tried as another user.
        const int status = asUserWithoutPrivileges([&] {
            // Messages collected in a child process are lost with it, so the comparison happens
            // inside the body and only 0 or 1 is handed back.
            CompilerMessages own;
            TemplateRun attempt(folder.folder(), TemplateMessageIds{4001, 4002, 4004, 4010, 4014}, own);
            const bool opened = attempt.openTemplate(c.setting);
            return !opened && messageLines(own) == std::vector<std::string>{expected} ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << expected;
    }
}

// The key %X% is not in the table, and that error from expand is enough for finish to refuse to
// write.
TEST_F(TemplateRunTest, AnErrorLeavesTheOldOutputUntouched) {
    folder.write("t.tpl", "%N% %X%\n");
    folder.write("out.c", "old");
    ASSERT_TRUE(run.openTemplate("t.tpl"));
    run.expand(keys);
    EXPECT_FALSE(run.finish("out.c", {}));
    EXPECT_EQ(readBinaryFile(folder.path("out.c")), "old");
}

TEST_F(TemplateRunTest, AFailedWriteSaysWhyAndKeepsTheOldOutput) {
    folder.write("t.tpl", std::string(4096, 'x') + "\n");
    folder.write("out.c", "old");
    ASSERT_TRUE(run.openTemplate("t.tpl"));
    run.expand(keys);
    // A file size limit makes the disk refuse the bytes as a full one would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    rlimit small = saved;
    small.rlim_cur = 100;
    // By default this signal would kill the test process; when it is ignored, the write fails with
    // EFBIG instead. The 4097 bytes of output are well above the limit of 100.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = run.finish("out.c", {});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // The checks wait until limit and handler are restored, since the limit applies to the whole
    // process and would also hit a log file of the test runner.
    EXPECT_FALSE(written);
    EXPECT_EQ(messageLines(messages), std::vector<std::string>{"4004 Error writing out.c: " +
                                                               std::string(std::strerror(EFBIG)) + ". [|]"});
    EXPECT_EQ(readBinaryFile(folder.path("out.c")), "old");
    // No temporary file is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.dir()), {}), 2);
}

TEST_F(TemplateRunTest, AnOutputThatIsALinkLeadingNowhereIsRefused) {
    ScratchFolder elsewhere("quenta-template-elsewhere");
    folder.write("t.tpl", "n = %N%;\n");
    // Opening out.c for writing in the usual way would follow the link and create planted.c in the
    // other folder, which is why that folder must still be empty at the end.
    std::filesystem::create_symlink(elsewhere.path("planted.c"), folder.path("out.c"));
    ASSERT_TRUE(run.openTemplate("t.tpl"));
    run.expand(keys);
    EXPECT_FALSE(run.finish("out.c", {}));
    EXPECT_EQ(messageLines(messages),
              std::vector<std::string>{
                  "4004 Error writing out.c: it is a link to a file that does not exist. [|]"});
    EXPECT_TRUE(entriesOf(elsewhere.dir()).empty());
}

TEST_F(TemplateRunTest, RefusesToOverwriteTheTemplateOrAProjectFile) {
    folder.write("t.tpl", "%N%\n");
    folder.write("model.lus", "node");
    std::vector<std::string> refusals;
    // "./t.tpl" is spelled differently from the opened "t.tpl", so comparing the names as entered
    // would not catch it. A protected file brings its own reason, which ends up in the message.
    // Only the first element spells out the pair type; the others take it from there.
    for (auto [output, members] :
         {std::pair<const char*, std::vector<ProtectedFile>>{"./t.tpl", {}},
          {"model.lus", {{folder.path("model.lus"), "it is a file of the project"}}},
          {"missing/out.c", {}}}) {
        CompilerMessages own;
        TemplateRun attempt(folder.folder(), TemplateMessageIds{4001, 4002, 4004, 4010, 4014}, own);
        ASSERT_TRUE(attempt.openTemplate("t.tpl"));
        attempt.expand(keys);
        EXPECT_FALSE(attempt.finish(output, members));
        for (const std::string& line : messageLines(own)) {
            refusals.push_back(line);
        }
    }
    EXPECT_EQ(refusals, (std::vector<std::string>{
                            "4002 Could not open ./t.tpl for writing: it is the template file. [|]",
                            "4002 Could not open model.lus for writing: it is a file of the project. [|]",
                            "4002 Could not open missing/out.c for writing. [|]"}));
    // A refusal has to come before the file is opened for writing, as opening would already have
    // emptied it.
    EXPECT_EQ(readBinaryFile(folder.path("t.tpl")), "%N%\n");
    EXPECT_EQ(readBinaryFile(folder.path("model.lus")), "node");
}

} // namespace
