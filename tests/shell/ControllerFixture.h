#pragma once
// A controller over real files: a program folder holding the primitive
// library and an empty standard library, a documents folder, scripted
// dialogs and a fake window.

#include "ShellFakes.h"
#include "support/TestSupport.h"

#include "platform/ScriptedDialogs.h"
#include "shell/Controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

/// One input wired to one output: compiles into the block `name`.
inline std::string passSchematic(const std::string& name) {
    return R"(<quentafile version="1.0">
   <schematic name=")" +
           name + R"(" width="320" height="200">
      <binstance name="x" block="IntInput" x="32" y="56"/>
      <binstance name="y" block="IntOutput" x="160" y="56"/>
      <connection name="x" port1="x.o" port2="y.i0">
         <point x="64" y="64"/><point x="160" y="64"/>
      </connection>
   </schematic>
</quentafile>
)";
}

class ControllerFixture : public ::testing::Test {
protected:
    ControllerFixture(const std::string& programName, const std::string& filesName)
        : program(programName), files(filesName) {
        std::filesystem::copy_file(std::string(QUENTA_SOURCE_DIR) + "/resources/Primitive.xml",
                                   program.path("Primitive.xml"));
        std::filesystem::create_directory(program.path("Standard"));
        Dialogs::install(&dialogs);
    }
    ~ControllerFixture() override {
        controller.reset();
        Dialogs::install(nullptr);
    }

    /// Constructs and initialises the controller; the derived fixture calls it
    /// once its own members (such as `writer`) exist.
    void startController(FileWriter* writer = nullptr) {
        ControllerSetup setup;
        setup.programFolder = program.folder();
        setup.optionsPath = files.path("Options.xml");
        setup.frames = &view;
        setup.writer = writer;
        controller = std::make_unique<Controller>(std::move(setup));
        controller->init(view);
        view.messages.clear();
    }

    /// Writes a file into the documents folder and returns its path.
    std::string file(const std::string& name, const std::string& content) {
        files.write(name, content);
        return files.path(name);
    }
    /// A project file of that name listing `members`.
    std::string project(const std::string& fileName, const std::string& members) {
        return file(fileName,
                    "<quentafile version=\"1.0\">\n   <project>\n" + members + "   </project>\n</quentafile>\n");
    }

    ScratchFolder program;
    ScratchFolder files;
    ScriptedDialogs dialogs;
    FakeView view;
    std::unique_ptr<Controller> controller;
};
