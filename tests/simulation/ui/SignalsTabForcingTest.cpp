#include "simulation/ui/TSignalsFrame.h"

#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "foundation/CommandAction.h"
#include "foundation/Options.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "simulation/FakeSignalsModel.h"
#include "simulation/SignalSettingsFile.h"
#include "simulation/Simulator.h"
#include "simulation/ui/TExportCsvDialog.h"
#include "simulation/ui/TQuentaPaintBox.h"
#include "simulation/ui/TQuentaScrollBox.h"
#include "simulation/ui/TSignalsTab.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

/// x + a, scaled by a called node; a bool passed through; a real ramp.
const char* model = "node scale(u : int) returns (v : int); var k : int; let k = 2; v = u * k; tel\n"
                    "node n(x, a : int, b : bool) returns (y, z : int, ok : bool, r : real);\n"
                    "let y = x + a; z = scale(y); ok = b; r = 0.0 -> pre(r) + 0.5; tel";

/// The simulator with its real signals tab, and scripted dialogs.
struct TabFixture {
    TabFixture() {
        Dialogs::install(&dialogs);
        frame = new TSignalsFrame();
        simulator.init(std::make_unique<TSignalsTab>(frame), &options);
        frame->resize(900, 360);
        frame->show();
        compiler.compileLustre(model, "test.lus");
    }
    ~TabFixture() { Dialogs::install(nullptr); }

    void start() {
        ASSERT_TRUE(simulator.start(*compiler.findNode("n"), 0.001f, compiler.getMessages()))
            << messageText();
        QApplication::processEvents();
    }
    std::string messageText() {
        std::string text;
        for (std::size_t i = 0; i < compiler.getMessages().size(); ++i) {
            text += std::to_string(compiler.getMessages().get(i)->id) + " " +
                    compiler.getMessages().get(i)->text + "\n";
        }
        return text;
    }
    SimulatorModel& sim() { return simulator.getModel(); }
    const SignalsView& view() const { return frame->view(); }

    /// The list row showing the signal of that full name; -1 when not listed.
    int rowOf(const std::string& fullName) const {
        const std::vector<SignalLine>& rows = view().getRows();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (!rows[r].isFolder && frame->getModel()->getFullName(rows[r].signalIndex) == fullName) {
                return int(r);
            }
        }
        return -1;
    }
    /// The Value column text the tab shows for that signal.
    std::string shown(const std::string& fullName) const {
        const int row = rowOf(fullName);
        return row < 0 ? "(not listed)" : view().valueText(view().getRows()[std::size_t(row)]);
    }
    /// A point of a cell of the list: `x` pixels right of its left edge, or its centre.
    QPoint cell(int row, ColumnType type, int x = -1) const {
        const std::vector<Column>& columns = view().getColumns();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].type == type) {
                return {view().columnLeft(int(c)) + (x >= 0 ? x : columns[c].width / 2),
                        row * view().getRowHeight() + 8};
            }
        }
        ADD_FAILURE() << "no such column";
        return {};
    }
    void click(int row, ColumnType type, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(frame->signalsBox(), button, {}, cell(row, type));
    }
    /// Forces through the in-place edit, as typed.
    void typeForce(const std::string& fullName, const std::string& text) {
        click(rowOf(fullName), ColumnType::Value);
        ASSERT_TRUE(frame->forceEdit()->isVisible());
        frame->forceEdit()->setText(QString::fromStdString(text));
        QTest::keyClick(frame->forceEdit(), Qt::Key_Return);
    }
    /// Whether "Unforce" would be offered for a row after a right click on it.
    bool unforceOffered(int row) {
        QTest::mousePress(frame->signalsBox(), Qt::RightButton, {}, cell(row, ColumnType::Signal));
        QTest::mouseRelease(frame->signalsBox(), Qt::RightButton, {}, cell(row, ColumnType::Signal));
        Q_EMIT frame->signalsMenu()->aboutToShow();
        return frame->findChild<QAction*>("UnforceItem")->isEnabled();
    }

    ScriptedDialogs dialogs;
    Options options;
    Compiler compiler;
    Simulator simulator;
    TSignalsFrame* frame = nullptr;
};

} // namespace

TEST(SignalsTabForcing, ForceAndReleaseFromTheList) {
    TabFixture f;
    f.start();
    f.simulator.run("3");
    QApplication::processEvents();

    // An int opens the edit with its current value; Enter forces what was typed.
    f.click(f.rowOf("x"), ColumnType::Value);
    ASSERT_TRUE(f.frame->forceEdit()->isVisible());
    EXPECT_EQ(f.frame->forceEdit()->text(), "0");
    EXPECT_TRUE(f.frame->isCommandEnabled(CA_PASTE));
    f.frame->forceEdit()->setText("4");
    QTest::keyClick(f.frame->forceEdit(), Qt::Key_Return);
    EXPECT_FALSE(f.frame->forceEdit()->isVisible());
    EXPECT_FALSE(f.frame->isCommandEnabled(CA_PASTE));
    EXPECT_TRUE(f.sim().isForced(f.sim().findSignal("x")));
    EXPECT_EQ(f.view().forces.at("x"), "4");
    EXPECT_EQ(f.shown("y"), "4") << "the last instant is computed again";

    // Clicking the Force column of a forced signal opens the edit on the stored text; Escape keeps it.
    f.click(f.rowOf("x"), ColumnType::Force);
    EXPECT_EQ(f.frame->forceEdit()->text(), "4");
    QTest::keyClick(f.frame->forceEdit(), Qt::Key_Escape);
    EXPECT_FALSE(f.frame->forceEdit()->isVisible());

    // A value the model refuses shows the error and leaves the edit open.
    f.click(f.rowOf("y"), ColumnType::Value);
    f.frame->forceEdit()->setText("nope:nothing");
    QTest::keyClick(f.frame->forceEdit(), Qt::Key_Return);
    EXPECT_TRUE(f.frame->forceEdit()->isVisible());
    ASSERT_FALSE(f.dialogs.shown().empty());
    EXPECT_EQ(f.dialogs.shown().back().caption, "Error");
    EXPECT_EQ(f.view().forces.count("y"), 0u);
    // A click on the list while typing only closes the edit.
    f.click(f.rowOf("ok"), ColumnType::Value);
    EXPECT_FALSE(f.frame->forceEdit()->isVisible());
    EXPECT_EQ(f.view().forces.count("ok"), 0u);

    // A bool toggles at once: "0" becomes "1", and again "0".
    f.click(f.rowOf("ok"), ColumnType::Value);
    EXPECT_FALSE(f.frame->forceEdit()->isVisible());
    EXPECT_EQ(f.view().forces.at("ok"), "1");
    EXPECT_EQ(f.shown("ok"), "1");
    f.click(f.rowOf("ok"), ColumnType::Force);
    EXPECT_EQ(f.shown("ok"), "0");

    // Unforce: offered only on a forced signal row; it releases y, which is computed again.
    f.typeForce("y", "9");
    EXPECT_EQ(f.shown("y"), "9");
    EXPECT_FALSE(f.unforceOffered(f.rowOf("a")));
    EXPECT_FALSE(f.unforceOffered(0)) << "the folder row";
    EXPECT_FALSE(f.unforceOffered(40)) << "below the last row";
    ASSERT_TRUE(f.unforceOffered(f.rowOf("y")));
    f.frame->findChild<QAction*>("UnforceItem")->trigger();
    EXPECT_FALSE(f.sim().isForced(f.sim().findSignal("y")));
    EXPECT_EQ(f.view().forces.count("y"), 0u);
    EXPECT_EQ(f.shown("y"), "4");
    EXPECT_EQ(f.view().forces.count("x"), 1u);
}

TEST(SignalsTabForcing, AForceMayReadASignalOfADataFile) {
    TabFixture f;
    ScratchFolder folder("quenta-force");
    folder.write("log.csv", "time;level\n0;5\n1;7\n2;9\n");
    f.simulator.addModelFile(folder.path("log.csv"));
    f.start();
    f.typeForce("a", "log.csv:level");
    EXPECT_EQ(f.view().forces.at("a"), "log.csv:level");
    f.simulator.run("3");
    QApplication::processEvents();
    EXPECT_EQ(f.shown("y"), "9");
    EXPECT_EQ(f.sim().getValueAt(f.sim().findSignal("y"), 0), "5");
    EXPECT_EQ(f.sim().getValueAt(f.sim().findSignal("y"), 1), "7");
}

TEST(SignalsTabForcing, StoredForcesAreOfferedAfterARestart) {
    TabFixture f;
    f.start();
    f.typeForce("x", "6");
    f.typeForce("a", "1");

    // Yes applies every stored force to the new run.
    f.dialogs.answerButton(IDYES);
    f.start();
    ASSERT_EQ(f.dialogs.shown().size(), 1u);
    EXPECT_EQ(f.dialogs.shown()[0].caption, "Apply Force Values");
    EXPECT_EQ(f.dialogs.shown()[0].text, "Apply force values from last session?");
    f.simulator.run("2");
    QApplication::processEvents();
    EXPECT_EQ(f.shown("y"), "7");
    EXPECT_EQ(f.view().forces.size(), 2u);

    // No forgets them all: the settings written afterwards hold no force.
    f.dialogs.answerButton(IDNO);
    f.start();
    f.simulator.run("1");
    QApplication::processEvents();
    EXPECT_EQ(f.shown("y"), "0");
    EXPECT_TRUE(f.view().forces.empty());
    std::ostringstream out;
    f.frame->writeSettings(out, "");
    EXPECT_EQ(out.str().find("<force"), std::string::npos) << out.str();
    EXPECT_EQ(f.dialogs.pendingAnswers(), 0u);
}

TEST(SignalsTabForcing, PathNavigationIntoAndOutOfACalledNode) {
    TabFixture f;
    f.start();
    f.simulator.run("2");
    const std::vector<SignalLine>& rows = f.view().getRows();
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(rows[0].isFolder);
    const std::string folder = rows[0].folderName;
    QAction* up = f.frame->action("UpButton");
    EXPECT_FALSE(up->isEnabled());

    // A double click on the folder enters the called node, whose signals are listed with their leaf names.
    QTest::mouseDClick(f.frame->signalsBox(), Qt::LeftButton, {}, f.cell(0, ColumnType::Signal));
    EXPECT_EQ(f.view().getPath(), "/" + folder + "/");
    EXPECT_EQ(f.frame->pathEdit()->text().toStdString(), "/" + folder + "/");
    EXPECT_TRUE(up->isEnabled());
    EXPECT_GE(f.rowOf(folder + "/v"), 0);
    EXPECT_EQ(f.rowOf("y"), -1);

    // Pop Context goes back to the top.
    up->trigger();
    EXPECT_EQ(f.view().getPath(), "/");
    EXPECT_FALSE(up->isEnabled());

    // A bare name typed in the path edit gets its slashes; Escape restores the shown path.
    f.frame->pathEdit()->setText(QString::fromStdString(folder));
    QTest::keyClick(f.frame->pathEdit(), Qt::Key_Return);
    EXPECT_EQ(f.view().getPath(), "/" + folder + "/");
    f.frame->pathEdit()->setText("/elsewhere");
    QTest::keyClick(f.frame->pathEdit(), Qt::Key_Escape);
    EXPECT_EQ(f.frame->pathEdit()->text().toStdString(), "/" + folder + "/");
    EXPECT_EQ(f.view().getPath(), "/" + folder + "/");

    // Signals of the called node are forced by their full names like any other.
    f.typeForce(folder + "/k", "3");
    EXPECT_EQ(f.view().forces.at(folder + "/k"), "3");
    f.typeForce(folder + "/u", "5");
    f.simulator.run("40");
    QApplication::processEvents();
    EXPECT_EQ(f.shown(folder + "/v"), "15");

    // For a person to look at: the called node's rows with two forces, and their plots.
    f.frame->resize(760, 200);
    QTest::qWait(20);
    std::filesystem::create_directories(std::string(QUENTA_BUILD_DIR) + "/screenshots");
    saveImage(f.frame->grab().toImage(), std::string(QUENTA_BUILD_DIR) + "/screenshots/signals-forced.png",
              ImageFormat::Png);
}

TEST(SignalsTabForcing, TuneShowsTheUnforcedValueBesideTheForcedOutput) {
    TabFixture f;
    f.start();
    f.typeForce("x", "2");
    f.typeForce("a", "5");
    f.typeForce("y", "3");
    f.simulator.run("2");
    f.dialogs.answerButton(IDYES);
    ASSERT_TRUE(f.simulator.tune(*f.compiler.findNode("n")));
    f.simulator.run("2");
    QApplication::processEvents();
    EXPECT_EQ(f.dialogs.shown().back().caption, "Apply Force Values");
    EXPECT_EQ(f.shown("y"), "3");
    EXPECT_EQ(f.shown("@y"), "7");
    EXPECT_EQ(f.shown("z"), "6") << "readers of y still see the forced value";
}

TEST(SignalsTabSettings, WriteReadAndApplyGivesTheSameTab) {
    TabFixture f;
    f.start();
    f.simulator.run("4");
    f.typeForce("x", "3");
    f.frame->setJointView();
    f.frame->columnsMenu()->findChild<QAction*>("TypeItem")->trigger(); // hide Type
    // Switch r on with its check box (further right opens the colour dialog).
    QTest::mouseClick(f.frame->signalsBox(), Qt::LeftButton, {},
                      f.cell(f.rowOf("r"), ColumnType::Display, 8));
    f.frame->view().settings()["odd \"name\" & <more>"] = {true, 0xFF8000};
    f.frame->setPath("/");
    std::ostringstream written;
    f.frame->writeSettings(written, "   ");
    const std::string text = "<quentafile version=\"1.0\">\n" + written.str() + "</quentafile>\n";

    // A second tab on the same simulation, set up differently, takes the file.
    auto* other = new TSignalsFrame();
    TSignalsTab otherTab(other);
    other->resize(900, 360);
    other->show();
    other->setModel(&f.sim());
    other->setPath("/" + f.view().getRows()[0].folderName + "/");
    const std::unique_ptr<XmlElement> document = parseXmlText(text, "view.tvg");
    otherTab.readSettings(findSignalSettings(*document, "view.tvg"));
    QApplication::processEvents(); // the header lays its sections out
    std::ostringstream again;
    other->writeSettings(again, "   ");
    EXPECT_EQ(again.str(), written.str());
    EXPECT_TRUE(other->action("JointButton")->isChecked());
    EXPECT_FALSE(other->columnsMenu()->findChild<QAction*>("TypeItem")->isChecked());
    EXPECT_EQ(other->pathEdit()->text(), "/");
    EXPECT_EQ(other->view().getRows().size(), f.view().getRows().size());
    for (std::size_t r = 0; r < other->view().getRows().size(); ++r) {
        EXPECT_EQ(other->view().getRows()[r].visible, f.view().getRows()[r].visible) << "row " << r;
    }
    EXPECT_EQ(other->signalsHeader()->count(), f.frame->signalsHeader()->count());

    // The hidden Save button writes the same file, with the extension added when missing.
    ScratchFolder folder("quenta-tvg");
    QSignalSpy saved(f.frame, &TSignalsFrame::settingsSaved);
    f.dialogs.answerFile(true, folder.path("view"));
    f.dialogs.answerFile(true, folder.path("OTHER.TVG"));
    f.frame->action("SaveButton")->trigger();
    f.frame->action("SaveButton")->trigger();
    EXPECT_EQ(readTextFile(folder.path("view.tvg")), text);
    EXPECT_TRUE(fileExists(folder.path("OTHER.TVG")));
    ASSERT_EQ(saved.count(), 2);
    EXPECT_EQ(saved[0][0].toString().toStdString(), folder.path("view.tvg"));
    EXPECT_EQ(f.dialogs.shown()[0].setup.title, "Save Signals Frame State");
}

TEST(SignalsTabSettings, FilesWithoutNamesOrIntoADataTabStayUsable) {
    TabFixture f;
    f.start();
    f.simulator.run("2");
    // No Signal column: it is kept (it has no menu entry); a row height and the joint view apply.
    const std::unique_ptr<XmlElement> document =
        parseXmlText("<quentafile version=\"1.0\"><signalsettings><column type=\"2\" width=\"70\"/>"
                     "<force name=\"x\" value=\"8\"/><rowheight>999999</rowheight><view>joint</view>"
                     "</signalsettings></quentafile>",
                     "odd.tvg");
    f.frame->readSettings(findSignalSettings(*document, "odd.tvg"));
    std::vector<ColumnType> types;
    for (const Column& c : f.view().getColumns()) {
        types.push_back(c.type);
    }
    EXPECT_EQ(types, (std::vector<ColumnType>{ColumnType::Signal, ColumnType::Value, ColumnType::Display}));
    EXPECT_EQ(f.view().getRowHeight(), SignalsView::maxRowHeight);
    EXPECT_TRUE(f.view().isJointView());
    // The stored force applies at once, without a question.
    EXPECT_TRUE(f.sim().isForced(f.sim().findSignal("x")));
    EXPECT_TRUE(f.dialogs.shown().empty());

    // A data file's tab (and a tab without a model) drops the forces, and shows no Force column.
    TSignalsFrame empty;
    empty.readSettings(findSignalSettings(*document, "odd.tvg"));
    EXPECT_TRUE(empty.view().forces.empty());
    FakeSignalsModel data;
    data.add("x", "int", 1, {1, 2});
    TSignalsFrame dataTab;
    dataTab.setModel(&data);
    const std::unique_ptr<XmlElement> forced =
        parseXmlText("<quentafile version=\"1.0\"><signalsettings><column type=\"0\" width=\"100\"/>"
                     "<column type=\"3\" width=\"60\"/><force name=\"x\" value=\"8\"/>"
                     "</signalsettings></quentafile>",
                     "forced.tvg");
    dataTab.readSettings(findSignalSettings(*forced, "forced.tvg"));
    EXPECT_TRUE(dataTab.view().forces.empty());
    ASSERT_EQ(dataTab.view().getColumns().size(), 1u);
    EXPECT_EQ(dataTab.view().getColumns()[0].width, 100);
}

TEST(SignalsTabExport, CsvOfAShortSimulation) {
    TabFixture f;
    ScratchFolder folder("quenta-csv");
    f.start();
    f.typeForce("x", "2");
    f.frame->action("LocalButton")->trigger(); // the compiler's own locals stay out
    f.simulator.run("4ms");
    QApplication::processEvents();
    f.frame->columnsMenu(); // the dialog is made on the tab's window at the first export
    f.dialogs.answerFile(true, folder.path("run"));
    QTimer::singleShot(0, [] {
        TExportCsvDialog* dialog = TExportCsvDialog::current();
        dialog->setOptions({true, true, ';'});
        dialog->accept();
    });
    ASSERT_TRUE(f.frame->isCommandEnabled(CA_EXPORTCSV));
    f.frame->executeCommand(CA_EXPORTCSV);
    EXPECT_EQ(f.dialogs.shown().back().setup.title, "Export CSV File");
    EXPECT_EQ(readTextFile(folder.path("run.csv")), "Time;x;a;b;y;z;ok;r\n"
                                                    "0;2;0;0;2;4;0;0\n"
                                                    "0.001;2;0;0;2;4;0;0.5\n"
                                                    "0.002;2;0;0;2;4;0;1\n"
                                                    "0.003;2;0;0;2;4;0;1.5\n");

    // The choices last; Cancel in the options dialog writes nothing.
    EXPECT_EQ(TExportCsvDialog::current()->options().separator, ';');
    f.dialogs.answerFile(true, folder.path("other.CSV"));
    QTimer::singleShot(0, [] {
        // What a cancelled export changed is not what the next one shows.
        TExportCsvDialog::current()->headerCheckbox()->setChecked(false);
        TExportCsvDialog::current()->reject();
    });
    EXPECT_FALSE(f.frame->exportCsv());
    EXPECT_FALSE(fileExists(folder.path("other.CSV")));
    EXPECT_FALSE(fileExists(folder.path("other.CSV.csv")));
    EXPECT_TRUE(TExportCsvDialog::current()->headerCheckbox()->isChecked());
    EXPECT_EQ(TExportCsvDialog::current()->options().separator, ';');
}

// The edit opens with its text selected, so what is typed replaces the
// value; a text that is no value of the signal's type is refused with what
// is expected, and the signal keeps the force it had.
TEST(SignalsTabForcing, TypingReplacesTheValueAndATextOfAnotherTypeIsRefused) {
    TabFixture f;
    f.start();
    f.simulator.run("3");
    QApplication::processEvents();
    f.typeForce("x", "1");
    ASSERT_EQ(f.shown("x"), "1");

    f.click(f.rowOf("x"), ColumnType::Value);
    ASSERT_TRUE(f.frame->forceEdit()->isVisible());
    QTest::keyClicks(f.frame->forceEdit(), "3");
    QTest::keyClick(f.frame->forceEdit(), Qt::Key_Return);
    EXPECT_FALSE(f.frame->forceEdit()->isVisible());
    EXPECT_EQ(f.view().forces.at("x"), "3");
    EXPECT_EQ(f.shown("x"), "3");

    struct Case {
        const char* signal;
        const char* typed;
        const char* message;
    };
    const Case refused[] = {
        {"x", "01-3",
         "\"01-3\" is no value of the int signal x: type a whole number from -2147483648 to 2147483647."},
        {"x", "2147483648", nullptr},
        {"x", "", nullptr},
        {"x", "2.5", nullptr},
        {"r", "1.5x", "\"1.5x\" is no value of the real signal r: type a number such as 2.5, -0,75 or 1e-3."},
        {"r", "1e999", nullptr},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.typed);
        const std::size_t shown = f.dialogs.shown().size();
        const std::string before = f.shown(c.signal);
        f.click(f.rowOf(c.signal), ColumnType::Value);
        ASSERT_TRUE(f.frame->forceEdit()->isVisible());
        QTest::keyClick(f.frame->forceEdit(), Qt::Key_Backspace);
        QTest::keyClicks(f.frame->forceEdit(), c.typed);
        QTest::keyClick(f.frame->forceEdit(), Qt::Key_Return);
        ASSERT_EQ(f.dialogs.shown().size(), shown + 1);
        if (c.message != nullptr) {
            EXPECT_EQ(f.dialogs.shown().back().text, c.message);
        }
        EXPECT_TRUE(f.frame->forceEdit()->isVisible()) << "left open for correction";
        QTest::keyClick(f.frame->forceEdit(), Qt::Key_Escape);
        EXPECT_EQ(f.shown(c.signal), before);
    }
    EXPECT_EQ(f.view().forces.at("x"), "3");
    EXPECT_EQ(f.view().forces.count("r"), 0u);
    EXPECT_FALSE(f.sim().isForced(f.sim().findSignal("r")));

    // Blanks around a number and the decimal comma are values; a real is
    // the number rounded once to single, a tiny one to 0.
    const Case accepted[] = {
        {"x", " -7 ", "-7"},
        {"r", "0,25", "0.25"},
        {"r", "1e-400", "0"},
        {"r", "2e-324", "0"},
        {"r", "7.006492321624086e-46", "1.4013e-45"},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.typed);
        f.typeForce(c.signal, c.typed);
        EXPECT_FALSE(f.frame->forceEdit()->isVisible());
        EXPECT_EQ(f.shown(c.signal), c.message);
    }
}

// The Value column shows six digits of a real, but the edit opens on a text
// that forces the very value it shows, so Enter on it changes nothing.
TEST(SignalsTabForcing, EnterOnTheOpeningTextKeepsTheValue) {
    TabFixture f;
    f.compiler.compileLustre("node wide() returns (v, w, h : real);\n"
                             "let v = 16777217.0; w = 3.4028235e38; h = 0.5; tel",
                             "wide.lus");
    ASSERT_TRUE(f.simulator.start(*f.compiler.findNode("wide"), 0.001f, f.compiler.getMessages()));
    f.simulator.run("2");
    QApplication::processEvents();
    struct Case {
        const char* signal;
        const char* shown;
        const char* opening;
    };
    const Case cases[] = {
        {"v", "1.67772e+07", "16777216"}, {"w", "3.40282e+38", "3.4028235e+38"}, {"h", "0.5", "0.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        const int32_t i = f.sim().findSignal(c.signal);
        EXPECT_EQ(f.shown(c.signal), c.shown);
        f.click(f.rowOf(c.signal), ColumnType::Value);
        ASSERT_TRUE(f.frame->forceEdit()->isVisible());
        EXPECT_EQ(f.frame->forceEdit()->text().toStdString(), c.opening);
        EXPECT_EQ(f.frame->forceEdit()->selectedText(), f.frame->forceEdit()->text());
        EXPECT_EQ(f.frame->forceEdit()->cursorPosition(), 0) << "the first digits are in sight";
        const int32_t last = f.sim().getInstantCount() - 1;
        const float before = f.sim().getHeldValueAt(i, last);
        QTest::keyClick(f.frame->forceEdit(), Qt::Key_Return);
        EXPECT_FALSE(f.frame->forceEdit()->isVisible());
        EXPECT_TRUE(f.sim().isForced(i));
        EXPECT_EQ(f.sim().getHeldValueAt(i, last), before);
        EXPECT_EQ(f.shown(c.signal), c.shown);
    }
}
