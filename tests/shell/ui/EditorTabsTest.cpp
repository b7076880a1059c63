// The editor tabs as the main window makes them, offscreen: a schematic tab
// whose Properties command opens the one properties window on its selection.

#include "support/TestSupport.h"

#include "editors/ui/TPropertiesForm.h"
#include "foundation/CommandAction.h"
#include "foundation/Source.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(EditorTabs, PropertiesOfASchematicSelectionRenameTheInstance) {
    ScratchFolder files("editor-tabs");
    ScriptedDialogs dialogs;
    Dialogs::install(&dialogs);
    installQtScratchCanvas();
    files.write("Top.tvs", R"(<quentafile version="1.0">
   <schematic name="Top" width="320" height="200">
      <binstance name="g" block="IntInput" x="32" y="56"/>
   </schematic>
</quentafile>
)");
    {
        ControllerSetup setup;
        setup.optionsPath = files.path("config/Options.xml");
        TMainForm form(std::move(setup));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Controller& controller = form.getController();
        ASSERT_TRUE(controller.openFile(files.path("Top.tvs")));
        auto* schematic = dynamic_cast<Schematic*>(
            controller.getDocument(controller.slotOfFile(files.path("Top.tvs"))).source.get());
        ASSERT_NE(schematic, nullptr);
        schematic->selectLocation("Top:g");

        controller.doAction(CA_PROPERTIES);
        auto* window = form.findChild<TPropertiesForm*>();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        auto* name = window->findChild<QLineEdit*>("NameEdit");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "g");
        name->selectAll();
        QTest::keyClicks(name, "speed");
        QTest::mouseClick(window->findChild<QPushButton*>("OkButton"), Qt::LeftButton);

        std::ostringstream text;
        schematic->writeDocument(text, "");
        EXPECT_NE(text.str().find("<binstance name=\"speed\" block=\"IntInput\""), std::string::npos)
            << text.str();
        EXPECT_TRUE(schematic->isModified());
        EXPECT_TRUE(dialogs.shown().empty());

        // Closing the tab leaves the window nothing to reach.
        ASSERT_TRUE(controller.closeTab(controller.slotOfFile(files.path("Top.tvs")), false));
        EXPECT_FALSE(window->isVisible());
    }
    Dialogs::install(nullptr);
}

} // namespace
