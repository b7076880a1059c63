/*
 * Exercises the table that turns texts of the form module:signal into numeric references and reads
 * the data file behind a name when it is first resolved. The tests write small CSV files into a
 * scratch folder, add their paths and resolve names; getModel then leads from a reference back to
 * the loaded model. Expected failures are compared as complete texts.
 */
#include "simulation/ModelManager.h"
#include "simulation/DatafileModel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(ModelManager, ResolvesModuleAndSignalNamesToReferences) {
    ScratchFolder folder("quenta-mm");
    folder.write("a.csv", "x,y\n1,2\n");
    folder.write("b.csv", "p,x\n3,4\n");
    ModelManager manager;
    manager.addFile("/gone/logs/a.csv"); // names no file but still a module
    manager.addFile(folder.path("a.csv"));
    manager.addFile(folder.path("b.csv"));
    // The file added third has index 2, held from bit 24 up; x is the second column of b.csv,
    // which gives 1 in the low bits.
    EXPECT_EQ(manager.resolve("b.csv:x"), (2u << 24) | 1u);
    EXPECT_EQ(manager.getModel((2u << 24) | 1u)->getFileName(), folder.path("b.csv"));
    EXPECT_EQ(ModelManager::getSignalIndex((2u << 24) | 1u), 1);
    // Nothing has been resolved in entry 1 yet, so it has no model. Index 9 lies past the three
    // entries and gives null too, not an exception.
    EXPECT_EQ(manager.getModel(1u << 24), nullptr);
    EXPECT_EQ(manager.getModel(9u << 24), nullptr);
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"A.CSV:x", "Module name A.CSV not known."},
        {"a:x", "Module name a not known."},
        {"b.csv:z", "Signal z not found in b.csv."},
        {"b.csv:x:y", "Signal x:y not found in b.csv."},
        // The first entry of that module name is a file that cannot be read.
        {"a.csv:x", "Failed to open /gone/logs/a.csv: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(thrownText([&] { manager.resolve(c.text); }), c.expected);
    }
}

TEST(ModelManager, ReadsAFileOnceAndAgainAfterUnloading) {
    ScratchFolder folder("quenta-mm");
    const std::string path = folder.path("a.csv");
    folder.write("a.csv", "x,y\n1,2\n");
    ModelManager manager;
    manager.addFile(path);
    EXPECT_EQ(manager.resolve("a.csv:x"), 0u);
    const DatafileModel* first = manager.getModel(0);
    folder.write("a.csv", "y,x\n1,2\n");
    EXPECT_EQ(manager.resolve("a.csv:y"), 1u);
    // The file now starts with y, yet y still resolves to 1 from the model read before. After
    // unloadFile the new header counts and y becomes 0.
    EXPECT_EQ(manager.getModel(0), first);
    manager.unloadFile(path);
    EXPECT_EQ(manager.getModel(0), nullptr);
    EXPECT_EQ(manager.resolve("a.csv:y"), 0u);
    // A file that fails to read leaves its entry without a model; the next reference tries again.
    manager.unloadFile(path);
    folder.write("a.csv", "a,,b\n1,2,3\n");
    EXPECT_EQ(thrownText([&] { manager.resolve("a.csv:a"); }),
              "Column without header in " + path + ", line 2.");
    EXPECT_EQ(manager.getModel(0), nullptr);
    folder.write("a.csv", "a\n5\n");
    EXPECT_EQ(manager.resolve("a.csv:a"), 0u);
    manager.clear();
    EXPECT_EQ(manager.getFileCount(), 0u);
    EXPECT_EQ(thrownText([&] { manager.resolve("a.csv:a"); }), "Module name a.csv not known.");
}
