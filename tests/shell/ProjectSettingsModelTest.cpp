#include "support/TestSupport.h"

#include "compiler/Compiler.h"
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
    EXPECT_EQ(project.getCodeGenerator(), "None");
    EXPECT_TRUE(project.getCodegenSettings().empty());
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

TEST_F(ProjectSettingsModelTest, AnUnknownStoredGeneratorShowsNoneAndKeepsTheCommandText) {
    model.setup(project, compiler, library);
    model.command = "typed before";
    project.setCodeGenerator("Fortran");
    project.setPostGenerateCommand("stored");
    model.setup(project, compiler, library);
    EXPECT_EQ(model.generatorIndex, 0);
    EXPECT_EQ(model.command, "typed before");
    project.setCodeGenerator("VHDL");
    model.setup(project, compiler, library);
    EXPECT_EQ(model.generatorIndex, 2);
    EXPECT_EQ(model.command, "stored");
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
