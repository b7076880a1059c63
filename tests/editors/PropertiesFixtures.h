#pragma once
// What the properties window's tests share: a sheet with every kind of
// selection, and doubles of the controller and of the schematic tab.

#include "editors/PropertiesHost.h"

#include <functional>
#include <string>
#include <vector>

namespace propfix {

/// Inputs x (wired), n (IntInput, wired) and free (unwired); a Gain with a
/// constant, an Add, two outputs and a frame text. Uses docfix's library.
constexpr const char* sheet = R"(<schematic name="Sheet" width="903" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="x" block="Input" x="32" y="40"/>
   <binstance name="n" block="IntInput" x="32" y="104"/>
   <binstance name="free" block="Input" x="32" y="200"/>
   <binstance name="g" block="Gain" x="128" y="32"/>
   <binstance name="a" block="Add" x="240" y="104"/>
   <binstance name="y" block="Output" x="384" y="112"/>
   <binstance name="z" block="Output" x="384" y="200"/>
   <connection name="x" port1="x.o" port2="g.i"/>
   <connection name="n" port1="n.o" port2="a.i0"/>
   <frame><editable x="10" y="-20" height="10">Title</editable></frame>
</schematic>)";

/// The controller: records the renames it is asked for ("port Block.old new",
/// "block old new", with " (window shown)" when `windowShown` says so) and
/// answers as told.
struct FakeHost : PropertiesHost {
    bool answer = true;
    std::vector<std::string> calls;
    std::function<bool()> windowShown;

    /// The names are the sheet's own: the window renames them alone.
    bool sheetOnly = false;

    RenameReach renameBlock(const std::string&, const std::string& oldName, const std::string& newName) override {
        return record("block " + oldName + " " + newName);
    }
    RenameReach renamePort(const std::string&, const std::string& block, const std::string& oldName,
                           const std::string& newName) override {
        return record("port " + block + "." + oldName + " " + newName);
    }
    RenameReach record(std::string call) {
        if (windowShown && windowShown()) {
            call += " (window shown)";
        }
        calls.push_back(std::move(call));
        return !answer ? RenameReach::Refused : sheetOnly ? RenameReach::Sheet : RenameReach::Project;
    }
};

/// The schematic tab: records what the window asks of it.
struct FakeFrame : PropertiesFrame {
    std::vector<std::string> calls;
    void refresh() override { calls.push_back("refresh"); }
    void updateCanvasSize() override { calls.push_back("canvas"); }
};

} // namespace propfix
