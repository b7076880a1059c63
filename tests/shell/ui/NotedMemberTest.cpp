// Exploratory.

#include "ModalDialogs.h"
#include "NestedProjectWindow.h"

#include "foundation/Files.h"
#include "foundation/Source.h"
#include "library/Block.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMessagePane.h"
#include "simulation/Simulator.h"

#include <gtest/gtest.h>

namespace {

using namespace nested;

class NotedMemberTest : public NestedProjectWindow {
protected:
    std::string pane() { return form.messagePane()->toPlainText().toStdString(); }
    void addFilesWithMenu(const std::string& name) {
        whenFileDialogOpensChoose(name);
        menu("Project", "Add Files...");
    }
};

TEST_F(NotedMemberTest, Explore) {
    files.write("Copy.tvs", innerSheet);
    openWithMenu("p.tvp");
    form.messagePane()->clear();
    addFilesWithMenu("Copy.tvs");
    std::cout << "PANE:\n" << pane() << "\n";
    std::cout << "leftout " << controller().getProject().isLeftOut(files.path("Copy.tvs")) << "\n";
    renameInProperties("Copy.tvs", "", "Solo");
    for (const auto& s : dialogs.shown()) {
        std::cout << "BOX: " << s.caption << ": " << s.text << s.prompt << "\n";
    }
    std::cout << "Inner.tvs:\n" << readTextFile(files.path("Inner.tvs"));
    std::cout << "Copy.tvs:\n" << readTextFile(files.path("Copy.tvs"));
}

} // namespace
