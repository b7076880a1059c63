// Files and projects on the real main window, offscreen: the save-files
// dialog, dropped files of every kind, and a schematic that goes through a
// project's save, close and reopen.

#include "support/TestSupport.h"

#include "foundation/Source.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"
#include "schematic/Schematic.h"
#include "shell/SaveFilesList.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TSaveFilesDialog.h"
#include "editors/ui/TSchematicFrame.h"
#include "simulation/ui/TQuentaPaintBox.h"
#include "simulation/ui/TSignalsFrame.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

// Keeps the texts in row order, so a comparison with a QStringList checks order and count along
// with the words.
QStringList lines(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

// Counts a line only when its state is exactly Qt::Checked; a partially checked one would add 0.
int checkedLines(const QListWidget* list) {
    int count = 0;
    for (int i = 0; i < list->count(); ++i) {
        count += list->item(i)->checkState() == Qt::Checked ? 1 : 0;
    }
    return count;
}

// One dialog serves the whole test, so the steps depend on each other: the full-path box ticked
// halfway through is still ticked in the modal runs at the end.
TEST(SaveFilesDialog, ListsEachFileOnceAndKeepsTheChoice) {
    TSaveFilesDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Save Files");
    EXPECT_TRUE(dialog.okButton()->isDefault());
    // Four calls leave three lines. The repeated /p/a.tvs is dropped, while /p/A.tvs counts as
    // another file because paths are compared with regard to case.
    dialog.addFile("/p/a.tvs");
    dialog.addFile("/p/a.tvs");
    dialog.addFile("/p/A.tvs");
    dialog.addFile("b.tvs");
    EXPECT_EQ(dialog.getFileCount(), 3);
    EXPECT_EQ(lines(dialog.filesListBox()), (QStringList{"a.tvs", "A.tvs", "b.tvs"}));
    EXPECT_EQ(checkedLines(dialog.filesListBox()), 3);

    // Full paths change the texts only.
    dialog.filesListBox()->item(1)->setCheckState(Qt::Unchecked);
    // The question is put with the path as it was added, though the list shows just "A.tvs" at
    // this point.
    EXPECT_FALSE(dialog.isChecked("/p/A.tvs"));
    // The click lands near the left edge, on the check mark. A check box reacts on its mark and
    // label, so the middle of a box wider than its label could miss.
    QTest::mouseClick(dialog.fullPathBox(), Qt::LeftButton, {}, QPoint(6, dialog.fullPathBox()->height() / 2));
    EXPECT_EQ(lines(dialog.filesListBox()), (QStringList{"/p/a.tvs", "/p/A.tvs", "b.tvs"}));
    // Two of three: the tick taken from A.tvs survives the rewriting of the texts.
    EXPECT_EQ(checkedLines(dialog.filesListBox()), 2);
    EXPECT_TRUE(dialog.isChecked("/p/a.tvs"));

    QTest::mouseClick(dialog.deselectAllButton(), Qt::LeftButton);
    EXPECT_EQ(checkedLines(dialog.filesListBox()), 0);
    EXPECT_FALSE(dialog.isChecked("/p/a.tvs"));
    QTest::mouseClick(dialog.selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(checkedLines(dialog.filesListBox()), 3);
    EXPECT_TRUE(dialog.isChecked("b.tvs"));

    // Shown modally: Deselect All and OK saves nothing; Cancel answers false.
    SaveFilesList files;
    files.addFile("/p/demo.tvp");
    files.addFile("/p/Speedo.tvs");
    // Queued before run(), which does not return until the dialog is closed. The timer fires
    // inside the dialog's own event loop; started after run(), it would never be reached and the
    // test would hang.
    QTimer::singleShot(0, &dialog, [&] {
        // The three files added by hand above are gone: run() fills the list from what it is
        // given. The lines show full paths at once because the box was ticked earlier.
        EXPECT_EQ(lines(dialog.filesListBox()), (QStringList{"/p/demo.tvp", "/p/Speedo.tvs"}));
        QTest::mouseClick(dialog.deselectAllButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    });
    // OK answers true even with nothing ticked. Which files to save is read from `files`
    // afterwards, so a caller needs both the answer and the ticks.
    EXPECT_TRUE(dialog.run(files));
    EXPECT_FALSE(files.isChecked("/p/demo.tvp"));
    EXPECT_FALSE(files.isChecked("/p/Speedo.tvs"));
    // The full-path choice stays for the next use.
    EXPECT_TRUE(dialog.fullPathBox()->isChecked());

    QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton); });
    EXPECT_FALSE(dialog.run(files));
    // The first run left demo.tvp unticked, yet after the cancelled one it reads as ticked. The
    // ticks therefore say nothing about the user's wish once run() has answered false.
    EXPECT_TRUE(files.isChecked("/p/demo.tvp"));
}

// Gives each test its own scratch folder, scripted dialogs and main window. The dialogs are
// installed globally for the life of the fixture, so a message or file box raised by the window
// ends up in `dialogs`, where a test can supply the answer beforehand and count what was shown.
class FilesScenarioTest : public ::testing::Test {
protected:
    // The scripted dialogs go in before the window is built, so that a box raised during its start
    // meets them too. The options path lies in the scratch folder, which keeps a test away from
    // the user's own settings.
    FilesScenarioTest() : files("files-scenario") {
        Dialogs::install(&dialogs);
        installQtScratchCanvas();
        ControllerSetup setup;
        setup.optionsPath = files.path("config/Options.xml");
        form = std::make_unique<TMainForm>(std::move(setup));
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // The window is destroyed while the scripted dialogs are still installed, in case closing it
    // raises a box. The global pointer is then cleared before the member it points to dies.
    ~FilesScenarioTest() override {
        form.reset();
        Dialogs::install(nullptr);
    }

    Controller& controller() { return form->getController(); }
    QStringList tabCaptions() const {
        QStringList captions;
        for (int i = 0; i < form->mainPageControl()->count(); ++i) {
            captions << form->mainPageControl()->tabText(i);
        }
        return captions;
    }
    // Finds the frame by name: the page's object name with "TS" replaced by "SF" is the name of
    // the child looked for. At least one tab must be open, since the current page is used without
    // a check; the result is null if no child bears the name.
    QWidget* activeFrame() const {
        return form->mainPageControl()->currentWidget()->findChild<QWidget*>(
            form->mainPageControl()->currentWidget()->objectName().replace("TS", "SF"));
    }
    // Plays a drag as Qt delivers it, the enter event first and then the drop. Both events merely
    // point to `data`, which is enough because sendEvent returns after the event has been handled.
    void drop(const std::vector<std::string>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths) {
            urls << QUrl::fromLocalFile(toQString(path));
        }
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        QDropEvent event(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &event);
    }

    // The order of the members matters: the constructor body uses the folder and the dialogs to
    // build the window, and destruction runs in reverse, so the folder goes last.
    ScratchFolder files;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};

TEST_F(FilesScenarioTest, DroppedFilesOpenInTheirKindsOfTab) {
    files.write("n.lus", "node n() returns (y : int);\nlet y = 1; tel\n");
    files.write("log.csv", "time,x\n0,1\n1,2\n");
    // The tabs follow the order of the drop and the last file dropped is the active one, which is
    // why the signals frame is checked before switching to tab 0.
    drop({files.path("n.lus"), files.path("log.csv")});
    EXPECT_EQ(tabCaptions(), (QStringList{"n.lus", "log.csv"}));
    EXPECT_NE(qobject_cast<TSignalsFrame*>(activeFrame()), nullptr);
    form->mainPageControl()->setCurrentIndex(0);
    auto* text = activeFrame()->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), "node n() returns (y : int);\nlet y = 1; tel\n");
    EXPECT_TRUE(dialogs.shown().empty());
}

// Flat or very narrow columns open and paint without an error box, with the
// waveform inside the plot; a log whose time step is tiny opens without a
// time axis rather than with an infinite one.
TEST_F(FilesScenarioTest, DataFilesOfAnyRangeOpenAndPaint) {
    // `first` and `second` alternate down a single column. An empty `first` marks the case that
    // takes the binary log instead of a table.
    struct Case {
        const char* name;
        const char* first;
        const char* second;
    };
    // Each pair strains single precision in its own way. 3.4e38 lies just under the largest float,
    // about 3.403e38, so a margin added to it can overflow. 1e-40 is below the smallest normal
    // float, about 1.2e-38. Floats near 1e8 are 8 apart, so 1e8 and 100000008 are neighbours with
    // nothing between them.
    const Case cases[] = {
        {"large.csv", "1e8", "1e8"},     {"huge.csv", "1e20", "1e20"},      {"tiny.csv", "0", "1e-40"},
        {"top.csv", "3.4e38", "3.4e38"}, {"apart.csv", "1e8", "100000008"}, {"tiny.dat", "", ""},
    };
    // Twenty instants of each pair; the log's time goes 0, 1e-40, 2e-40, ...
    std::string log;
    // Each of the 40 records is a time and a constant 5, written as raw floats: 40 x 2 x 4 = 320
    // bytes. The x column is flat on top of the tiny time step.
    for (int i = 0; i < 40; ++i) {
        for (float value : {float(i) * 1e-40f, 5.0f}) {
            log.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    }
    // Names the two columns in the order in which the log stores its floats.
    files.write("tiny.ms", "names(1) = \"time\"; names(2) = \"x\";\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string table = "x\n";
        for (int i = 0; i < 20; ++i) {
            table = table + c.first + "\n" + c.second + "\n";
        }
        files.write(c.name, *c.first ? table : log);
        // Tabs of earlier cases stay open, so the active tab's caption is compared to make sure
        // the frame under test belongs to this file.
        drop({files.path(c.name)});
        auto* frame = qobject_cast<TSignalsFrame*>(activeFrame());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(form->mainPageControl()->tabText(form->mainPageControl()->currentIndex()), c.name);
        for (bool joint : {true, false}) {
            if (joint) {
                frame->setJointView();
            } else {
                frame->setSplitView();
            }
            QApplication::processEvents();
            // Grabbing renders the widget, so the paint code runs here even offscreen. The scale
            // box is grabbed just to make it paint; its picture is not looked at.
            const QImage plot = frame->graphBox()->grab().toImage();
            frame->scaleBox()->grab();
            QApplication::processEvents();
            // The waveform: a coloured pixel in the plot's first columns,
            // 20 pixels or more inside the joint plot, inside the first band.
            const int left = joint ? SignalsView::valueScaleWidth : 0;
            const int top = joint ? 20 : 1;
            const int bottom = joint ? frame->view().graphBoxHeight() - 20 : SignalsView::defaultRowHeight - 1;
            bool drawn = false;
            // Walks down one pixel column, 2 pixels in from the plot's left edge, and stops at the
            // first pixel that is neither white nor the grey 192. A waveform squeezed out of the
            // range from `top` to `bottom` leaves `drawn` false.
            for (int y = top; y < bottom && !drawn; ++y) {
                const QRgb pixel = plot.pixel(left + 2, y);
                drawn = pixel != qRgb(255, 255, 255) && pixel != qRgb(192, 192, 192);
            }
            EXPECT_TRUE(drawn) << (joint ? "joint" : "split");
        }
        // The tables have no time column at all, and the log has one whose step is too small to
        // use; both must end without a time axis.
        EXPECT_FALSE(frame->view().getShowTime());
        EXPECT_TRUE(std::isfinite(frame->view().getSampleTime()));
        // front() is evaluated only when the check fails, which means the list has an entry; on an
        // empty list it would be undefined.
        EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown().front().text;
        dialogs.clear();
    }
}

TEST_F(FilesScenarioTest, ASchematicComesBackFromItsProjectByteForByte) {
    // A new schematic in the untitled project, with something in it.
    controller().newSchematic();
    EXPECT_EQ(tabCaptions(), QStringList{"Unnamed1.tvs"});
    ASSERT_NE(qobject_cast<TSchematicFrame*>(activeFrame()), nullptr);
    ASSERT_EQ(controller().getProject().getFileCount(), 1);
    std::shared_ptr<Source> source =
        controller().getDocument(controller().slotOfFile(controller().getProject().getFile(0))).source;
    auto* schematic = dynamic_cast<Schematic*>(source.get());
    ASSERT_NE(schematic, nullptr);
    // The wire's ends lie on the pins: the input at 96, 56 has its output 32 right and 8 down, at
    // 128, 64, and the wire runs level to the output block's left edge at 384, 64.
    const std::unique_ptr<XmlElement> content = parseXmlElement(R"(<schematic>
      <binstance name="speed" block="IntInput" x="96" y="56"/>
      <binstance name="result" block="IntOutput" x="384" y="56"/>
      <connection name="speed" port1="speed.o" port2="result.i0">
         <point x="128" y="64"/><point x="384" y="64"/>
      </connection>
   </schematic>)");
    schematic->readXml(*content, false);
    schematic->setModified();

    // Save the schematic and the project, each under a name the user chooses.
    dialogs.answerFile(true, files.path("Speedo"));
    ASSERT_TRUE(controller().saveSource(*source, ""));
    dialogs.answerFile(true, files.path("demo"));
    ASSERT_TRUE(controller().saveProject(""));
    EXPECT_EQ(form->windowTitle(), "Quenta - demo.tvp");
    EXPECT_EQ(tabCaptions(), QStringList{"Speedo.tvs"});

    // One more change, then Close All: the save-files dialog offers it.
    schematic->readXml(*parseXmlElement(R"(<schematic>
      <binstance name="offset" block="IntInput" x="96" y="120"/>
   </schematic>)"),
                       false);
    schematic->setModified();
    // Keeps the text of the schematic as it stands in memory before closing. It serves twice: as
    // the expected body of the saved file, and as what the reopened schematic must write again.
    std::ostringstream saved;
    schematic->writeDocument(saved, "   ");
    // One modified file is waiting, so the threshold is lowered to 1 for the list to appear.
    controller().getOptions().savefilesdialogminfiles = 1;
    // Set up ahead of closeProject(), which waits in the modal dialog until this click on OK.
    QTimer::singleShot(0, form.get(), [&] {
        TSaveFilesDialog* dialog = form->saveFilesDialog();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(lines(dialog->filesListBox()), QStringList{"Speedo.tvs"});
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    // Gives up the test's share in the document so that closing can free it. `schematic` points
    // into the same object and must not be used from here on.
    source.reset();
    ASSERT_TRUE(controller().closeProject());
    controller().reloadLibrary();
    EXPECT_TRUE(tabCaptions().isEmpty());
    EXPECT_TRUE(controller().getProject().isUntitled());
    const std::string speedo = files.path("Speedo.tvs");
    EXPECT_EQ(readBinaryFile(speedo),
              std::string(xmlDocumentStart) + "\n" + saved.str() + xmlDocumentEnd + "\n");

    // Reopen the project and the schematic from the project tree.
    ASSERT_TRUE(controller().openFile(files.path("demo.tvp")));
    EXPECT_NE(controller().getLibrary().findBlock("Speedo"), nullptr);
    // The search is recursive because the file sits below another node. value(0) yields null on an
    // empty result, which the assertion then catches.
    QTreeWidgetItem* node =
        form->projectTree()->findItems("Speedo.tvs", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(node, nullptr);
    // visualItemRect answers in viewport coordinates, so the clicks go to the viewport and not to
    // the tree itself.
    const QPoint point = form->projectTree()->visualItemRect(node).center();
    QTest::mouseClick(form->projectTree()->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(form->projectTree()->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(tabCaptions(), QStringList{"Speedo.tvs"});
    auto* reopened =
        dynamic_cast<Schematic*>(controller().getDocument(controller().slotOfFile(speedo)).source.get());
    ASSERT_NE(reopened, nullptr);
    std::ostringstream back;
    reopened->writeDocument(back, "   ");
    EXPECT_EQ(back.str(), saved.str());
    EXPECT_FALSE(reopened->isModified());
    // The two file dialogs were all the program asked.
    EXPECT_EQ(dialogs.shown().size(), 2u);
}

TEST_F(FilesScenarioTest, SavesGoThroughLinksAndKeepModesAndWriteProtection) {
    // The user keeps the files in a store and links them into the working folder.
    namespace fs = std::filesystem;
    fs::create_directories(files.path("store"));
    files.write("store/Speedo.tvs", R"(<quentafile version="1.0">
   <schematic name="Speedo" width="320" height="200">
      <binstance name="speed" block="IntInput" x="96" y="56"/>
   </schematic>
</quentafile>
)");
    files.write("store/n.lus", "node n() returns (y : int);\nlet y = 1; tel\n");
    files.write("store/demo.tvp", "<quentafile version=\"1.0\">\n   <project>\n"
                                  "      <file filename=\"Speedo.tvs\"/>\n      <file filename=\"n.lus\"/>\n"
                                  "   </project>\n</quentafile>\n");
    const char* const names[] = {"Speedo.tvs", "n.lus", "demo.tvp"};
    for (const char* name : names) {
        // 0640 differs from the usual 0644 of a newly created file, so a save that replaced the
        // file without carrying over its mode would show.
        fs::permissions(files.path(std::string("store/") + name), fs::perms(0640));
        // The link targets are relative and resolve from the folder that holds the link, not from
        // the working directory of the test.
        fs::create_symlink(std::string("store/") + name, files.path(name));
    }
    // What a save killed earlier left beside the schematic, and the user's
    // own hidden copies, which only look like what older releases left.
    files.write("store/.Speedo.tvs.quenta-save.k1LLed", "partial");
    files.write("store/.Speedo.tvs.backup", "mine");
    files.write("store/.Speedo.tvs.k1LLed", "mine too");

    ASSERT_TRUE(controller().openFile(files.path("demo.tvp")));
    ASSERT_TRUE(controller().openFile(files.path("Speedo.tvs")));
    const std::shared_ptr<Source> speedo =
        controller().getDocument(controller().slotOfFile(files.path("Speedo.tvs"))).source;
    auto* schematic = dynamic_cast<Schematic*>(speedo.get());
    ASSERT_NE(schematic, nullptr);
    schematic->readXml(*parseXmlElement(R"(<schematic>
      <binstance name="offset" block="IntInput" x="96" y="120"/>
   </schematic>)"),
                       false);
    schematic->setModified();
    ASSERT_TRUE(controller().openFile(files.path("n.lus")));
    auto* text = activeFrame()->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(text, "-- kept");
    QTest::keyClick(text, Qt::Key_Return);
    // Changes the project too, so that Save All has three files to write. 0.5 is exact in binary
    // and can be searched for in the file as it stands.
    controller().getProject().setSimulatorSettings("", 0.5f);

    // As the idle update leaves them when the user reaches for the menu.
    form->updateActions();
    // A disabled action ignores trigger(), so without the update just before it nothing might be
    // saved.
    form->action("FileSaveAll1")->trigger();
    EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown().front().text;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // is_symlink looks at the link itself while status follows it. Together they show that the
        // link was not replaced by a plain file and that the stored file kept its mode.
        EXPECT_TRUE(fs::is_symlink(files.path(name)));
        EXPECT_EQ(fs::status(files.path(name)).permissions(), fs::perms(0640));
    }
    EXPECT_NE(readBinaryFile(files.path("store/Speedo.tvs")).find("name=\"offset\""), std::string::npos);
    EXPECT_EQ(readBinaryFile(files.path("store/n.lus")),
              "-- kept\nnode n() returns (y : int);\nlet y = 1; tel\n");
    EXPECT_NE(readBinaryFile(files.path("store/demo.tvp")).find("sampletime=\"0.5\""), std::string::npos);
    // Saving clears away the leftover with "quenta-save" in its name and leaves the two similar
    // hidden files alone, contents included.
    EXPECT_FALSE(fs::exists(files.path("store/.Speedo.tvs.quenta-save.k1LLed")));
    EXPECT_EQ(readBinaryFile(files.path("store/.Speedo.tvs.backup")), "mine");
    EXPECT_EQ(readBinaryFile(files.path("store/.Speedo.tvs.k1LLed")), "mine too");
    EXPECT_FALSE(speedo->isModified());

    // A schematic without write permission is refused, for the superuser too.
    fs::permissions(files.path("store/Speedo.tvs"), fs::perms(0444));
    // The superuser can write to a file whatever its mode says, so the refusal has to come from
    // looking at the permission bits, not from a failed attempt to write.
    const std::string before = readBinaryFile(files.path("Speedo.tvs"));
    schematic->setModified();
    // Speedo.tvs was opened before n.lus and so has tab 0. The assertion after it makes sure that
    // Save is aimed at the protected file.
    form->mainPageControl()->setCurrentIndex(0);
    ASSERT_EQ(controller().currentFileName(), files.path("Speedo.tvs"));
    form->updateActions();
    form->action("FileSave1")->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "File " + files.path("Speedo.tvs") + " is read-only.");
    EXPECT_EQ(readBinaryFile(files.path("Speedo.tvs")), before);
    // A refused save leaves the change marked as unsaved, so closing still asks about it.
    EXPECT_TRUE(speedo->isModified());

    // The options file, a link too, holds the FTP password from now on.
    fs::create_directories(files.path("config"));
    files.write("store/Options.xml",
                "<quentafile version=\"1.0\">\n   <options>\n   </options>\n</quentafile>\n");
    fs::permissions(files.path("store/Options.xml"), fs::perms(0644));
    // Resolves from config, where the link lies, hence the step up before store.
    fs::create_symlink("../store/Options.xml", files.path("config/Options.xml"));
    controller().getOptions().ftppassword = "me@site";
    // The schematic is still modified after the refusal, so closing asks about it; the queued No
    // lets the window close without another try at the protected file.
    dialogs.answerButton(IDNO);
    form->close();
    EXPECT_TRUE(fs::is_symlink(files.path("config/Options.xml")));
    // Unlike the documents above, which keep their mode, the options file is narrowed from 0644 to
    // 0600 once it holds a password, and this too reaches the stored file through the link.
    EXPECT_EQ(fs::status(files.path("store/Options.xml")).permissions(), fs::perms(0600));
    EXPECT_NE(readBinaryFile(files.path("store/Options.xml")).find("<ftppassword>me@site</ftppassword>"),
              std::string::npos);
}

} // namespace
