/*
 * Checks a list of file paths that each carry a tick. Adding refuses an exact duplicate, ticks are
 * set by position but read by path, and a line shows either the bare file name or the whole path.
 */
#include "shell/SaveFilesList.h"

#include <gtest/gtest.h>

namespace {

TEST(SaveFilesList, ListsEachExactPathOnceAndChecked) {
    SaveFilesList list;
    EXPECT_TRUE(list.addFile("/p/a.tvs"));
    EXPECT_FALSE(list.addFile("/p/a.tvs"));
    // Letter case makes another file.
    EXPECT_TRUE(list.addFile("/p/A.tvs"));
    EXPECT_TRUE(list.addFile("b.tvs"));
    ASSERT_EQ(list.getFileCount(), 3);
    EXPECT_TRUE(list.isChecked("/p/a.tvs"));
    EXPECT_TRUE(list.isChecked("/p/A.tvs"));
    EXPECT_FALSE(list.isChecked("/p/never.tvs"));

    // Position 1 is /p/A.tvs: the refused second add took no position, so the order is a, A, b.
    list.setChecked(1, false);
    EXPECT_TRUE(list.isChecked("/p/a.tvs"));
    EXPECT_FALSE(list.isChecked("/p/A.tvs"));
    list.setAllChecked(false);
    EXPECT_FALSE(list.isChecked("b.tvs"));
    list.setAllChecked(true);
    EXPECT_TRUE(list.isChecked("/p/A.tvs"));

    list.clear();
    EXPECT_EQ(list.getFileCount(), 0);
    EXPECT_FALSE(list.isChecked("/p/a.tvs"));
}

TEST(SaveFilesList, LinesShowTheFileNameUnlessFullPathsAreAskedFor) {
    struct Case {
        const char* path;
        const char* shortLine;
    };
    const Case cases[] = {
        {"/home/u/p/Counter.tvs", "Counter.tvs"},
        // "\\" is a character of the name here.
        {"/p/back\\Old.tvs", "back\\Old.tvs"},
        {"Plain.tvs", "Plain.tvs"},
    };
    SaveFilesList list;
    for (const Case& c : cases) {
        list.addFile(c.path);
    }
    // Row i is compared with cases[i], which works while the table holds no path twice and the
    // list keeps the order of adding.
    for (int i = 0; i < list.getFileCount(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(list.lineText(i, false), cases[i].shortLine);
        EXPECT_EQ(list.lineText(i, true), cases[i].path);
    }
}

} // namespace
