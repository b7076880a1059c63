/*
 * Checks the free functions for texts, numbers, colours, paths and files, mostly with tables of
 * inputs and expected results. The tables fix the odd cases that callers depend on, such as empty
 * input, overflow and trailing characters. The file tests work in a scratch folder and look at
 * what writeFileSafely() leaves on disk: content, mode, owner, links and temporary files. The last
 * test sets environment variables and reads back the folders chosen from them.
 */
#include "foundation/Colours.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "foundation/Log.h"

#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

// The name is cut at its first point, then characters other than letters, digits and "_" are
// dropped, and so are digits at the start: "3d model.tvs" becomes "3d model" and then "dmodel". If
// nothing remains, the result is "Unnamed".
TEST(TextHelpers, MakeIdentifier) {
    const TextCase cases[] = {
        {"3d model.tvs", "dmodel"},
        {"my-block2.tvs", "myblock2"},
        {".tvs", "Unnamed"},
        {"", "Unnamed"},
        {"a.b.c", "a"},
        {"_x9", "_x9"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(makeIdentifier(c.input), c.expected);
    }
}

// The empty text passes both checks, so a caller that needs at least one character must test for
// that itself. isInteger() takes digits without a sign; leading zeros are fine.
TEST(TextHelpers, IdentifierAndIntegerSyntax) {
    EXPECT_TRUE(isIdentifier("_1"));
    EXPECT_TRUE(isIdentifier(""));
    EXPECT_FALSE(isIdentifier("1a"));
    EXPECT_FALSE(isIdentifier("a b"));
    EXPECT_FALSE(isIdentifier("\xe9t\xe9")); // bytes above 127 are never letters
    EXPECT_FALSE(isInteger("-5"));
    EXPECT_TRUE(isInteger(""));
    EXPECT_TRUE(isInteger("007"));
}

// Unlike isInteger(), this refuses the empty text and allows a minus sign, though no plus. Digits
// may be missing before the point but not after it, and an exponent needs digits of its own.
// Spaces are not skipped.
TEST(TextHelpers, RealSyntax) {
    for (const char* accepted : {"-5", ".5", "5.25", "5e3", "1.5E-3", "-.5e+2"}) {
        SCOPED_TRACE(accepted);
        EXPECT_TRUE(isReal(accepted));
    }
    for (const char* rejected : {"5.", "+5", "1e", "-", "", " 5", "5 ", "1e+", "e5", "."}) {
        SCOPED_TRACE(rejected);
        EXPECT_FALSE(isReal(rejected));
    }
}

// The part after ":" goes to the second result and the part after "." to the third. The point is
// looked for behind the colon, so the reverse order is an error.
TEST(TextHelpers, SplitLocator) {
    struct Case {
        const char* locator;
        const char* first;
        const char* second;
        const char* third;
    };
    const Case cases[] = {
        {"top:gain1", "top", "gain1", ""},
        {"top.net3", "top", "", "net3"},
        {"top:a.b", "top", "a", "b"},
        {"top", "top", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locator);
        // Filled beforehand to show that a part the locator lacks is set to empty, not left as it
        // was.
        std::string first = "x", second = "x", third = "x";
        splitLocator(c.locator, first, second, third);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(third, c.third);
    }
    std::string a, b, c;
    EXPECT_EQ(thrownText([&] { splitLocator("a.b:c", a, b, c); }),
              "Internal error in splitLocator(): Point before colon.");
}

// A byte that is no UTF-8 is named in a message, never passed on raw;
// every well-formed character passes as it is, a backslash too.
TEST(TextHelpers, EscapeInvalidUtf8NamesEachStrayByte) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // In the last three rows the lead byte is followed by the number of continuation bytes it asks
    // for, yet the value is not allowed: ED A0 80 would be U+D800 and F4 90 80 80 would be
    // U+110000. The whole sequence is escaped then, not just its first byte.
    const Case cases[] = {
        {"", ""},
        {"plain \\x41 text", "plain \\x41 text"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82"},
        {"'\xFF'", "'\\xFF'"},
        {"caf\xE9!", "caf\\xE9!"},                 // Latin-1
        {"\x80\xBF", "\\x80\\xBF"},                // stray continuation bytes
        {"\xC3", "\\xC3"},                          // cut off at the end
        {"\xE2\x82x", "\\xE2\\x82x"},               // cut off before an ASCII byte
        {"\xC0\xAF", "\\xC0\\xAF"},                // overlong "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},       // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // above U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(escapeInvalidUtf8(c.text), c.shown);
        // What it gives is UTF-8, and escaping it again changes nothing.
        EXPECT_EQ(findInvalidUtf8(escapeInvalidUtf8(c.text)), std::string::npos);
        EXPECT_EQ(escapeInvalidUtf8(escapeInvalidUtf8(c.text)), escapeInvalidUtf8(c.text));
    }
}

// Numbers with a fraction type get six significant digits, so 1/3 does not survive being written
// and read back. The exponent form starts at 1e6 and below 0.0001. A char is written as the
// character, not as its code.
TEST(NumberTexts, ToStringOfNumbers) {
    EXPECT_EQ(toString(0.001f), "0.001");
    EXPECT_EQ(toString(1.0 / 3.0), "0.333333");
    EXPECT_EQ(toString(100.0), "100");
    EXPECT_EQ(toString(1e6), "1e+06");
    EXPECT_EQ(toString(123456.0), "123456");
    EXPECT_EQ(toString(0.0001), "0.0001");
    EXPECT_EQ(toString(0.00001), "1e-05");
    EXPECT_EQ(toString(-42), "-42");
    EXPECT_EQ(toString('q'), "q");
    EXPECT_EQ(toString((unsigned short)65535), "65535");
}

TEST(NumberTexts, ParseIgnoresTheUserLocale) {
    // A German locale would read "2.5" as 2 with strtod; our readers must not care.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because the string that setlocale() returns may be overwritten by the next call. The
    // locale belongs to the whole process, so it is put back at the end.
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(parseDouble("2.5"), 2.5);
    EXPECT_EQ(toString(2.5), "2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Far more lenient than isReal(). A comma counts as the decimal point, and reading stops at the
// first character that does not fit: "1,5,3" gives 1.5 and "  -3.5e2x" gives -350. Text without a
// number gives 0, as do two signs or a space after the sign. Too large a value becomes HUGE_VAL
// and too small a one 0.
TEST(NumberTexts, ParseReal) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"2,5", 2.5}, {"1,5,3", 1.5}, {"  -3.5e2x", -350}, {"abc", 0},
                          {"", 0},      {".5", 0.5},    {"1e400", HUGE_VAL}, {"1e-400", 0},
                          {"--5", 0},   {"+-5", 0},     {"-+5", 0},          {" - 5", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseReal(c.text), c.value);
    }
}

// Leading spaces and trailing text are ignored, and a text without a number gives 0. The limits
// are those of 32 bits even where long has 64 and could hold 99999999999.
TEST(NumberTexts, ParseLongSaturatesTo32Bits) {
    EXPECT_EQ(parseLong(" 42abc"), 42);
    EXPECT_EQ(parseLong("-17"), -17);
    EXPECT_EQ(parseLong("x"), 0);
    EXPECT_EQ(parseLong("99999999999"), INT32_MAX);
    EXPECT_EQ(parseLong("-99999999999"), INT32_MIN);
}

// A character that is no hex digit still takes a place, with the value 0: "1z" is 0x10. Each digit
// shifts the value by four bits, so with nine digits the first is pushed out. The result is
// signed, which makes eight F's -1, and toHexText() writes -1 as eight F's again.
TEST(Colours, ParseHexAndToHexText) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"0x000000FF", 255},
        {"0x00ffffff", 0xFFFFFF},
        {"ff", 255},
        {"0X10", 0x10}, // "0X" is not the prefix: X counts as the digit 0
        {"1z", 0x10},
        {"", 0},
        {"0x123456789", 0x23456789}, // digits past the eighth fall away
        {"0xFFFFFFFF", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseHex(c.text), c.value);
    }
    EXPECT_EQ(toHexText(255), "0x000000FF");
    EXPECT_EQ(toHexText(-1), "0xFFFFFFFF");
    EXPECT_EQ(parseHex(toHexText(0x00ABCDEF)), 0x00ABCDEF);
}

TEST(Paths, NamesFoldersAndJoins) {
    // "/" is the only separator; "\\" and ":" are characters of a name.
    EXPECT_EQ(fileNameOf("a/b\\c.tvs"), "b\\c.tvs");
    // The folder keeps its closing slash, so folder and file name together give the path again.
    EXPECT_EQ(folderOf("a/b\\c.tvs"), "a/");
    EXPECT_EQ(fileNameOf("a/run:1.txt"), "run:1.txt");
    EXPECT_TRUE(isAbsolutePath("/x"));
    // Paths stored on other systems keep their reading.
    EXPECT_TRUE(isAbsolutePath("\\x"));
    // One letter before the colon makes a drive. "run:1.txt" has three letters there and "1:x" a
    // digit, so both are relative.
    EXPECT_TRUE(isAbsolutePath("C:x"));
    EXPECT_FALSE(isAbsolutePath("lib/x"));
    EXPECT_FALSE(isAbsolutePath("run:1.txt"));
    EXPECT_FALSE(isAbsolutePath("1:x"));
    // A separator is added only when the folder does not already end in "/" or "\".
    EXPECT_EQ(joinPath("a/", "b"), "a/b");
    EXPECT_EQ(joinPath("a", "b"), "a/b");
    EXPECT_EQ(joinPath("a\\", "b"), "a\\b");
}

// Collects the name of the first folder below the base. "Math" is added once although two files
// lie in it, and a path outside the base adds nothing.
TEST(Paths, ExtractSubFolder) {
    std::vector<std::string> folders;
    extractSubFolder("C:\\lib\\", "C:\\lib\\Math\\sin.tvs", '\\', folders);
    extractSubFolder("C:\\lib\\", "C:\\lib\\Math\\cos.tvs", '\\', folders);
    extractSubFolder("C:\\lib\\", "D:\\other\\x.tvs", '\\', folders);
    EXPECT_EQ(folders, std::vector<std::string>{"Math"});
    // The file lies directly in the base folder, so there is no subfolder to name.
    EXPECT_THROW(extractSubFolder("C:\\lib\\", "C:\\lib\\x.tvs", '\\', folders), ApplicationException);
}

class FilesTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return m_scratch.path(name); }
    void write(const std::string& name, const std::string& content) { m_scratch.write(name, content); }

    ScratchFolder m_scratch{"quenta-files"};
    // Refers into m_scratch and therefore has to be declared after it, since members are
    // initialised in the order of declaration.
    const std::filesystem::path& m_dir = m_scratch.dir();
};

TEST_F(FilesTest, ReadTextFileKeepsSevenBitBytesAndFoldsCrLf) {
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end. Of the 9 bytes, E9 and the zero byte are dropped, CR LF becomes LF, and the single CR
    // at the end stays.
    write("a.lus", std::string("ab\xe9\r\nc\0d\r", 9));
    EXPECT_EQ(readTextFile(path("a.lus")), "ab\ncd\r");
    EXPECT_THAT(thrownText([&] { readTextFile(path("missing.lus")); }),
                ::testing::StartsWith("Failed to open " + path("missing.lus") + " for reading: "));
}

TEST_F(FilesTest, ListingsAreSortedAndSkipHiddenEntries) {
    write("b.tvs", "");
    write("a.TVS", "");
    write(".hidden.tvs", "");
    write("c.lus", "");
    std::filesystem::create_directories(m_dir / "Sub");
    std::filesystem::create_directories(m_dir / ".git");
    // The extension is compared without regard to case, and the names come back without their
    // folder.
    EXPECT_EQ(listFiles(m_dir.string(), ".tvs"), (std::vector<std::string>{"a.TVS", "b.tvs"}));
    EXPECT_EQ(listSubFolders(m_dir.string()), std::vector<std::string>{"Sub"});
    EXPECT_TRUE(directoryExists(path("Sub")));
    EXPECT_FALSE(directoryExists(path("c.lus")));
    EXPECT_TRUE(fileExists(path("c.lus")));
    EXPECT_FALSE(fileExists(path("Sub")));
}

TEST_F(FilesTest, SafeWriteReplacesWholeFileOrNothing) {
    write("doc.tvs", "old");
    writeFileSafely(path("doc.tvs"), "new content");
    EXPECT_EQ(readBinaryFile(path("doc.tvs")), "new content");
    EXPECT_THROW(writeFileSafely(path("no/such/folder/doc.tvs"), "x"), ApplicationException);
    // No temporary file is left behind.
    EXPECT_EQ(listFiles(m_dir.string()).size(), 1u);
    // None of the three folders exists yet; with true the missing parents are made as well.
    EXPECT_TRUE(createFolder(path("x/y/z"), true));
    EXPECT_TRUE(directoryExists(path("x/y/z")));
}

// The mask keeps the permission bits together with setuid, setgid and sticky, and drops the file
// type. If stat() fails, the zeroed struct gives mode 0. stat() follows links.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

void setMode(const std::string& path, unsigned mode) {
    std::filesystem::permissions(path, std::filesystem::perms(mode));
}

TEST_F(FilesTest, SafeWriteGoesThroughSymbolicLinksToTheFileTheyName) {
    std::filesystem::create_directories(m_dir / "store");
    write("store/real.tvs", "old");
    struct Case {
        std::string link;
        std::string pointsTo;
        std::string written;
    };
    // The order of the rows matters: "chain.tvs" points to the link made by the first row, and as
    // the last to write store/real.tvs it decides the content checked further down. A link whose
    // target is missing creates that target.
    const Case cases[] = {
        {"relative.tvs", "store/real.tvs", "store/real.tvs"},
        {"absolute.tvs", path("store/real.tvs"), "store/real.tvs"},
        {"chain.tvs", "relative.tvs", "store/real.tvs"},
        {"dangling.tvs", "store/new.tvs", "store/new.tvs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::create_symlink(c.pointsTo, m_dir / c.link);
        writeFileSafely(path(c.link), "through " + c.link);
        EXPECT_TRUE(std::filesystem::is_symlink(m_dir / c.link));
        EXPECT_EQ(std::filesystem::read_symlink(m_dir / c.link), c.pointsTo);
        EXPECT_EQ(readBinaryFile(path(c.written)), "through " + c.link);
    }
    // The temporary files went where the files are, and none stayed.
    EXPECT_EQ(entriesOf(m_dir), (std::vector<std::string>{"absolute.tvs", "chain.tvs", "dangling.tvs",
                                                          "relative.tvs", "store"}));
    // The folder with the real files has to be free of leftovers as well as the one with the
    // links.
    EXPECT_EQ(entriesOf(m_dir / "store"), (std::vector<std::string>{"new.tvs", "real.tvs"}));

    std::filesystem::create_symlink("loop-b.tvs", m_dir / "loop-a.tvs");
    std::filesystem::create_symlink("loop-a.tvs", m_dir / "loop-b.tvs");
    EXPECT_EQ(thrownText([&] { writeFileSafely(path("loop-a.tvs"), "x"); }),
              "Could not write " + path("loop-a.tvs") + ": Too many levels of symbolic links");

    // A hard link is no link to follow: the saved name gets a file of its
    // own, the other name keeps what it had.
    std::filesystem::create_hard_link(m_dir / "store/real.tvs", m_dir / "store/other.tvs");
    writeFileSafely(path("store/real.tvs"), "new");
    // The save puts a new file under the name instead of writing into the old one, so the other
    // name still holds what the chain row wrote, and the new file has a link count of 1.
    EXPECT_EQ(readBinaryFile(path("store/other.tvs")), "through chain.tvs");
    EXPECT_EQ(std::filesystem::hard_link_count(m_dir / "store/real.tvs"), 1u);
}

TEST_F(FilesTest, SafeWriteKeepsTheModeAndRefusesFilesWithoutWritePermission) {
    write("doc.tvs", "old");
    // 0664 would show a mode that was not set explicitly: a file created under the common umask
    // 022 ends up as 0664 & ~022 = 0644.
    for (unsigned mode : {0600u, 0640u, 0664u, 0755u}) {
        SCOPED_TRACE(mode);
        setMode(path("doc.tvs"), mode);
        writeFileSafely(path("doc.tvs"), "new");
        EXPECT_EQ(modeOf(path("doc.tvs")), mode);
    }
    // A secret is for its owner only, whatever the old file allowed.
    setMode(path("doc.tvs"), 0644);
    writeFileSafely(path("doc.tvs"), "secret", FileAccess::OwnerOnly);
    EXPECT_EQ(modeOf(path("doc.tvs")), 0600u);
    writeFileSafely(path("new.xml"), "secret", FileAccess::OwnerOnly);
    EXPECT_EQ(modeOf(path("new.xml")), 0600u);

    // No write bit: refused with the system's reason, for the superuser too,
    // and through a link.
    write("locked.tvs", "old");
    setMode(path("locked.tvs"), 0444);
    std::filesystem::create_symlink("locked.tvs", m_dir / "link.tvs");
    for (const char* name : {"locked.tvs", "link.tvs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(thrownText([&] { writeFileSafely(path(name), "new"); }),
                  "Could not write " + path(name) + ": Permission denied");
        // The question follows the link too: it is about the mode of the file the link names.
        EXPECT_TRUE(isReadOnlyFile(path(name)));
    }
    // A refused save leaves content and mode alone. A missing file does not count as read-only,
    // since it can still be created.
    EXPECT_EQ(readBinaryFile(path("locked.tvs")), "old");
    EXPECT_EQ(modeOf(path("locked.tvs")), 0444u);
    EXPECT_FALSE(isReadOnlyFile(path("doc.tvs")));
    EXPECT_FALSE(isReadOnlyFile(path("missing.tvs")));
    EXPECT_EQ(entriesOf(m_dir), (std::vector<std::string>{"doc.tvs", "link.tvs", "locked.tvs", "new.xml"}));
}

TEST_F(FilesTest, SafeWriteBySuperuserLeavesTheUsersFileTheUsers) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only the superuser can give a file away";
    }
    write("doc.tvs", "old");
    // chown() takes plain numbers, so no accounts with these ids are needed. A file newly made by
    // the superuser would belong to the superuser, so the ids show whether the save handed the new
    // file over to the old owner.
    ASSERT_EQ(::chown(path("doc.tvs").c_str(), 4321, 4322), 0);
    writeFileSafely(path("doc.tvs"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path("doc.tvs").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

TEST_F(FilesTest, SafeWriteRemovesOnlyItsOwnStaleTemporaryFiles) {
    write("doc.tvs", "old");
    write("precious", "keep");
    // What killed saves of doc.tvs left: dot, name, the program's mark, six letters or digits.
    for (const char* stale : {".doc.tvs.quenta-save.Ab3dE9", ".doc.tvs.quenta-save.zzzzzz"}) {
        write(stale, "partial");
    }
    // A user's hidden files beside the document, the old unmarked pattern
    // among them: a person may write those, so they stay.
    const std::vector<std::string> alike = {
        ".doc.tvs.backup",          ".doc.tvs.before",           ".doc.tvs.v2copy",
        ".doc.tvs.Ab3dE9",          ".doc.tvs.quenta-save.Ab3dE", ".doc.tvs.quenta-save.Ab3dE9x",
        ".doc.tvs.quenta-save.A-3dE9", ".other.tvs.quenta-save.Ab3dE9", "doc.tvs.quenta-save.Ab3dE9"};
    for (const std::string& name : alike) {
        write(name, "someone's");
    }
    // "Folder", "Linked" and "Locked" have six letters, so these names do match the pattern. What
    // has to protect them is that they are a directory, a link and a file in use.
    std::filesystem::create_directory(m_dir / ".doc.tvs.quenta-save.Folder");
    std::filesystem::create_symlink("precious", m_dir / ".doc.tvs.quenta-save.Linked");
    // Another instance saving doc.tvs at this moment holds a lock on its file.
    write(".doc.tvs.quenta-save.Locked", "in progress");
    // A flock() lock belongs to the opened file, not to the process, so this descriptor can play
    // the other instance within a single program.
    const int busy = ::open(path(".doc.tvs.quenta-save.Locked").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    writeFileSafely(path("doc.tvs"), "new");
    std::vector<std::string> expected = alike;
    expected.insert(expected.end(), {".doc.tvs.quenta-save.Folder", ".doc.tvs.quenta-save.Linked",
                                     ".doc.tvs.quenta-save.Locked", "doc.tvs", "precious"});
    // The comparison is by position, so the expected names are brought into sorted order first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entriesOf(m_dir), expected);
    // The target of the link has to survive along with the link.
    EXPECT_EQ(readBinaryFile(path("precious")), "keep");
    for (const std::string& name : alike) {
        EXPECT_EQ(readBinaryFile(path(name)), "someone's") << name;
    }

    // Once that save is over (or killed), its file is stale too.
    ::close(busy);
    // Closing the descriptor gave up the lock, so the next save of the same document may remove
    // the file.
    writeFileSafely(path("doc.tvs"), "newer");
    EXPECT_FALSE(std::filesystem::exists(m_dir / ".doc.tvs.quenta-save.Locked"));
}

TEST(ProgramFolders, EnvironmentChoosesTheFolders) {
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    // The folders come back with a closing slash even when the variable has none.
    EXPECT_EQ(getApplicationDataFolder(), "/tmp/cfg/");
    ::setenv("XDG_CONFIG_HOME", "", 1);
    ::setenv("HOME", "/home/u", 1);
    // An empty XDG_CONFIG_HOME counts as not set, and ".config" in the home folder is used
    // instead.
    EXPECT_EQ(getApplicationDataFolder(), "/home/u/.config/");
    ::setenv("QUENTA_HOME", "/opt/q", 1);
    EXPECT_EQ(getProgramFolder(), "/opt/q/");
    ::unsetenv("QUENTA_HOME");
}

} // namespace
