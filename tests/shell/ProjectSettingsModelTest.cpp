#include "support/TestSupport.h"

#include "compiler/Compiler.h"
#include "foundation/Numbers.h"
#include "foundation/Project.h"
#include "library/Library.h"
#include "platform/ScriptedDialogs.h"
#include "shell/ProjectSettingsModel.h"
#include "shell/CodeGenerators.h"

#include <gtest/gtest.h>

namespace {

/// A compiler with both generators (pages without widgets) and two user
/// blocks compiled from Lustre.
class ProjectSettingsModelTest : public ::testing::Test {
protected:
    ProjectSettingsModelTest() {
        Dialogs::install(&dialogs);
        for (std::unique_ptr<CodeGenerator>& generator : makeCodeGenerators({})) {
            compiler.addCodeGenerator(std::move(generator));
        }
        compiler.compileLustre("node f(x : int) returns (y : int); let y = x; tel\n"
                               "node g(x : int) returns (y : int); let y = f(x); tel\n",
                               "/p/nodes.lus");
        for (const char* name : {"f", "g"}) {
            library.addBlock(std::make_shared<Block>(*compiler.findNode(name), BlockKind::User),
                             "/p/nodes.lus", "/p/");
        }
        project.setFilename("/p/demo.tvp");
    }
    ~ProjectSettingsModelTest() override { Dialogs::install(nullptr); }

    ScriptedDialogs dialogs;
    Compiler compiler;
    Library library;
    Project project;
    ProjectSettingsModel model;
};

TEST_F(ProjectSettingsModelTest, AnEmptyProjectStoresEmptyNodesAndNoGenerator) {
    EXPECT_TRUE(model.setup(project, compiler, library));
    EXPECT_EQ(model.generatorItems(), (std::vector<std::string>{"None", "C/C++/Java", "VHDL"}));
    EXPECT_EQ(model.nodeNames(), (std::vector<std::string>{"f", "g"}));
    EXPECT_EQ(model.simulatorTopLevel, "");
    EXPECT_EQ(model.sampleTime, "0.001");
    EXPECT_EQ(model.groupCaption(), "No code generator selected");
    EXPECT_TRUE(model.apply());
    EXPECT_EQ(project.getCodeGenerator(), "") << "a generator left as shown stays as stored";
    EXPECT_TRUE(project.getCodegenSettings().empty());
    EXPECT_FALSE(project.isModified());
    // The same compiler again keeps the generator list and its pages.
    EXPECT_FALSE(model.setup(project, compiler, library));
}

TEST_F(ProjectSettingsModelTest, StoresTheChosenGeneratorAndItsSettings) {
    model.setup(project, compiler, library);
    model.simulatorTopLevel = "g";
    model.sampleTime = "0,25";
    model.generatorIndex = 1;
    model.codegenTopLevel = "f";
    model.command = "make";
    EXPECT_EQ(model.groupCaption(), "C/C++/Java");
    EXPECT_TRUE(model.apply());
    EXPECT_EQ(project.getSimulatorTopLevelNode(), "g");
    EXPECT_EQ(project.getSampleTime(), 0.25f);
    EXPECT_EQ(project.getCodeGenerator(), "C/C++/Java");
    EXPECT_EQ(project.getCodegenTopLevelNode(), "f");
    EXPECT_EQ(project.getPostGenerateCommand(), "make");
    EXPECT_EQ(project.getCodegenSettings().count("templatefile"), 1u);
}

TEST_F(ProjectSettingsModelTest, ASampleTimeIsASingle) {
    // Held as a single: the largest one is a sample time, a text that rounds
    // beyond it is refused and the stored time stays.
    model.setup(project, compiler, library);
    model.sampleTime = "3.4028235e38";
    EXPECT_TRUE(model.apply());
    EXPECT_EQ(project.getSampleTime(), 3.40282347e+38f);
    for (const char* text : {"3.4028236e38", "1e39"}) {
        SCOPED_TRACE(text);
        model.sampleTime = text;
        EXPECT_FALSE(model.sampleTimeIsValid());
        EXPECT_FALSE(model.apply());
        EXPECT_EQ(dialogs.shown().back().text, ProjectSettingsModel::sampleTimeRefusal);
        EXPECT_EQ(project.getSampleTime(), 3.40282347e+38f);
    }
}

TEST_F(ProjectSettingsModelTest, UnknownNodesAreRefused) {
    model.setup(project, compiler, library);
    model.simulatorTopLevel = "h";
    model.generatorIndex = 2;
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(dialogs.shown().at(0).text, "Node h doesn't exist.");
    EXPECT_EQ(project.getCodeGenerator(), "");

    // In the code generation box: the simulation settings and the generator are stored already.
    model.simulatorTopLevel = "g";
    model.codegenTopLevel = "h";
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(dialogs.shown().at(1).text, "Node h doesn't exist.");
    EXPECT_EQ(project.getSimulatorTopLevelNode(), "g");
    EXPECT_EQ(project.getCodeGenerator(), "VHDL");
    EXPECT_EQ(project.getCodegenTopLevelNode(), "");
}

TEST_F(ProjectSettingsModelTest, AnUnknownStoredGeneratorShowsNoneAndItsProjectsCommand) {
    model.setup(project, compiler, library);
    model.command = "typed before";
    project.setCodeGenerator("Fortran");
    project.setPostGenerateCommand("stored");
    model.setup(project, compiler, library);
    EXPECT_EQ(model.generatorIndex, 0);
    EXPECT_EQ(model.command, "stored");
    // An OK that changes nothing keeps the name no generator bears.
    EXPECT_TRUE(model.apply());
    EXPECT_EQ(project.getCodeGenerator(), "Fortran");
    project.setCodeGenerator("VHDL");
    model.setup(project, compiler, library);
    EXPECT_EQ(model.generatorIndex, 2);
    EXPECT_EQ(model.command, "stored");
}

// The one model serves every project of the run: each shows its own values
// in every field, the generator pages included, and an OK without a change
// leaves each as it was, a generator map that lacks keys too.
TEST_F(ProjectSettingsModelTest, EachProjectShowsItsOwnAndAnUnchangedOkKeepsIt) {
    Project first;
    first.setFilename("/p/first.tvp");
    first.setSimulatorSettings("g", 0.25f);
    first.setCodeGenerator("C/C++/Java");
    first.setCodegenTopLevelNode("f");
    first.setPostGenerateCommand("gcc -std=c11 -O2 -o other other.c -lm");
    first.setCodegenSettings({{"outputfile", "other.c"},
                              {"templatefile", "/t/model.c"},
                              {"sampletime", "0,5"},
                              {"javasyntax", "true"},
                              {"generatecomments", "false"},
                              {"optimizevariables", "false"}});
    Project second; // no generator, no command, nothing set
    second.setFilename("/q/second.tvp");
    Project third; // the C generator with a map that lacks most keys
    third.setFilename("/r/third.tvp");
    third.setCodeGenerator("C/C++/Java");
    third.setCodegenSettings({{"outputfile", "third.c"}});

    // As in the window, the pages exist: they show the texts as stored.
    compiler.getCodeGenerator(0)->getSettingsFrame(PanelOwner{});
    compiler.getCodeGenerator(1)->getSettingsFrame(PanelOwner{});
    const CodeGeneratorSettings cDefaults = compiler.getCodeGenerator(0)->defaultSettings();
    const auto shownPage = [&](std::size_t generator) {
        CodeGeneratorSettings shown;
        compiler.getCodeGenerator(generator)->storeSettings(shown);
        return shown;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (Project* project : {&first, &second, &third, &first}) {
            SCOPED_TRACE(project->getFilename());
            const CodeGeneratorSettings settingsBefore = project->getCodegenSettings();
            const std::string generatorBefore = project->getCodeGenerator();
            const float sampleTimeBefore = project->getSampleTime();
            project->clearModified();
            model.setup(*project, compiler, library);
            EXPECT_EQ(model.simulatorTopLevel, project->getSimulatorTopLevelNode());
            EXPECT_EQ(model.sampleTime, toString(project->getSampleTime()));
            EXPECT_EQ(model.codegenTopLevel, project->getCodegenTopLevelNode());
            EXPECT_EQ(model.command, project->getPostGenerateCommand());
            CodeGeneratorSettings cShown = cDefaults;
            if (project->getCodeGenerator() == "C/C++/Java") {
                EXPECT_EQ(model.generatorIndex, 1);
                for (const auto& [key, value] : project->getCodegenSettings()) {
                    cShown[key] = value;
                }
            } else {
                EXPECT_EQ(model.generatorIndex, 0);
            }
            // "true" and "false" show as such; the page stores what it shows.
            EXPECT_EQ(shownPage(0), cShown);
            EXPECT_EQ(shownPage(1), compiler.getCodeGenerator(1)->defaultSettings());
            EXPECT_TRUE(model.apply());
            EXPECT_FALSE(project->isModified());
            EXPECT_EQ(project->getCodegenSettings(), settingsBefore);
            EXPECT_EQ(project->getCodeGenerator(), generatorBefore);
            EXPECT_EQ(project->getSampleTime(), sampleTimeBefore);
            // An edit on a page that the user then cancels is not what the next project shows.
            model.generatorIndex = 1;
            compiler.getCodeGenerator(0)->loadSettings({{"outputfile", "cancelled.c"}});
        }
    }
}

TEST_F(ProjectSettingsModelTest, ABrowsedCommandBelowTheProjectIsKeptRelative) {
    model.setup(project, compiler, library);
    struct Case {
        const char* picked;
        const char* stored;
    };
    for (const Case& c :
         {Case{"/p/tools/build.sh", "tools/build.sh"}, Case{"/usr/bin/make", "/usr/bin/make"}}) {
        SCOPED_TRACE(c.picked);
        dialogs.answerFile(true, c.picked);
        model.browseCommand();
        EXPECT_EQ(model.command, c.stored);
    }
    // The dialog starts at the command, taken against the project folder.
    model.command = "tools/build.sh";
    dialogs.answerFile(false, "");
    model.browseCommand();
    EXPECT_EQ(dialogs.shown().back().setup.initialFolder, "/p/tools/");
    EXPECT_EQ(model.command, "tools/build.sh");
}

} // namespace
