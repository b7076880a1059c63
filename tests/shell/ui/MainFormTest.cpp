// The main window on the offscreen platform: start-up, the blocks tree with
// its pictures, document tabs and their close glyph, message links, help.

#include "support/TestSupport.h"

#include "MenuChoice.h"

#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/ui/BlockDrag.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"
#include "shell/ui/QuentaApplication.h"
#include "shell/ui/TAboutDialog.h"
#include "shell/ui/THelpWindow.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

// Template for the sample schematics: two inputs feed an adder, the sum goes to an output, and the
// delay block stands unwired. NAME is the one placeholder, and schematicFile looks for exactly
// that text, so a second NAME earlier in the string would be replaced instead of the schematic's
// name.
const char* const schematic = R"(<quentafile version="1.0">
   <schematic name="NAME" width="480" height="240">
      <binstance name="speed" block="IntInput" x="96" y="56"/>
      <binstance name="offset" block="IntInput" x="96" y="120"/>
      <binstance name="sum" block="Add" x="224" y="80"/>
      <binstance name="delay" block="Pre" x="224" y="160"/>
      <binstance name="result" block="IntOutput" x="384" y="88"/>
      <connection name="speed" port1="speed.o" port2="sum.i0">
         <point x="128" y="64"/><point x="176" y="64"/><point x="176" y="88"/><point x="224" y="88"/>
      </connection>
      <connection name="offset" port1="offset.o" port2="sum.i1">
         <point x="128" y="128"/><point x="176" y="128"/><point x="176" y="104"/><point x="224" y="104"/>
      </connection>
      <connection name="result" port1="sum.o" port2="result.i0">
         <point x="256" y="96"/><point x="384" y="96"/>
      </connection>
   </schematic>
</quentafile>
)";

// Fixture that starts the real window on demand. Construction leaves form empty, so a test can
// first write the files and options the window is to find, then call shown().
class MainFormTest : public ::testing::Test {
protected:
    MainFormTest() : files("shell-ui") {
        Dialogs::install(&dialogs);
        installQtScratchCanvas();
    }
    // The window goes first, while the scripted dialogs are still installed, so a message raised
    // during its teardown still has a receiver. Only then is the pointer to the dialogs member
    // withdrawn, before that member dies.
    ~MainFormTest() override {
        form.reset();
        Dialogs::install(nullptr);
    }

    // Writes a schematic named after its file and returns the full path: "Counter" gives
    // Counter.tvs holding name="Counter". The search is case-sensitive, so the many name=
    // attributes do not match, and 4 is the length of the placeholder.
    std::string schematicFile(const std::string& name) {
        std::string text = schematic;
        text.replace(text.find("NAME"), 4, name);
        files.write(name + ".tvs", text);
        return files.path(name + ".tvs");
    }
    // Builds and shows a window as a program start would, the first argument being the program
    // name. The assignment constructs the new window before it destroys an old one, so a test that
    // plays a restart must reset form itself.
    TMainForm& shown(std::vector<std::string> commandLine = {"quenta"}) {
        ControllerSetup setup;
        setup.commandLine = std::move(commandLine);
        // Options live in the scratch folder, so a run neither depends on nor changes the settings
        // of the person running it, and a second start in the same test reads what the first one
        // left.
        setup.optionsPath = files.path("config/Options.xml");
        form = std::make_unique<TMainForm>(std::move(setup));
        form->show();
        // Mouse events and grabs need a window that is really on screen. EXPECT is used because
        // the ASSERT macros return without a value and cannot stand in a function that returns a
        // reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }
    QStringList tabCaptions() const {
        QStringList captions;
        for (int i = 0; i < form->mainPageControl()->count(); ++i) {
            captions << form->mainPageControl()->tabText(i);
        }
        return captions;
    }
    /// A click as the window system delivers it: to the widget under the point of the tab bar.
    void clickTabBar(QPoint at) {
        QTabBar* bar = form->mainPageControl()->tabBar();
        // The click goes to the top-level window in its own coordinates, and Qt picks the child
        // under the point. Sent to the tab bar directly, it would bypass the close button, which
        // is a separate widget lying on the tab.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, bar->mapTo(form.get(), at));
        QApplication::processEvents();
    }
    // Moves take the same route through the window, so the button under the pointer gets its enter
    // and leave events.
    void moveOverTabBar(QPoint at) {
        QTabBar* bar = form->mainPageControl()->tabBar();
        QTest::mouseMove(form->windowHandle(), bar->mapTo(form.get(), at));
        QApplication::processEvents();
    }
    /// The box of the close glyph as the tab bar shows it: the first run of
    /// dark columns from the tab's left edge, before the gap to the caption.
    QRect drawnCloseGlyph(int tab) {
        QTabBar* bar = form->mainPageControl()->tabBar();
        const QImage image = bar->grab().toImage();
        const QRect rect = bar->tabRect(tab);
        QRect glyph;
        // The scan starts three pixels inside the tab, on the left and at the top, to keep the
        // tab's frame from counting as part of the glyph. If no dark pixel turns up, the result
        // stays an invalid rectangle.
        for (int x = rect.left() + 3; x < rect.right(); ++x) {
            bool dark = false;
            for (int y = rect.top() + 3; y < rect.bottom() - 2; ++y) {
                // The grabbed image has device pixels while x and y are logical ones. At a scale
                // of 2, logical x = 10 reads image column 20; the rectangle returned stays in the
                // tab bar's coordinates.
                const QColor c = image.pixelColor(x * image.width() / bar->width(), y * image.height() / bar->height());
                if (c.red() < 0xa0 && c.green() < 0xa0 && c.blue() < 0xa0) {
                    // Uniting with a null rectangle yields the other one, so the first dark pixel
                    // sets the box and later ones stretch it.
                    glyph |= QRect(x, y, 1, 1);
                    dark = true;
                }
            }
            // Light columns before the glyph are skipped; the first light column after it ends the
            // scan. Without this stop the dark letters of the caption would be joined to the box.
            if (!dark && glyph.isValid()) {
                break;
            }
        }
        return glyph;
    }
    // The glyph is located anew for each click, because closing a tab shifts those behind it.
    void clickCloseGlyph(int tab) { clickTabBar(drawnCloseGlyph(tab).center()); }

    // Members are destroyed in reverse order, so form stays last: the window must not outlive the
    // dialogs or the folder it works with.
    ScratchFolder files;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};

/// A double click as a user makes it: the view opens only what the press chose.
void doubleClick(QTreeWidget* tree, const QPoint& point) {
    // Both events go to the viewport, since the item rectangles that callers pass are in viewport
    // coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, point);
}

/// Whether the icon's picture has some opaque pixel that is not white.
bool hasDrawing(const QIcon& icon) {
    // The fixed 32-bit format lets the loop read alpha and colour from one value. Masking with
    // 0xFFFFFF drops the alpha: opaque white 0xFFFFFFFF is passed over, opaque black 0xFF000000
    // counts as drawing, and so does a translucent pixel of any colour but white.
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 0 && (pixel & 0xFFFFFF) != 0xFFFFFF) {
                return true;
            }
        }
    }
    return false;
}

// `quenta Counter.tvs`, then File > Exit with the mouse: the next plain
// start opens the project the user worked in before, not an untitled one.
TEST_F(MainFormTest, AFileOnTheCommandLineLeavesTheLastProjectForTheNextStart) {
    files.write("demo.tvp", "<quentafile version=\"1.0\">\n   <project>\n   </project>\n</quentafile>\n");
    // The folder must exist before the options are planted in it, at the same path that shown()
    // hands to the window.
    std::filesystem::create_directories(files.path("config"));
    files.write("config/Options.xml", "<quentafile version=\"1.0\">\n   <options>\n"
                                      "      <openlastproject>1</openlastproject>\n"
                                      "      <lastprojectfilename>" +
                                          files.path("demo.tvp") +
                                          "</lastprojectfilename>\n   </options>\n</quentafile>\n");
    TMainForm& first = shown({"quenta", schematicFile("Counter")});
    EXPECT_EQ(tabCaptions(), QStringList{"Counter.tvs"});
    chooseMenuEntry(first, "File", "Exit");
    // Waits for the window to disappear, as the exit may finish only in a later turn of the event
    // loop. Destroying the window earlier could cut short the saving that the second start depends
    // on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isVisible(); }));
    form.reset();

    TMainForm& next = shown();
    EXPECT_EQ(next.windowTitle(), "Quenta - demo.tvp");
}

TEST_F(MainFormTest, StartsWithTheBlocksTreeAndTheSchematicOfTheCommandLine) {
    const std::string path = schematicFile("Counter");
    TMainForm& window = shown({"quenta", path});
    EXPECT_TRUE(window.isStarted());
    EXPECT_EQ(window.windowTitle(), "Quenta - Unnamed Project");
    EXPECT_EQ(tabCaptions(), QStringList{"Counter.tvs"});
    EXPECT_EQ(window.mainPageControl()->currentWidget()->objectName(), "TS1");

    // Folders first, each block with a picture of its symbol.
    QTreeWidgetItem* root = window.blocksTree()->topLevelItem(0);
    ASSERT_GT(root->childCount(), 0);
    EXPECT_TRUE(root->isExpanded());
    // Blocks sit inside folders, hence the recursive search; the exact match keeps longer names
    // that contain the word from spoiling the count.
    QList<QTreeWidgetItem*> add =
        window.blocksTree()->findItems("Add", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(add.size(), 1);
    EXPECT_TRUE(hasDrawing(add[0]->icon(0)));
    QList<QTreeWidgetItem*> input =
        window.blocksTree()->findItems("Input", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(input.size(), 1);
    EXPECT_TRUE(hasDrawing(input[0]->icon(0)));
    // Different cache keys show that the two blocks have pictures of their own rather than one
    // icon shared by all.
    EXPECT_NE(add[0]->icon(0).cacheKey(), input[0]->icon(0).cacheKey());

    // A second fill reuses the nodes and the pictures.
    const int images = window.blockImageIndex(*window.getController().getLibrary().findBlock("Add"));
    window.updateBlocksTree();
    // An unchanged index means no second picture was stored for the block. The next check compares
    // item pointers, so a tree rebuilt with equal captions would fail it.
    EXPECT_EQ(window.blockImageIndex(*window.getController().getLibrary().findBlock("Add")), images);
    EXPECT_EQ(window.blocksTree()->findItems("Add", Qt::MatchExactly | Qt::MatchRecursive)[0], add[0]);

    // The C-family generator shows its settings on a page of the window's widgets.
    auto* page = new QWidget(&window);
    CodeGenerator* generator = window.getController().getCompiler().getCodeGenerator(0);
    // The frame comes back as a type that is not itself a QWidget, so the cast checks that it
    // really is a widget in this window. The page it is built on belongs to the window and is
    // deleted with it.
    EXPECT_NE(dynamic_cast<QWidget*>(generator->getSettingsFrame(PanelOwner{page})), nullptr);

    // For a person to look at.
    window.resize(1000, 640);
    window.findChild<QTabWidget*>("TreePageControl")->setCurrentIndex(1);
    for (const char* folder : {"Arithmetic", "Time"}) {
        window.blocksTree()->findItems(folder, Qt::MatchExactly | Qt::MatchRecursive)[0]->setExpanded(true);
    }
    // Gives the resize and the opened folders time to be laid out and painted before the grab. The
    // picture is only written, never compared.
    QTest::qWait(20);
    const std::string shot = std::string(QUENTA_BUILD_DIR) + "/screenshots/main-window.png";
    std::filesystem::create_directories(std::string(QUENTA_BUILD_DIR) + "/screenshots");
    saveImage(window.grab().toImage(), shot, ImageFormat::Png);

    window.close();
    // This test puts nothing in the config folder, so the file's presence shows that the window
    // created both the folder and the file.
    EXPECT_TRUE(fileExists(files.path("config/Options.xml")));
}

TEST_F(MainFormTest, CloseGlyphClosesTabsAndTheLastActiveComesBack) {
    TMainForm& window = shown();
    Controller& controller = window.getController();
    for (const char* name : {"A", "B", "C"}) {
        controller.openFile(schematicFile(name));
    }
    EXPECT_EQ(tabCaptions(), (QStringList{"A.tvs", "B.tvs", "C.tvs"}));
    // The user activates A, then C; closing C brings back A, not B.
    window.mainPageControl()->setCurrentIndex(0);
    window.mainPageControl()->setCurrentIndex(2);
    // activeTabIndex counts from 1 while the page control counts from 0: page 2 is tab 3. The
    // controller's documents use the same numbers, so closing C empties document 3.
    EXPECT_EQ(window.activeTabIndex(), 3);
    clickCloseGlyph(2);
    EXPECT_EQ(tabCaptions(), (QStringList{"A.tvs", "B.tvs"}));
    EXPECT_EQ(window.activeTabIndex(), 1);
    EXPECT_EQ(controller.getDocument(3).kind, DocumentKind::Empty);

    // The glyph lights up under the pointer and goes dark when it leaves.
    QTabBar* strip = window.mainPageControl()->tabBar();
    auto hot = [&](int tab) { return strip->tabButton(tab, QTabBar::LeftSide)->property("hot").toBool(); };
    // A is in front here, so this also shows that the glyph of a tab in the background reacts to
    // the pointer.
    moveOverTabBar(drawnCloseGlyph(1).center());
    EXPECT_TRUE(hot(1));
    EXPECT_FALSE(hot(0));
    // Twenty pixels right of the centre is still on the same tab, so the glyph has to go dark
    // without the pointer leaving the tab.
    moveOverTabBar(strip->tabRect(1).center() + QPoint(20, 0));
    EXPECT_FALSE(hot(1));

    // A click beside the glyph only switches tabs.
    QTabBar* bar = window.mainPageControl()->tabBar();
    clickTabBar(bar->tabRect(1).center() + QPoint(20, 0));
    EXPECT_EQ(window.mainPageControl()->count(), 2);
    EXPECT_EQ(window.activeTabIndex(), 2);

    // Opening an open file brings its tab to the front.
    controller.openFile(files.path("A.tvs"));
    EXPECT_EQ(window.activeTabIndex(), 1);
    EXPECT_EQ(window.mainPageControl()->count(), 2);
}

// Every part of the cross as it is drawn closes its tab, and a click just
// beside it only switches tabs.
TEST_F(MainFormTest, TheCloseGlyphClosesWhereItIsDrawn) {
    TMainForm& window = shown();
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        window.getController().openFile(schematicFile(name));
    }
    QTabBar* bar = window.mainPageControl()->tabBar();
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    moveOverTabBar(drawnCloseGlyph(1).center());
    saveImage(bar->grab().toImage(), folder + "tab-close-glyph.png", ImageFormat::Png);

    const QRect glyph = drawnCloseGlyph(0);
    ASSERT_TRUE(glyph.isValid());
    // A wider box would mean that the scan ran on into the caption, and the clicks below would
    // then be aimed at the wrong place.
    EXPECT_LE(glyph.width(), 14);
    // Beside the glyph, on the caption's side and below it: the tab is only activated.
    clickTabBar(QPoint(glyph.right() + 4, glyph.center().y()));
    clickTabBar(QPoint(glyph.center().x(), glyph.bottom() + 4));
    EXPECT_EQ(tabCaptions(), (QStringList{"A.tvs", "B.tvs", "C.tvs", "D.tvs", "E.tvs"}));
    EXPECT_EQ(window.mainPageControl()->currentIndex(), 0);

    // The captions expected after each click. Every click closes whichever tab is then first, so
    // five tabs and four corners leave E.tvs.
    const QStringList left[] = {{"B.tvs", "C.tvs", "D.tvs", "E.tvs"}, {"C.tvs", "D.tvs", "E.tvs"},
                                {"D.tvs", "E.tvs"}, {"E.tvs"}};
    int step = 0;
    for (const auto corner : {&QRect::topLeft, &QRect::topRight, &QRect::bottomLeft, &QRect::bottomRight}) {
        // Measured again in each round, since the next tab has moved to the left edge. A corner of
        // a QRect is its outermost pixel inside the box, so all four points lie within the drawn
        // extent.
        const QRect drawn = drawnCloseGlyph(0);
        SCOPED_TRACE(step);
        clickTabBar((drawn.*corner)());
        EXPECT_EQ(tabCaptions(), left[step]);
        ++step;
    }
}

TEST_F(MainFormTest, MessageLinksOpenTheirLocationWithoutTakingTheFocus) {
    TMainForm& window = shown();
    const std::string path = schematicFile("Linked");
    // The focus is placed elsewhere first, so that a pane which grabbed it on a new message would
    // be noticed.
    window.projectTree()->setFocus();
    Log::error("<" + path + ":3,5> [1005] a wire to a port that does not exist");
    TMessagePane* pane = window.messagePane();
    EXPECT_FALSE(pane->hasFocus());
    const QTextBlock last = pane->document()->lastBlock();
    EXPECT_EQ(last.text().toStdString(), "<" + path + ":3,5> [1005] a wire to a port that does not exist");
    // The location is blue, the text after it is not.
    EXPECT_EQ(last.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));

    QTextCursor cursor(last);
    // Two characters in lies past the opening bracket and well inside the link, away from its
    // border. The rectangle obtained from the cursor is in viewport coordinates, as the mouse
    // calls below need.
    cursor.setPosition(last.position() + 2);
    const QPoint onLink = pane->cursorRect(cursor).center();
    ASSERT_TRUE(pane->linkAtPoint(onLink).has_value());
    QTest::mouseMove(pane->viewport(), onLink);
    EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_EQ(tabCaptions(), QStringList{"Linked.tvs"});
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MainFormTest, F1OpensTheUserGuide) {
    TMainForm& window = shown();
    QTest::keyClick(&window, Qt::Key_F1);
    THelpWindow* help = window.helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // Title and text are read from the browser, so a help window that opens without having loaded
    // its page fails here.
    EXPECT_EQ(help->browser()->documentTitle(), "Quenta User Guide");
    EXPECT_TRUE(help->browser()->toPlainText().contains("A first model, step by step"));
}

TEST_F(MainFormTest, ProjectTreeGroupsTheFilesAndOpensThemOnDoubleClick) {
    TMainForm& window = shown();
    schematicFile("Beta");
    schematicFile("Alpha");
    files.write("log.csv", "t;x\n0;1\n");
    // The project lists Beta before Alpha with a data file between them. Finding Beta as the
    // second source therefore shows both the sorting and the grouping, not the order of the file.
    files.write("demo.tvp",
                "<quentafile version=\"1.0\">\n   <project>\n      <file filename=\"Beta.tvs\"/>\n"
                "      <file filename=\"log.csv\"/>\n      <file filename=\"Alpha.tvs\"/>\n"
                "   </project>\n</quentafile>\n");
    window.getController().openFile(files.path("demo.tvp"));
    EXPECT_EQ(window.windowTitle(), "Quenta - demo.tvp");
    QTreeWidgetItem* root = window.projectTree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "demo.tvp");
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* sources = root->child(0);
    EXPECT_EQ(sources->text(0), "Source Files");
    ASSERT_EQ(sources->childCount(), 2);
    EXPECT_EQ(sources->child(1)->text(0), "Beta.tvs");
    EXPECT_EQ(root->child(1)->text(0), "Data Files");

    // A collapsed group stays collapsed when the tree is rebuilt; a group opens nothing.
    sources->setExpanded(false);
    window.updateProjectTree();
    // A rebuild may replace the group items, so the pointer is fetched again; the root item stays
    // the same throughout the test.
    sources = root->child(0);
    EXPECT_FALSE(sources->isExpanded());
    const QRect groupRect = window.projectTree()->visualItemRect(sources);
    doubleClick(window.projectTree(), groupRect.center());
    EXPECT_EQ(window.mainPageControl()->count(), 0);

    // The children of a collapsed group have no visible rectangle, so the group must be open
    // before the file's position is asked for.
    sources->setExpanded(true);
    const QRect fileRect = window.projectTree()->visualItemRect(sources->child(1));
    doubleClick(window.projectTree(), fileRect.center());
    EXPECT_EQ(tabCaptions(), QStringList{"Beta.tvs"});

    // Plugin items hang below the root and go again without touching the groups.
    window.addProjectTreeItem("Experiments/Run 1", 4, 7, nullptr);
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(2)->child(0)->text(0), "Run 1");
    // A rebuild keeps the plugin's items. Below, a path that matches nothing changes nothing, and
    // removing the parent takes Run 1 with it, bringing the root from three children back to two.
    window.updateProjectTree();
    EXPECT_EQ(root->childCount(), 3);
    window.removeProjectTreeItem("Experiments/Nothing");
    window.removeProjectTreeItem("Experiments");
    EXPECT_EQ(root->childCount(), 2);
}

TEST_F(MainFormTest, BlockNodesDragTheirBlockName) {
    TMainForm& window = shown();
    QTreeWidgetItem* add = window.blocksTree()->findItems("Add", Qt::MatchExactly | Qt::MatchRecursive)[0];
    EXPECT_TRUE(add->flags() & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(add->parent()->flags() & Qt::ItemIsDragEnabled);
    // Asks the model for the data that the view would request at the start of a drag. The caller
    // owns the returned object, hence the delete at the end.
    QMimeData* data = window.blocksTree()->model()->mimeData({window.blocksTree()->indexFromItem(add)});
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(blockMimeType), QByteArray("Add"));
    delete data;
}

TEST_F(MainFormTest, ARecentProjectThatIsGoneLeavesTheRecentMenu) {
    TMainForm& window = shown();
    Options& options = window.getController().getOptions();
    options.addRecentProject(files.path("gone.tvp"));
    options.addRecentProject(files.path("other.tvp"));
    window.updateRecentMenu();
    ASSERT_TRUE(window.recentMenu()->isEnabled());
    ASSERT_EQ(window.recentMenu()->actions().size(), 2);
    // The newest project comes first, so entry 1 is gone.tvp, which was added before other.tvp and
    // exists nowhere on disk. Choosing it must shorten both the options' list and the menu, with
    // no call to updateRecentMenu from here.
    window.recentMenu()->actions()[1]->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Error");
    EXPECT_EQ(options.recentproject, std::vector<std::string>{files.path("other.tvp")});
    ASSERT_EQ(window.recentMenu()->actions().size(), 1);
    EXPECT_EQ(window.recentMenu()->actions()[0]->text().toStdString(), files.path("other.tvp"));
}

TEST_F(MainFormTest, ADropStopsAtTheFirstFileThatFails) {
    TMainForm& window = shown();
    QMimeData data;
    // notes.txt is never written, yet the message expected is about its type, so the name is
    // judged before the file is looked for. Third.tvs does exist: only the stop after the failure
    // keeps it from getting a tab.
    data.setUrls({QUrl::fromLocalFile(toQString(schematicFile("First"))),
                  QUrl::fromLocalFile(toQString(files.path("notes.txt"))),
                  QUrl::fromLocalFile(toQString(schematicFile("Third")))});
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_EQ(tabCaptions(), QStringList{"First.tvs"});
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, files.path("notes.txt") + ": Unknown file type.");
}

TEST(AboutBox, ShowsTheVersionAndTheBuildDate) {
    TAboutDialog about;
    EXPECT_EQ(about.windowTitle(), "About Quenta");
    const QString text = about.versionLabel()->text();
    EXPECT_TRUE(text.startsWith("v1.1.1 (")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(")"));
    // The build date has the fixed eleven-character form of __DATE__, which pads a one-digit day
    // with a space. The length is thus 8 + 11 + 1 = 20 on any day, and the test need not know the
    // date.
    EXPECT_EQ(text.size(), QString("v1.1.1 (Feb  4 2013)").size());
}

TEST(QuentaApplication, ShowsWhatEscapesAnEventHandlerButNeverInsideAPaint) {
    ScriptedDialogs dialogs;
    Dialogs::install(&dialogs);
    struct Case {
        std::function<bool()> handler;
        const char* shown;
    };
    // One case for each kind of throw: the application's own exception shows its bare text, a
    // standard exception gets a prefix, and a thrown value that is no exception gets a fixed text.
    const Case cases[] = {
        {[]() -> bool { throw ApplicationException("File x.tvs is read-only."); },
         "File x.tvs is read-only."},
        {[]() -> bool { throw std::runtime_error("bad_alloc"); }, "C++ error: bad_alloc"},
        {[]() -> bool { throw 42; }, "Unknown error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        dialogs.clear();
        // The second argument says whether a paint is under way. A handler that throws makes
        // deliver return false; one that finishes has its own result passed on, as the check after
        // the loop shows.
        EXPECT_FALSE(QuentaApplication::deliver(c.handler, false));
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, c.shown);
        EXPECT_EQ(dialogs.shown()[0].caption, "Error");
    }
    EXPECT_TRUE(QuentaApplication::deliver([] { return true; }, false));

    // During a paint the box waits until the event loop is back.
    dialogs.clear();
    // A modal box opened inside a paint would run an event loop and could start painting again
    // before the first paint has ended, so the message is queued. The scripted dialogs must stay
    // installed until processEvents has delivered it.
    EXPECT_FALSE(QuentaApplication::deliver(cases[0].handler, true));
    EXPECT_TRUE(dialogs.shown().empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "File x.tvs is read-only.");
    Dialogs::install(nullptr);
}

} // namespace
