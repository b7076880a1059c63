// The file commands that change which files are members, on the real main
// window with its menus, offscreen, over real files: a Save As onto another
// member's name takes that member's blocks out at once, Remove File from
// Project leaves the other members and their tabs as their files are, and a
// file a Save As left behind, added back, is a caller a rename reaches,
// while a port that only a sheet left out of the library has is that
// sheet's own. The project file and the members are read from disk after each.

#include "ModalDialogs.h"
#include "NestedProjectWindow.h"

#include "foundation/Files.h"
#include "foundation/Source.h"
#include "library/Block.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"
#include "schematic/PortInstance.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMessagePane.h"
#include "simulation/Simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace nested;

class MemberFilesTest : public NestedProjectWindow {
protected:
    std::string pane() { return form.messagePane()->toPlainText().toStdString(); }
    /// Simulate from the menu: the message pane it leaves.
    std::string simulate() {
        form.messagePane()->clear();
        dialogs.clear();
        menu("Project", "Simulate");
        return pane();
    }
    void addFilesWithMenu(const std::string& name) {
        whenFileDialogOpensChoose(name);
        menu("Project", "Add Files...");
    }
    bool libraryHas(const std::string& block) { return controller().getLibrary().findBlock(block) != nullptr; }
    /// The file on disk as a sheet read from it with the library writes it
    /// (from its `schematic` element on).
    std::string readBack(const std::string& name) {
        const std::string text = readTextFile(files.path(name));
        const std::unique_ptr<XmlNode> root = XmlParser{std::string_view(text)}.parse();
        const Schematic sheet(files.path(name), controller().getLibrary(), controller().getOptions(),
                              *root->asElement()->getChildElement("schematic"));
        return asSaved(sheet) + "</quentafile>\n";
    }
    static std::string asSaved(const Schematic& sheet) {
        std::ostringstream out;
        sheet.writeDocument(out, "   ");
        return out.str();
    }
    /// The project file as one written before it noted the members whose
    /// node was left out: the member listed first keeps a shared name.
    void forgetLeftOutNotes() {
        std::string text = readTextFile(files.path("p.tvp"));
        const std::string note = " leftout=\"true\"";
        ASSERT_NE(text.find(note), std::string::npos) << text;
        for (std::size_t at = text.find(note); at != std::string::npos; at = text.find(note)) {
            text.erase(at, note.size());
        }
        files.write("p.tvp", text);
    }
    std::string unusedBlocks() {
        form.messagePane()->clear();
        menu("Project", "Find Unused Blocks");
        return pane();
    }
};

TEST_F(MemberFilesTest, ASaveAsOntoAnotherMembersNameTakesItsBlocksOutAtOnce) {
    // Inner saved onto Mid.tvs: Top's call of Mid names nothing now.
    openWithMenu("p.tvp");
    openWithMenu("Inner.tvs");
    saveAsWithMenu("Mid.tvs");
    EXPECT_FALSE(libraryHas("Mid"));
    EXPECT_EQ(controller().getLibrary().getBlockPath("Inner"), files.path("Mid.tvs"));
    EXPECT_EQ(storedProject().members, (std::set<std::string>{"Mid.tvs", "Top.tvs", "one.lus"}));
    EXPECT_EQ(storedProject().topLevelNode, "Top");
    EXPECT_EQ(unusedBlocks(), "Unused nodes in project:");
    std::string simulated = simulate();
    EXPECT_FALSE(controller().getSimulator().isRunning());
    EXPECT_NE(simulated.find("Equation m1 not resolved in node Top."), std::string::npos) << simulated;

    // Compiled and renamed, the sheet in Mid.tvs is still no Mid.
    openWithMenu("Mid.tvs");
    menu("Project", "Compile");
    renameInProperties("Mid.tvs", "", "Kern");
    EXPECT_FALSE(libraryHas("Mid"));
    EXPECT_NE(readTextFile(files.path("Mid.tvs")).find("<schematic name=\"Kern\""), std::string::npos);
    simulated = simulate();
    EXPECT_FALSE(controller().getSimulator().isRunning());
    EXPECT_NE(simulated.find("Equation m1 not resolved in node Top."), std::string::npos) << simulated;
    EXPECT_TRUE(controller().closeProject());

    // Top saved onto Mid.tvs: Mid goes, and with Top's own file the top-level node.
    writeProject();
    openWithMenu("p.tvp");
    openWithMenu("Top.tvs");
    saveAsWithMenu("Mid.tvs");
    EXPECT_FALSE(libraryHas("Mid"));
    EXPECT_TRUE(libraryHas("Top"));
    EXPECT_EQ(storedProject().members, (std::set<std::string>{"Inner.tvs", "Mid.tvs", "one.lus"}));
    EXPECT_EQ(storedProject().topLevelNode, "Top");
    menu("File", "Close");
    openWithMenu("Inner.tvs");
    saveAsWithMenu("Mid.tvs");
    EXPECT_FALSE(libraryHas("Top"));
    EXPECT_EQ(storedProject().members, (std::set<std::string>{"Mid.tvs", "one.lus"}));
    EXPECT_EQ(storedProject().topLevelNode, "") << "no member defines Top";
    EXPECT_EQ(controller().getProject().getSimulatorTopLevelNode(), "");
    EXPECT_TRUE(controller().closeProject());

    // A file of no member saved onto Mid.tvs: Mid leaves, and the file saved is no member.
    writeProject();
    files.write("Extra.tvs", extraSheet);
    openWithMenu("p.tvp");
    openWithMenu("Extra.tvs");
    saveAsWithMenu("Mid.tvs");
    EXPECT_FALSE(libraryHas("Mid"));
    EXPECT_FALSE(controller().getProject().containsFile(files.path("Mid.tvs")));
    EXPECT_EQ(storedProject().members, (std::set<std::string>{"Inner.tvs", "Top.tvs", "one.lus"}));
    EXPECT_EQ(findUsages("Inner.tvs"), "Found 2 usages of node Inner:");
    EXPECT_TRUE(controller().closeProject());
}

TEST_F(MemberFilesTest, ASaveAsOntoAMemberNothingCallsLeavesNoBlockOfIt) {
    // Extra.tvs, added, defines Extra; Inner saved onto it takes it out.
    files.write("Extra.tvs", extraSheet);
    openWithMenu("p.tvp");
    addFilesWithMenu("Extra.tvs");
    ASSERT_TRUE(libraryHas("Extra"));
    openWithMenu("Inner.tvs");
    saveAsWithMenu("Extra.tvs");
    EXPECT_FALSE(libraryHas("Extra"));
    for (int compile = 0; compile < 2; ++compile) {
        menu("Project", "Compile");
        EXPECT_EQ(unusedBlocks(), "Unused nodes in project:");
    }
    EXPECT_EQ(storedProject().members, (std::set<std::string>{"Extra.tvs", "Mid.tvs", "Top.tvs", "one.lus"}));
    EXPECT_EQ(disagreement(), "");
    // The addition waits for the project's save question.
    dialogs.answerButton(IDYES);
    menu("File", "Close All");
    EXPECT_EQ(simulatesWhenOpenedAgain(), "");
}

TEST_F(MemberFilesTest, RemovingAMemberOthersCallLeavesTheirFilesAndTheirTabsAgreeing) {
    struct Case {
        const char* removed;
        const char* caller;     ///< a sheet that calls it
        const char* instance;   ///< its instance there
        const char* block;      ///< the block it calls
        std::size_t place;      ///< the instance's place in the caller's list
        const char* input;      ///< the caller's input, which feeds the instance
    };
    const Case cases[] = {
        {"Mid.tvs", "Top.tvs", "m1", "Mid", 1, "speed"},
        {"one.lus", "Top.tvs", "t1", "Twice", 2, "speed"},
        {"Inner.tvs", "Mid.tvs", "i1", "Inner", 1, "u"},
    };
    const std::string question =
        " from project? Notice that the other files in the project keep their usages of its blocks, which "
        "then name blocks that no file in the project defines. This operation can not be undone.";
    for (const Case& c : cases) {
        for (const bool callerOpen : {true, false}) {
            SCOPED_TRACE(std::string(c.removed) + " removed, " + c.caller + (callerOpen ? " open" : " closed"));
            writeProject();
            openWithMenu("p.tvp");
            if (callerOpen) {
                openWithMenu(c.caller);
            }
            const std::string callerText = readTextFile(files.path(c.caller));
            const std::string lustreText = readTextFile(files.path("one.lus"));
            openWithMenu(c.removed);
            dialogs.clear();
            dialogs.answerButton(IDOK);
            menu("Project", "Remove File...");
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_EQ(dialogs.shown()[0].text, "Remove " + files.path(c.removed) + question);
            std::set<std::string> members = {"Inner.tvs", "Mid.tvs", "Top.tvs", "one.lus"};
            members.erase(c.removed);
            EXPECT_EQ(storedProject().members, members);
            EXPECT_FALSE(libraryHas(c.block));
            // No other file changed.
            EXPECT_EQ(readTextFile(files.path(c.caller)), callerText);
            if (std::string(c.removed) != "one.lus") {
                EXPECT_EQ(readTextFile(files.path("one.lus")), lustreText);
            }
            if (callerOpen) {
                // The tab holds what its file holds: the instance is kept, not shown.
                auto& sheet = dynamic_cast<Schematic&>(*openSource(c.caller));
                EXPECT_FALSE(sheet.isModified());
                EXPECT_EQ(sheet.findBlockInstance(c.instance), nullptr);
                const auto kept = sheet.getKeptElements().instances();
                EXPECT_NE(std::find(kept.begin(), kept.end(), std::make_pair(std::string(c.instance),
                                                                              std::string(c.block))),
                          kept.end());
                // An edit and a save write it back: the input that feeds it
                // moved and renamed (a port of the caller's block), its wire
                // following as a shown one would.
                openWithMenu(c.caller);
                sheet.clearSelection();
                sheet.findBlockInstance(c.input)->setSelected(true);
                sheet.moveSelection(16, 32);
                sheet.endGesture();
                sheet.clearSelection();
                renameInProperties(c.caller, c.input, "feed");
                menu("File", "Save");
                const std::string saved = readTextFile(files.path(c.caller));
                EXPECT_NE(saved.find("name=\"" + std::string(c.instance) + "\" block=\"" + c.block + "\""),
                          std::string::npos)
                    << saved;
                EXPECT_EQ(saved.find("name=\"" + std::string(c.input) + "\""), std::string::npos) << saved;
            }
            // Simulate names the call that names nothing: as the compiled
            // caller has it, or as the sheet saved since says it.
            const std::string simulated = simulate();
            EXPECT_FALSE(controller().getSimulator().isRunning());
            const std::string caller = fileNameOf(c.caller).substr(0, fileNameOf(c.caller).find('.'));
            const bool named =
                simulated.find("Equation " + std::string(c.instance) + " not resolved in node " + caller + ".") !=
                    std::string::npos ||
                simulated.find("Unknown block " + std::string(c.block) + " of instance " + c.instance +
                               " in schematic " + caller + ".") != std::string::npos;
            EXPECT_TRUE(named) << simulated;

            // Added back, the file defines the block again: the tab shows the
            // instance once more, unchanged, and the project simulates.
            addFilesWithMenu(c.removed);
            EXPECT_TRUE(libraryHas(c.block));
            members.insert(c.removed);
            if (callerOpen) {
                // In its place, with its wires routed, and the tab is its
                // file: read again from disk, the file is the one saved.
                auto& sheet = dynamic_cast<Schematic&>(*openSource(c.caller));
                ASSERT_NE(sheet.findBlockInstance(c.instance), nullptr);
                EXPECT_EQ(sheet.getInstances()[c.place]->getName(), c.instance);
                for (const auto& connection : sheet.getConnections()) {
                    if (connection->getPort1()->getInstanceName() == c.instance ||
                        connection->getPort2()->getInstanceName() == c.instance) {
                        EXPECT_GE(connection->getCount(), 2) << connection->getName();
                    }
                }
                EXPECT_FALSE(sheet.isModified());
                const std::string saved = readTextFile(files.path(c.caller));
                EXPECT_EQ(readBack(c.caller), saved.substr(saved.find("   <schematic")));
                EXPECT_EQ(readBack(c.caller), asSaved(sheet) + "</quentafile>\n");
            }
            dialogs.clear();
            dialogs.answerButton(IDYES);
            menu("File", "Close All");
            EXPECT_EQ(dialogs.shown().size(), 1u) << "only the project's own question";
            EXPECT_EQ(storedProject().members, members);
            EXPECT_EQ(disagreement(), "");
            EXPECT_EQ(simulatesWhenOpenedAgain(), "");
            EXPECT_TRUE(controller().closeProject());
        }
    }
}

TEST_F(MemberFilesTest, ARenameReachesAMemberWhoseOwnBlockWasLeftOut) {
    for (const bool openAtAdd : {false, true}) {
        SCOPED_TRACE(openAtAdd ? "Mid.tvs open when added back" : "Mid.tvs closed when added back");
        writeProject();
        std::filesystem::remove(files.path("Copy.tvs"));
        openWithMenu("p.tvp");
        openWithMenu("Mid.tvs");
        saveAsWithMenu("Copy.tvs");
        menu("File", "Close");
        if (openAtAdd) {
            openWithMenu("Mid.tvs");
        }
        form.messagePane()->clear();
        dialogs.clear();
        addFilesWithMenu("Mid.tvs");
        EXPECT_TRUE(controller().getProject().containsFile(files.path("Mid.tvs")));
        // Open or not, the file added is noted as its file says, without a question.
        EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].prompt;
        EXPECT_TRUE(controller().getProject().isLeftOut(files.path("Mid.tvs")));
        EXPECT_NE(pane().find("Node Mid of " + files.path("Mid.tvs") + " is left out: block Mid of " +
                              files.path("Copy.tvs") + " bears that name."),
                  std::string::npos)
            << pane();
        if (openAtAdd) {
            menu("File", "Close");
        }

        renameInProperties("Inner.tvs", "", "Kern");
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(listedFiles(dialogs.shown()[0].text), (std::set<std::string>{"Copy.tvs", "Mid.tvs", "one.lus"}))
            << dialogs.shown()[0].text;
        const std::string mid = readTextFile(files.path("Mid.tvs"));
        EXPECT_EQ(mid.find("block=\"Inner\""), std::string::npos) << mid;
        EXPECT_NE(mid.find("block=\"Kern\""), std::string::npos) << mid;
        EXPECT_EQ(disagreement(), "");
        // And back: the file follows again.
        renameInProperties("Inner.tvs", "", "Inner");
        EXPECT_NE(readTextFile(files.path("Mid.tvs")).find("block=\"Inner\""), std::string::npos);
        if (!openAtAdd) {
            // Two calls in each of Copy.tvs, Mid.tvs and one.lus; those of the
            // node left out are linked to its file.
            EXPECT_EQ(findUsages("Inner.tvs"), "Found 6 usages of node Inner:");
            EXPECT_NE(pane().find("   <" + files.path("Mid.tvs") + "> i1"), std::string::npos) << pane();
        }
        dialogs.clear();
        dialogs.answerButton(IDYES);
        menu("File", "Close All");
        EXPECT_EQ(dialogs.shown().size(), 1u) << "only the project's own question";
        EXPECT_EQ(storedProject().members, (std::set<std::string>{"Copy.tvs", "Inner.tvs", "Mid.tvs", "Top.tvs", "one.lus"}));
        EXPECT_EQ(disagreement(), "");
    }
}

TEST_F(MemberFilesTest, APortOfAMemberWhoseOwnBlockIsLeftOutIsItsOwn) {
    // Inner saved onto Mid.tvs, its port a renamed to p12 there (Extra.tvs
    // calls it), and only then Inner.tvs, left behind with a, added back.
    files.write("Extra.tvs", extraSheet);
    openWithMenu("p.tvp");
    addFilesWithMenu("Extra.tvs");
    openWithMenu("Inner.tvs");
    saveAsWithMenu("Mid.tvs");
    menu("File", "Close");
    renameInProperties("Mid.tvs", "a", "p12");
    ASSERT_NE(readTextFile(files.path("Extra.tvs")).find("j.p12"), std::string::npos);
    addFilesWithMenu("Inner.tvs");
    ASSERT_EQ(controller().getLibrary().getBlockPath("Inner"), files.path("Mid.tvs"));
    dialogs.clear();
    dialogs.answerButton(IDYES);
    menu("File", "Close All");

    // Opened again, Mid.tvs, which the rename reached, keeps Inner.
    openWithMenu("p.tvp");
    ASSERT_EQ(controller().getLibrary().getBlockPath("Inner"), files.path("Mid.tvs"));
    menu("File", "Close All");

    // Listed by a project file that does not say which node was left out,
    // the members compile in their order: Inner.tvs defines Inner now, and
    // the node of Mid.tvs is the one left out.
    forgetLeftOutNotes();
    form.messagePane()->clear();
    openWithMenu("p.tvp");
    ASSERT_EQ(controller().getLibrary().getBlockPath("Inner"), files.path("Inner.tvs"));
    EXPECT_NE(pane().find("Node Inner of " + files.path("Mid.tvs") + " is left out"), std::string::npos)
        << pane();
    const std::string innerText = readTextFile(files.path("Inner.tvs"));
    const std::string extraText = readTextFile(files.path("Extra.tvs"));

    // p12 is Mid.tvs's own port, which no call of the library's Inner
    // binds: the sheet takes the rename as an edit of its own.
    renameInProperties("Mid.tvs", "p12", "p18");
    EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
    auto& mid = dynamic_cast<Schematic&>(*openSource("Mid.tvs"));
    EXPECT_NE(mid.findBlockInstance("p18"), nullptr);
    EXPECT_TRUE(mid.isModified());
    EXPECT_EQ(readTextFile(files.path("Inner.tvs")), innerText);
    EXPECT_EQ(readTextFile(files.path("Extra.tvs")), extraText);
    EXPECT_NE(controller().getLibrary().findBlock("Inner")->findPort("a"), nullptr);
    menu("File", "Save");
    const std::string saved = readTextFile(files.path("Mid.tvs"));
    EXPECT_NE(saved.find("name=\"p18\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("p12"), std::string::npos) << saved;

    // The library's own file in front, its port edited since its compile:
    // the refusal stays, and says what to do.
    dialogs.clear();
    openWithMenu("Inner.tvs");
    auto& inner = dynamic_cast<Schematic&>(*openSource("Inner.tvs"));
    inner.rename(inner.findBlockInstance("a"), "q");
    dialogs.clear();
    EXPECT_FALSE(controller().renamePort("Inner", "q", "r"));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "Can't rename port Inner.q - please compile Inner.tvs first.");
}

TEST_F(MemberFilesTest, APortRenameReachesTheMemberWhoseOwnNodeOfThatNameIsLeftOut) {
    // Mid saved as Nid.tvs, Mid.tvs added back: its node Mid is left out.
    openWithMenu("p.tvp");
    openWithMenu("Mid.tvs");
    saveAsWithMenu("Nid.tvs");
    menu("File", "Close");
    addFilesWithMenu("Mid.tvs");
    ASSERT_EQ(controller().getLibrary().getBlockPath("Mid"), files.path("Nid.tvs"));

    renameInProperties("Nid.tvs", "u", "w");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    // The noted member is written too, so it is listed.
    EXPECT_EQ(listedFiles(dialogs.shown()[0].text), (std::set<std::string>{"Mid.tvs", "Top.tvs"}));
    for (const char* definer : {"Nid.tvs", "Mid.tvs"}) {
        const std::string text = readTextFile(files.path(definer));
        EXPECT_NE(text.find("<binstance name=\"w\""), std::string::npos) << definer << "\n" << text;
        EXPECT_EQ(text.find("name=\"u\""), std::string::npos) << definer << "\n" << text;
    }
    dialogs.clear();
    dialogs.answerButton(IDYES);
    menu("File", "Close All");

    // Opened again, Nid.tvs keeps the name, as its node was not the one left
    // out; from a project file that does not say so, Mid.tvs, listed first,
    // keeps it. Either way Top's wire still ends on a port of Mid.
    for (const bool noted : {true, false}) {
        SCOPED_TRACE(noted ? "the node left out noted" : "listed first");
        if (!noted) {
            menu("File", "Close All");
            forgetLeftOutNotes();
        }
        EXPECT_EQ(simulatesWhenOpenedAgain(), "");
        EXPECT_EQ(controller().getLibrary().getBlockPath("Mid"), files.path(noted ? "Nid.tvs" : "Mid.tvs"));
        openWithMenu("Top.tvs");
        const auto& top = dynamic_cast<Schematic&>(*openSource("Top.tvs"));
        EXPECT_EQ(top.getConnections().size(), 4u);
        EXPECT_FALSE(top.isModified());
    }
}

TEST_F(MemberFilesTest, APortRenamedInASheetOpenAloneThatNothingCallsRenamesItsDrawnSymbol) {
    // Inner's sheet saved compiled, with its symbol, then opened without its project.
    openWithMenu("p.tvp");
    openWithMenu("Inner.tvs");
    menu("Project", "Compile");
    saveAsWithMenu("Copy.tvs");
    ASSERT_NE(readTextFile(files.path("Copy.tvs")).find("<port name=\"a\""), std::string::npos);
    dialogs.clear();
    dialogs.answerButton(IDYES);
    menu("File", "Close All");
    ASSERT_TRUE(controller().closeProject());
    openWithMenu("Copy.tvs");
    ASSERT_FALSE(libraryHas("Inner"));

    renameInProperties("Copy.tvs", "a", "q");
    menu("File", "Save");
    const std::string saved = readTextFile(files.path("Copy.tvs"));
    EXPECT_NE(saved.find("<port name=\"q\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("name=\"a\""), std::string::npos) << saved;
}

TEST_F(MemberFilesTest, ASheetOpenAloneKeepsItsOwnBlockWhenAnotherFileOfItsNameComesBack) {
    // Copy.tvs, Mid's sheet saved with its block, is taken out of the project
    // and opened alone; Mid.tvs, which Save As left behind, comes back and
    // brings its block Mid into the library.
    openWithMenu("p.tvp");
    openWithMenu("Mid.tvs");
    menu("Project", "Compile");
    saveAsWithMenu("Copy.tvs");
    ASSERT_NE(readTextFile(files.path("Copy.tvs")).find("<block"), std::string::npos);
    dialogs.clear();
    dialogs.answerButton(IDOK);
    menu("Project", "Remove File...");
    menu("File", "Close");
    openWithMenu("Copy.tvs");
    addFilesWithMenu("Mid.tvs");
    ASSERT_EQ(controller().getLibrary().getBlockPath("Mid"), files.path("Mid.tvs"));

    // The sheet renamed: the callers and Mid.tvs follow, and the question
    // to save the sheet saves it with its block under the new name.
    renameInProperties("Copy.tvs", "", "Kern");
    dialogs.clear();
    dialogs.answerButton(IDYES);
    dialogs.answerButton(IDYES);
    menu("File", "Close All");
    for (const auto& shown : dialogs.shown()) {
        EXPECT_EQ(shown.text.find("error"), std::string::npos) << shown.text;
    }
    EXPECT_FALSE(controller().isFileOpen(files.path("Copy.tvs")));
    const std::string copy = readTextFile(files.path("Copy.tvs"));
    EXPECT_NE(copy.find("<schematic name=\"Kern\""), std::string::npos) << copy;
    EXPECT_NE(copy.find("<block name=\"Kern\""), std::string::npos) << copy;
    EXPECT_NE(readTextFile(files.path("Mid.tvs")).find("<schematic name=\"Kern\""), std::string::npos);
    EXPECT_NE(readTextFile(files.path("Top.tvs")).find("block=\"Kern\""), std::string::npos);
    EXPECT_EQ(disagreement(), "");
    EXPECT_EQ(simulatesWhenOpenedAgain(), "");
}

} // namespace

TEST_F(MemberFilesTest, AStaleCallerAddedBackKeepsItsWireToAPortItsBlockLostThroughARename) {
    // Top.tvs, wired to Mid's port u, out of the project while Mid's u is
    // renamed to w, then added back.
    openWithMenu("p.tvp");
    openWithMenu("Top.tvs");
    dialogs.clear();
    dialogs.answerButton(IDOK);
    menu("Project", "Remove File...");
    menu("File", "Close");
    renameInProperties("Mid.tvs", "u", "w");
    ASSERT_NE(readTextFile(files.path("Top.tvs")).find("port2=\"m1.u\""), std::string::npos);
    addFilesWithMenu("Top.tvs");
    ASSERT_TRUE(controller().getProject().containsFile(files.path("Top.tvs")));

    // A rename of Mid's other port rewrites the closed Top.tvs: its wire to
    // u stays as drawn, the one to v follows.
    renameInProperties("Mid.tvs", "v", "out");
    menu("File", "Close");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(listedFiles(dialogs.shown()[0].text), std::set<std::string>{"Top.tvs"}) << dialogs.shown()[0].text;
    const std::string top = readTextFile(files.path("Top.tvs"));
    EXPECT_NE(top.find(R"(<connection name="speed" port1="speed.o" port2="m1.u")"), std::string::npos) << top;
    EXPECT_NE(top.find(R"(port1="m1.out" port2="total.i0")"), std::string::npos) << top;
    EXPECT_EQ(readBack("Top.tvs"), top.substr(top.find("   <schematic")));

    // Opened, the tab shows the rest and stands as saved; Compile names the
    // instance and the port the user drew, and Simulate refuses.
    openWithMenu("Top.tvs");
    auto* sheet = dynamic_cast<Schematic*>(openSource("Top.tvs"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getConnections().size(), 3u);
    EXPECT_EQ(sheet->getKeptElementCount(), 1u);
    EXPECT_FALSE(sheet->isModified());
    form.messagePane()->clear();
    menu("Project", "Compile");
    EXPECT_NE(pane().find("<Top:m1> [3014] No port with name u in equation m1 of node Mid."), std::string::npos)
        << pane();
    EXPECT_NE(simulate().find("] "), std::string::npos) << pane();
    EXPECT_FALSE(controller().getSimulator().isRunning());

    // u again: the open tab shows the wire, and is as its file.
    renameInProperties("Mid.tvs", "w", "u");
    ASSERT_EQ(sheet, openSource("Top.tvs"));
    EXPECT_EQ(sheet->getKeptElementCount(), 0u);
    ASSERT_EQ(sheet->getConnections().size(), 4u);
    const Connection* speed = nullptr;
    for (const auto& connection : sheet->getConnections()) {
        if (connection->getPort2()->getInstanceName() == "m1") {
            speed = connection.get();
        }
    }
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->getPort2()->getName(), "u");
    EXPECT_FALSE(sheet->isModified());
    EXPECT_EQ(asSaved(*sheet) + "</quentafile>\n", readBack("Top.tvs"));
}

namespace {

/// A block with a constant and a drawn symbol, and a caller that gives the
/// constant a value of its own: what a removal and an addition must keep.
const char* const gainSheet = R"(<quentafile version="1.0">
   <block name="Gk" width="32" height="32">
      <resize constrainprop="false" allow="true"/>
      <instancename show="true" position="up"/>
      <blockname show="false" position="down"/>
      <portnames show="false" inside="false"/>
      <graphic class="text" x="8" y="8" height="10" s="k*x" showalways="true"/>
      <port name="x" type="int" x="0" y="16" kind="input" dir="left"/>
      <port name="y" type="int" x="32" y="16" kind="output" dir="right"/>
      <constant name="k" value="1" show="true" x="0" y="-12"/>
   </block>
   <schematic name="Gk" width="320" height="200">
      <binstance name="x" block="IntInput" x="32" y="56"/>
      <binstance name="g" block="Gain" x="112" y="48">
         <constant name="gain" value="k" show="true" x="11" y="16"/>
      </binstance>
      <binstance name="y" block="IntOutput" x="200" y="56"/>
      <connection name="x" port1="x.o" port2="g.i0"/>
      <connection name="y" port1="g.o" port2="y.i0"/>
   </schematic>
</quentafile>
)";

const char* const gainCaller = R"(<quentafile version="1.0">
   <schematic name="Top" width="480" height="240">
      <binstance name="speed" block="IntInput" x="32" y="56"/>
      <binstance name="g1" block="Gk" x="144" y="48">
         <constant name="k" value="5" show="true" x="0" y="-12"/>
      </binstance>
      <binstance name="i1" block="Inner" x="144" y="136"/>
      <binstance name="total" block="IntOutput" x="320" y="56"/>
      <binstance name="double" block="IntOutput" x="320" y="144"/>
      <connection name="speed" port1="speed.o" port2="g1.x"/>
      <connection name="speed" port1="speed.o" port2="i1.a"/>
      <connection name="total" port1="g1.y" port2="total.i0"/>
      <connection name="dbl" port1="i1.y" port2="double.i0"/>
   </schematic>
</quentafile>
)";

const char* const gainProject = R"(<quentafile version="1.0">
   <project>
      <file filename="Gk.tvs"/>
      <file filename="Inner.tvs"/>
      <file filename="Top.tvs"/>
      <simulator toplevelnode="Top" sampletime="0.01"/>
   </project>
</quentafile>
)";

} // namespace

TEST_F(MemberFilesTest, AMemberRemovedWithItsTabOpenAndAddedBackKeepsItsDrawnBlock) {
    enum class Then { RenameAPort, CompileIt };
    struct Case {
        const char* what;
        bool tabOpenAtAdd;
        Then then;
    };
    const Case cases[] = {
        {"tab closed, a port renamed", false, Then::RenameAPort},
        {"tab open, a port renamed", true, Then::RenameAPort},
        {"tab open, compiled", true, Then::CompileIt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.write("Gk.tvs", gainSheet);
        files.write("Top.tvs", gainCaller);
        files.write("Inner.tvs", innerSheet);
        files.write("g.tvp", gainProject);
        openWithMenu("g.tvp");
        openWithMenu("Gk.tvs");
        dialogs.clear();
        dialogs.answerButton(IDOK);
        menu("Project", "Remove File...");
        ASSERT_FALSE(libraryHas("Gk"));
        // Out of the project, the tab saves its drawing with it.
        auto& sheet = dynamic_cast<Schematic&>(*openSource("Gk.tvs"));
        sheet.findBlockInstance("g")->setSelected(true);
        sheet.moveSelection(16, 0);
        sheet.endGesture();
        sheet.clearSelection();
        menu("File", "Save");
        EXPECT_NE(readTextFile(files.path("Gk.tvs")).find(R"(s="k*x")"), std::string::npos)
            << readTextFile(files.path("Gk.tvs"));
        if (!c.tabOpenAtAdd) {
            menu("File", "Close");
        }
        addFilesWithMenu("Gk.tvs");
        ASSERT_TRUE(libraryHas("Gk"));
        if (c.then == Then::RenameAPort) {
            renameInProperties("Inner.tvs", "a", "q");
            ASSERT_NE(readTextFile(files.path("Top.tvs")).find("i1.q"), std::string::npos)
                << "Top.tvs rewritten";
        } else {
            openWithMenu("Gk.tvs");
            menu("Project", "Compile");
        }
        const std::shared_ptr<Block> block = controller().getLibrary().findBlock("Gk");
        ASSERT_NE(block, nullptr);
        EXPECT_NE(block->findConstant("k"), nullptr);
        // The block's own file and its caller keep what the user gave them.
        openWithMenu("Gk.tvs");
        auto& again = dynamic_cast<Schematic&>(*openSource("Gk.tvs"));
        again.findBlockInstance("g")->setSelected(true);
        again.moveSelection(-16, 0);
        again.endGesture();
        again.clearSelection();
        menu("File", "Save");
        const std::string gk = readTextFile(files.path("Gk.tvs"));
        EXPECT_NE(gk.find(R"(s="k*x")"), std::string::npos) << gk;
        EXPECT_NE(gk.find(R"(<constant name="k" value="1")"), std::string::npos) << gk;
        openWithMenu("Top.tvs");
        auto& top = dynamic_cast<Schematic&>(*openSource("Top.tvs"));
        EXPECT_FALSE(top.isModified());
        top.findBlockInstance("total")->setSelected(true);
        top.moveSelection(0, 16);
        top.endGesture();
        top.clearSelection();
        menu("File", "Save");
        const std::string caller = readTextFile(files.path("Top.tvs"));
        EXPECT_NE(caller.find(R"(<constant name="k" value="5")"), std::string::npos) << caller;
        dialogs.clear();
        dialogs.answerButton(IDYES);
        menu("File", "Close All");
        ASSERT_TRUE(controller().closeProject());
    }
}
