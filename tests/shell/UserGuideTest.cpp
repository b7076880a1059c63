// The user guide's page on the Lustre the compiler reads, checked against
// the compiler: every example on the page is compiled through the
// controller as the Compile command does, as a file of a project beside the
// shipped standard library (where a user pastes it), and gives exactly the
// messages the page says (none for an accepted example, every one in order
// for a refused one). The tutorial links to the page, and the
// contents page gives the window's own texts.

#include "BuildFakes.h"
#include "ShellFakes.h"
#include "support/TestSupport.h"

#include "foundation/Files.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Controller.h"
#include "simulation/SimulatorModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::string helpFolder = std::string(QUENTA_SOURCE_DIR) + "/resources/help/";

/// The text an HTML fragment shows: entities decoded; with `oneLine`,
/// line breaks and runs of blanks as one blank.
std::string shownText(const std::string& html, bool oneLine) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    std::string text = html;
    for (const auto& [entity, character] : entities) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::string(entity).size(), character);
        }
    }
    if (oneLine) {
        text = std::regex_replace(text, std::regex("\\s+"), " ");
    }
    return text;
}

struct Example {
    std::string source;
    bool refused = false;
    std::vector<std::string> messages;
};

/// Each `<pre class="accepted">` or `<pre class="refused">` of the page, with
/// the `<tt class="message">` texts between it and the next example.
std::vector<Example> examplesOf(const std::string& html) {
    const std::regex pre("<pre class=\"(accepted|refused)\">\\n?([\\s\\S]*?)</pre>");
    const std::regex message("<tt class=\"message\">([\\s\\S]*?)</tt>");
    std::vector<Example> examples;
    std::vector<std::size_t> ends;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), pre); it != std::sregex_iterator(); ++it) {
        examples.push_back({shownText((*it)[2], false), (*it)[1] == "refused", {}});
        ends.push_back(std::size_t(it->position() + it->length()));
    }
    for (std::size_t i = 0; i < examples.size(); ++i) {
        const std::size_t next = html.find("<pre", ends[i]);
        const std::string after = html.substr(ends[i], next == std::string::npos ? next : next - ends[i]);
        for (auto it = std::sregex_iterator(after.begin(), after.end(), message);
             it != std::sregex_iterator(); ++it) {
            examples[i].messages.push_back(shownText((*it)[1], true));
        }
    }
    return examples;
}

/// A message pane line without the places in angle brackets before it.
std::string withoutPlaces(std::string line) {
    while (line.size() > 1 && line[0] == '<' && line.find("> ") != std::string::npos) {
        line.erase(0, line.find("> ") + 2);
    }
    return line;
}

class UserGuideTest : public ::testing::Test {
protected:
    UserGuideTest() : program("guide-program"), files("guide-files") {
        std::filesystem::copy_file(std::string(QUENTA_SOURCE_DIR) + "/resources/Primitive.xml",
                                   program.path("Primitive.xml"));
        // A name the shipped library holds is taken (error 2016), as it is for a user.
        std::filesystem::copy(std::string(QUENTA_SOURCE_DIR) + "/resources/Standard",
                              program.path("Standard"), std::filesystem::copy_options::recursive);
        Dialogs::install(&dialogs);
        ControllerSetup setup;
        setup.commandLine = {"quenta"};
        setup.programFolder = program.folder();
        setup.optionsPath = files.path("Options.xml");
        setup.frames = &view;
        setup.processes = &processes;
        controller = std::make_unique<Controller>(std::move(setup));
        controller->init(view);
        // The examples are files of a project.
        EXPECT_TRUE(controller->saveProject(files.path("Guide.tvp")));
    }
    ~UserGuideTest() override {
        controller.reset();
        Dialogs::install(nullptr);
    }

    /// Compiles `source` as the file Count.lus: whether it compiled
    /// cleanly, and the message pane's lines of the compile.
    std::pair<bool, std::vector<std::string>> compile(const std::string& source) {
        files.write("Count.lus", source);
        const std::size_t before = view.messages.size();
        const bool clean = controller->compileFile(files.path("Count.lus"));
        std::vector<std::string> lines(view.messages.begin() + std::ptrdiff_t(before), view.messages.end());
        if (!lines.empty() && lines.front() == "Compiling Count.lus") {
            lines.erase(lines.begin());
        }
        return {clean, lines};
    }

    ScratchFolder program;
    ScratchFolder files;
    ScriptedDialogs dialogs;
    FakeView view;
    FakeProcessRunner processes;
    std::unique_ptr<Controller> controller;
};

TEST_F(UserGuideTest, TheLustrePageSaysWhatTheCompilerReads) {
    const std::vector<Example> examples = examplesOf(readTextFile(helpFolder + "lustre.html"));
    ASSERT_GE(examples.size(), 12u);
    for (const Example& example : examples) {
        SCOPED_TRACE(example.source);
        const auto [clean, lines] = compile(example.source);
        if (!example.refused) {
            EXPECT_TRUE(clean);
            EXPECT_EQ(lines, std::vector<std::string>{});
            continue;
        }
        EXPECT_FALSE(clean);
        ASSERT_FALSE(example.messages.empty()) << "a refused example says what it gives";
        // Every message the window shows, none left out.
        std::vector<std::string> shown;
        for (const std::string& line : lines) {
            shown.push_back(withoutPlaces(line));
        }
        EXPECT_EQ(shown, example.messages);
    }
}

TEST_F(UserGuideTest, AMessageNamesItsPlaceAsThePageShows) {
    const auto [clean, lines] = compile("node Count(inc : int; reset : bool) returns (n : int);\n"
                                        "let\n  n = if reset then 0 else (0 -> pre(n)) + inc;\ntel\n");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "<" + files.path("Count.lus") + ":1,21> [1101] Expected ')' or ','.");
    // The place in the file names the part of the expression as written:
    // no name the compiler made up for it (Identity1) joins the node's link.
    EXPECT_EQ(lines[1],
              "<Count> <" + files.path("Count.lus") +
                  ":3,10> [3003] Unknown signal reset in expression 'reset' at line 3, column 10 of "
                  "node Count.");
    const std::string page = shownText(readTextFile(helpFolder + "lustre.html"), true);
    EXPECT_NE(page.find("/Count.lus:1,21>"), std::string::npos);
    EXPECT_NE(page.find("(<tt><Count></tt>)"), std::string::npos);
}

TEST_F(UserGuideTest, TheFirstExampleCountsAsThePageSays) {
    // "0 -> pre(n) is 0 at the first instant and pre(n) after it."
    const std::vector<Example> examples = examplesOf(readTextFile(helpFolder + "lustre.html"));
    ASSERT_FALSE(examples.empty());
    ASSERT_NE(examples[0].source.find("node Count(inc : int, reset : bool)"), std::string::npos);
    files.write("Count.lus", examples[0].source);
    controller->addFileToProject(files.path("Count.lus"), true);
    controller->getProject().setSimulatorSettings("Count", 0.01f);
    controller->simulate();
    SimulatorModel& model = controller->getSimulator().getModel();
    ASSERT_TRUE(model.isRunning()) << (view.messages.empty() ? "" : view.messages.back());
    ASSERT_TRUE(model.force(model.findSignal("inc"), "2"));
    model.run(2);
    std::vector<std::string> counted;
    for (int32_t instant = 0; instant < 3; ++instant) {
        counted.push_back(model.getValueAt(model.findSignal("n"), instant));
    }
    EXPECT_EQ(counted, (std::vector<std::string>{"2", "4", "6"}));
    ASSERT_TRUE(model.force(model.findSignal("reset"), "1"));
    EXPECT_EQ(model.getValueAt(model.findSignal("n"), 2), "0");
}

TEST_F(UserGuideTest, TheContentsPageGivesTheWindowsTextsForALinkThatLeadsNowhere) {
    // Each link that leads nowhere, and the part of the text that names it,
    // which the page writes as "...".
    const std::string gone = files.path("gone.lus");
    files.write("Gone.lus", "node Gone(x : int) returns (y : int);\nlet\n  y = x;\ntel\n");
    ASSERT_TRUE(controller->compileFile(files.path("Gone.lus")));
    std::filesystem::remove(files.path("Gone.lus"));
    struct Case {
        const char* link;
        std::string locator;
        std::string named;
    };
    const Case cases[] = {
        {"a file that is gone", gone + ":12,5", gone},
        {"a node that is gone", "smooth:y", "smooth:y"},
        {"a node whose file is gone", "Gone:y", files.path("Gone.lus")},
    };
    const std::string page = shownText(readTextFile(helpFolder + "index.html"), true);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.link);
        std::string text = thrownText([&] { controller->openLocation(k.locator); });
        ASSERT_NE(text.find(k.named), std::string::npos) << text;
        text.replace(text.find(k.named), k.named.size(), "...");
        EXPECT_NE(page.find("<i>" + text + "</i>"), std::string::npos) << text;
    }
}

TEST(UserGuide, TheTutorialAndTheContentsLinkToTheLustrePage) {
    for (const char* page : {"tutorial.html", "index.html"}) {
        SCOPED_TRACE(page);
        EXPECT_NE(readTextFile(helpFolder + page).find("<a href=\"lustre.html\">"), std::string::npos);
    }
}

} // namespace
