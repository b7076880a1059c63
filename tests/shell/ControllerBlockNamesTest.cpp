// One name, one block: a compiled node may not take the name of a block that
// another file defines. Over real files, with the shipped standard library.

#include "ControllerFixture.h"

#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Source.h"
#include "foundation/TextSource.h"
#include "library/Port.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

/// A Lustre node `name` with two inputs and an output; `extra` adds a second output.
std::string lustreNode(const std::string& name, bool extra = false) {
    return "node " + name + "(inc : int, reset : bool) returns (n : int" + (extra ? ", m : int" : "") +
           ");\nlet\n   n = if reset then 0 else inc;\n" + (extra ? "   m = inc;\n" : "") + "tel\n";
}

// Keeps the order of getPorts(), and the tests compare the whole list: inputs first, then outputs.
std::vector<std::string> portNames(const Block& block) {
    std::vector<std::string> names;
    for (const auto& port : block.getPorts()) {
        names.push_back(port->getName());
    }
    return names;
}

// Reads the compiled node and not the library block, so that a test can check that both sides
// agree on who bears the name.
std::vector<std::string> inputNames(const Node& node) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < node.getInputCount(); ++i) {
        names.emplace_back(node.getInput(i)->getName());
    }
    return names;
}

// Fixture with a program folder that holds the shipped standard library. A test writes members
// with file(), opens them through openProject() and reads the name clashes back with
// takenNameMessages().
class ControllerBlockNamesTest : public ControllerFixture {
protected:
    ControllerBlockNamesTest() : ControllerFixture("names-program", "names-docs") {
        // Copied before startController(), so that the controller starts on a folder that already
        // holds the standard blocks.
        std::filesystem::copy(std::string(QUENTA_SOURCE_DIR) + "/resources/Standard",
                              program.path("Standard"), std::filesystem::copy_options::recursive);
        startController();
    }

    std::string standardCounter() const { return program.folder() + "Standard/Dynamic/Counter.tvs"; }
    /// Opens a project listing `members`, one file name each.
    void openProject(const std::vector<std::string>& members) {
        std::string listed;
        for (const std::string& member : members) {
            listed += "      <file filename=\"" + member + "\"/>\n";
        }
        // An ASSERT in a helper returns from the helper alone, so the calling test runs on after a
        // failed open and its own checks report the rest.
        ASSERT_TRUE(controller->openFile(project("names.tvp", listed)));
    }
    /// The message pane's lines that report a taken name, from "[2016]" on.
    std::vector<std::string> takenNameMessages() const {
        std::vector<std::string> found;
        for (const std::string& line : view.messages) {
            if (const std::size_t at = line.find("[2016] "); at != std::string::npos) {
                // The link in front of the number is cut off here, so taken() need not know the
                // position; the first test checks the link by itself.
                found.push_back(line.substr(at));
            }
        }
        return found;
    }
    static std::string taken(const std::string& node, const std::string& file, const std::string& holder) {
        return "[2016] Node " + node + " of " + file + " is left out: block " + node + " of " + holder +
               " bears that name. Give the node another name.";
    }
    const Library& library() const { return controller->getLibrary(); }
};

TEST_F(ControllerBlockNamesTest, ALustreNodeNamedLikeAStandardBlockLeavesItAndItsNodeAlone) {
    const std::string counter = file("counter.lus", lustreNode("Counter") + lustreNode("Twice"));
    openProject({"counter.lus"});

    // The comparison with a list of one also shows that Twice raised no message.
    EXPECT_EQ(takenNameMessages(), std::vector<std::string>{taken("Counter", counter, standardCounter())});
    // The message links to the node left out, in the file that holds it.
    for (const std::string& line : view.messages) {
        if (line.find("[2016]") != std::string::npos) {
            // rfind() with position 0 matches at the start only, so this is a starts-with check.
            EXPECT_EQ(line.rfind("<" + counter + ":1,6> ", 0), 0u) << line;
        }
    }
    const std::shared_ptr<Block> standard = library().findBlock("Counter");
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->getKind(), BlockKind::Standard);
    EXPECT_EQ(library().getBlockPath("Counter"), standardCounter());
    // The first port tells the two apart: the standard block has enable where the Lustre node has
    // inc.
    EXPECT_EQ(portNames(*standard), (std::vector<std::string>{"enable", "reset", "n"}));
    // Schematics that call the standard Counter still reach its node.
    const Node* node = controller->getCompiler().findNode("Counter");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(inputNames(*node), (std::vector<std::string>{"enable", "reset"}));

    // The file's other node registers as usual.
    const std::shared_ptr<Block> twice = library().findBlock("Twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->getKind(), BlockKind::User);
    EXPECT_EQ(library().getBlockPath("Twice"), counter);
    EXPECT_EQ(portNames(*twice), (std::vector<std::string>{"inc", "reset", "n"}));
    const CompilationUnit* unit = controller->getCompiler().findUnit(counter);
    ASSERT_NE(unit, nullptr);
    // The compiled unit leaves Counter out too, so it holds one node, not two.
    ASSERT_EQ(unit->nodes.size(), 1u);
    EXPECT_EQ(unit->nodes[0]->getName(), "Twice");

    // Compiling the file again reports the clash again, and still updates the file's own block.
    view.messages.clear();
    files.write("counter.lus", lustreNode("Counter") + lustreNode("Twice", true));
    // False because of the clash, although Twice has gained its output m by then.
    EXPECT_FALSE(controller->compileFile(counter));
    EXPECT_EQ(takenNameMessages(), std::vector<std::string>{taken("Counter", counter, standardCounter())});
    EXPECT_EQ(portNames(*library().findBlock("Twice")), (std::vector<std::string>{"inc", "reset", "n", "m"}));
    // standard has been held since before the second compile, so this checks that very block for
    // changes.
    EXPECT_EQ(portNames(*standard), (std::vector<std::string>{"enable", "reset", "n"}));

    // Given a name of its own, the node becomes a block of the file.
    view.messages.clear();
    files.write("counter.lus", lustreNode("MyCounter") + lustreNode("Twice", true));
    EXPECT_TRUE(controller->compileFile(counter));
    EXPECT_TRUE(takenNameMessages().empty());
    ASSERT_NE(library().findBlock("MyCounter"), nullptr);
    EXPECT_EQ(library().getBlockPath("MyCounter"), counter);
}

TEST_F(ControllerBlockNamesTest, EveryOtherFilesBlockKeepsItsName) {
    // Each project's last member defines a node named like a block that an
    // earlier member, the standard library or the primitives define.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members; // file name, text
        std::string node;
        std::string holder; // file name in the project folder, or a program file
        // Empty when the holder belongs to the program: the ports are then compared with those
        // read before the project was opened.
        std::vector<std::string> holderPorts;
    };
    const std::string primitives = program.folder() + "Primitive.xml";
    const Case cases[] = {
        {"primitive", {{"gain.lus", lustreNode("Gain")}}, "Gain", primitives, {}},
        {"standard block, schematic member",
         {{"Integrator.tvs", passSchematic("Integrator")}},
         "Integrator",
         program.folder() + "Standard/Dynamic/Integrator.tvs",
         {}},
        {"second Lustre file",
         {{"a.lus", lustreNode("Shared")}, {"b.lus", lustreNode("Shared", true)}},
         "Shared",
         "a.lus",
         {"inc", "reset", "n"}},
        {"schematic member",
         {{"Alpha.tvs", passSchematic("Alpha")}, {"alpha.lus", lustreNode("Alpha")}},
         "Alpha",
         "Alpha.tvs",
         {"x", "y"}},
        {"VHDL member",
         {{"e.lus", lustreNode("Ent")},
          {"e.vhd", "entity Ent is port (a : in integer; b : out integer); end Ent;\n"}},
         "Ent",
         "e.lus",
         {"inc", "reset", "n"}},
    };
    // Each round writes the members, opens them as a project and expects one message that names
    // the last member as the loser; then it closes the project and deletes the files so that no
    // member is left for the next round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        for (const auto& [name, text] : c.members) {
            file(name, text);
            names.push_back(name);
        }
        // A holder that starts with a slash is already a full path in the program folder;
        // otherwise it is a member and is looked up in the project folder.
        const std::string holder = c.holder.front() == '/' ? c.holder : files.path(c.holder);
        const std::shared_ptr<Block> before = library().findBlock(c.node);
        const std::vector<std::string> programPorts =
            before != nullptr ? portNames(*before) : std::vector<std::string>();
        view.messages.clear();
        openProject(names);

        const std::string last = files.path(c.members.back().first);
        EXPECT_EQ(takenNameMessages(), std::vector<std::string>{taken(c.node, last, holder)});
        const std::shared_ptr<Block> block = library().findBlock(c.node);
        ASSERT_NE(block, nullptr);
        // Primitives have an empty block path, although the message names Primitive.xml as their
        // file.
        EXPECT_EQ(library().getBlockPath(c.node), holder == primitives ? "" : holder);
        EXPECT_EQ(portNames(*block), c.holderPorts.empty() ? programPorts : c.holderPorts);
        Library::BlockList ofLast;
        // The loser registers nothing: the library lists no block for its file.
        library().getBlocksOfFile(last, ofLast);
        EXPECT_TRUE(ofLast.empty());
        EXPECT_FALSE(controller->compileFile(last));

        dialogs.answerButton(IDNO);
        ASSERT_TRUE(controller->closeProject());
        dialogs.clear();
        for (const auto& [name, text] : c.members) {
            std::filesystem::remove(files.path(name));
        }
    }
}

TEST_F(ControllerBlockNamesTest, AnOpenSchematicIsAskedForANameByTheSameRule) {
    openProject({});
    const std::string path = file("Counter.tvs", passSchematic("Counter"));
    ASSERT_TRUE(controller->openFile(path));
    Source& source = *controller->getDocument(controller->slotOfFile(path)).source;
    // The answer must be scripted before compileSource(), which asks while it runs. With a name
    // given, the block registers as Counter2 and no 2016 message appears.
    dialogs.answerText(true, "Counter2");
    EXPECT_TRUE(controller->compileSource(&source));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].prompt,
              "Block Counter already exists in the library: it is defined in " + standardCounter() +
                  ".|Enter a new name for the block defined in " + path);
    EXPECT_EQ(library().getBlockPath("Counter2"), path);
    EXPECT_EQ(library().getBlockPath("Counter"), standardCounter());
    EXPECT_TRUE(takenNameMessages().empty());
}

TEST_F(ControllerBlockNamesTest, ALustreFileSavedUnderANewNameTakesAllItsBlocksAlong) {
    controller->newLustreFile();
    const std::string unnamed = program.path("Unnamed1.lus");
    auto* text =
        dynamic_cast<TextSource*>(controller->getDocument(controller->slotOfFile(unnamed)).source.get());
    ASSERT_NE(text, nullptr);
    text->setText(lustreNode("First") + lustreNode("Second"));
    // Compiled before it is saved, so that First and Second are registered under the unnamed path
    // and the save has two blocks to move.
    EXPECT_TRUE(controller->compileFile(unnamed));
    ASSERT_EQ(library().getBlockPath("Second"), unnamed);

    const std::string saved = files.path("two.lus");
    ASSERT_TRUE(controller->saveSource(*text, saved));
    EXPECT_EQ(library().getBlockPath("First"), saved);
    EXPECT_EQ(library().getBlockPath("Second"), saved);
    text->setText(lustreNode("First") + lustreNode("Second", true));
    // Had Second stayed with the old path, it would now count as another file's block and the
    // compile would report the name as taken.
    EXPECT_TRUE(controller->compileFile(saved));
    EXPECT_TRUE(takenNameMessages().empty());
    EXPECT_EQ(portNames(*library().findBlock("Second")),
              (std::vector<std::string>{"inc", "reset", "n", "m"}));
}

} // namespace
