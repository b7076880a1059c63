// Forcing a bool signal on the main window: a click toggles it, and a typed
// text reaches it through signal settings opened with File > Open. Only 0,
// 1, false and true (blanks around them allowed) are bool values; any other
// text is refused with what is expected, as for an int or a real, and the
// signal keeps the force it had.

#include "MainWindowSession.h"
#include "SignalsTabChecks.h"

#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"
#include "simulation/Simulator.h"
#include "simulation/ui/TQuentaPaintBox.h"
#include "simulation/ui/TSignalsTab.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class BoolForceSession : public MainWindowSession {
public:
    BoolForceSession() : MainWindowSession("bool-force") {
        files().write("gate.lus", "node gate(on : bool, x : int) returns (y : int);\n"
                                  "let\n"
                                  "  y = if on then x else 0;\n"
                                  "tel\n");
        dialogs().answerFile(true, files().path("gate.tvp"));
        form().action("FileSaveProjectAs1")->trigger();
        controller().addFileToProject(files().path("gate.lus"), true);
        controller().getProject().setSimulatorSettings("gate", 0.001f);
        form().updateActions();
        form().action("ProjectRunStep1")->trigger();
        EXPECT_TRUE(controller().getSimulator().isRunning())
            << form().messagePane()->toPlainText().toStdString();
    }

    TSignalsFrame& plot() {
        auto* tab = dynamic_cast<TSignalsTab*>(controller().getSimulator().getSignalsFrame());
        return *tab->signalsFrame();
    }

    /// Opens signal settings that force `signal` to `text`, with File > Open, onto the Simulator tab.
    void openForce(const std::string& text, const std::string& signal = "on") {
        files().write("force.tvg", "<quentafile version=\"1.0\">\n<signalsettings>\n<force name=\"" + signal +
                                       "\" value=\"" + text + "\"/>\n</signalsettings>\n</quentafile>\n");
        dialogs().answerFile(true, files().path("force.tvg"));
        dialogs().answerButton(IDOK); // apply to the Simulator tab
        form().action("FileOpen1")->trigger();
        QTest::qWait(0); // the tab shows its errors once the command is over
    }
};

TEST(BoolForce, OnlyBoolTextsForceABoolAndTheRestAreRefusedWithWhatIsExpected) {
    BoolForceSession user;
    TSignalsFrame& plot = user.plot();
    ASSERT_EQ(shownValue(plot, "on"), "0");
    QTest::mouseClick(plot.signalsBox(), Qt::LeftButton, {}, cell(plot, "on", ColumnType::Value));
    EXPECT_FALSE(plot.forceEdit()->isVisible()) << "a bool toggles at once";
    ASSERT_EQ(shownValue(plot, "on"), "1");

    for (const char* text : {"maybe", "xyz", "no", "FALSE", "", "2"}) {
        SCOPED_TRACE(text);
        user.dialogs().clear();
        user.openForce(text);
        ASSERT_EQ(user.dialogs().shown().size(), 3u) << "the file, the question, the refusal";
        EXPECT_EQ(user.dialogs().shown().back().text,
                  "\"" + std::string(text) +
                      "\" is no value of the bool signal on: type 0, 1, false or true.");
        EXPECT_EQ(shownValue(plot, "on"), "1") << "the force stays as it was";
        EXPECT_EQ(plot.view().forces.count("on") ? plot.view().forces.at("on") : "(none)", "1")
            << "the Force column shows the force the signal has";
    }

    // A signal that had no force keeps none.
    user.dialogs().clear();
    user.openForce("maybe", "x");
    ASSERT_EQ(user.dialogs().shown().size(), 3u);
    EXPECT_EQ(
        user.dialogs().shown().back().text,
        "\"maybe\" is no value of the int signal x: type a whole number from -2147483648 to 2147483647.");
    EXPECT_EQ(plot.view().forces.count("x"), 0u);
    EXPECT_FALSE(plot.getModel()->isForced(plot.getModel()->findSignal("x")));

    struct Accepted {
        const char* text;
        const char* value;
    };
    for (const Accepted& c : {Accepted{"false", "0"}, Accepted{" true ", "1"}, Accepted{"0", "0"}}) {
        SCOPED_TRACE(c.text);
        user.dialogs().clear();
        user.openForce(c.text);
        EXPECT_EQ(user.dialogs().shown().size(), 2u) << "no refusal";
        EXPECT_EQ(shownValue(plot, "on"), c.value);
    }
}

} // namespace
