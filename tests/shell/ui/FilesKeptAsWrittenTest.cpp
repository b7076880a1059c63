// What the user wrote comes back as it was, on the real main window: a
// Lustre file keeps every character and its line ends through an edit and
// a save; a schematic opened without its project keeps the instances it
// cannot show.

#include "MainWindowSession.h"

#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"
#include "editors/ui/TSchematicFrame.h"
#include "foundation/Files.h"
#include "foundation/Source.h"
#include "foundation/Text.h"
#include "platform/qt/QtText.h"
#include "schematic/BlockInstance.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMessagePane.h"

#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextDocument>

namespace {

/// Opens `path` from File > Open.
void openFromMenu(MainWindowSession& session, const std::string& path) {
    session.dialogs().answerFile(true, path);
    session.form().action("FileOpen1")->trigger();
}

/// Drags the instance by `dx` with the mouse, in steps of 16.
void dragRight(QWidget* sheet, const BlockInstance& instance, int dx) {
    const QPoint from((instance.getX() + instance.getRight()) / 2,
                      (instance.getY() + instance.getBottom()) / 2);
    QTest::mousePress(sheet, Qt::LeftButton, {}, from);
    for (int x = 16; x <= dx; x += 16) {
        QTest::mouseMove(sheet, from + QPoint(x, 0));
    }
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

QPlainTextEdit* activeText(MainWindowSession& session) {
    QWidget* tab = session.form().mainPageControl()->currentWidget();
    return tab == nullptr ? nullptr : tab->findChild<QPlainTextEdit*>();
}

} // namespace

TEST(FilesKeptAsWritten, ALustreFileKeepsEveryCharacterAndItsLineEndsThroughEditAndSave) {
    MainWindowSession session("files-kept-lustre");
    const ScratchFolder& files = session.files();
    // CR LF line ends, text beyond ASCII and a no-break space in the comments.
    const std::string original = "-- Grüße, café, 5\u00A0€\r\n"
                                 "node n() returns (y : int);\r\n"
                                 "let y = 1; -- ß\r\n"
                                 "tel\r\n";
    files.write("n.lus", original);
    openFromMenu(session, files.path("n.lus"));
    QPlainTextEdit* text = activeText(session);
    ASSERT_NE(text, nullptr);
    // The plain text shows the no-break space as a space; the document holds it.
    EXPECT_TRUE(text->toPlainText().startsWith(toQString("-- Grüße, café, 5 €\nnode")))
        << toStdString(text->toPlainText());
    EXPECT_TRUE(text->document()->toRawText().contains(QChar(0xA0)));

    // Compiled from the tab: the comments are no error.
    EXPECT_TRUE(session.controller().compileFile(files.path("n.lus")));
    EXPECT_EQ(session.controller().getCompiler().getMessages().errorCount(), 0u)
        << session.form().messagePane()->toPlainText().toStdString();

    // A line typed at the top, then Ctrl+S.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(text, "-- ");
    QTest::sendKeyEvent(QTest::Click, text, Qt::Key_Adiaeresis, toQString("ä"), Qt::NoModifier);
    QTest::keyClick(text, Qt::Key_Return);
    session.form().updateActions();
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBinaryFile(files.path("n.lus")), "-- ä\r\n" + original);
    EXPECT_FALSE(session.controller().getDocument(session.form().activeTabIndex()).source->isModified());
    EXPECT_TRUE(session.dialogs().shown().size() == 1u) << "only the open dialog";
}

TEST(FilesKeptAsWritten, CharactersTheEditControlTakesForLineBreaksComeBackAsTheyWere) {
    MainWindowSession session("files-kept-odd");
    const ScratchFolder& files = session.files();
    const std::string bom = "\xEF\xBB\xBF";
    const std::string paragraph = "\xE2\x80\xA9";              // U+2029
    const std::string frameStart = "\xEF\xB7\x90";             // U+FDD0
    const std::string frameEnd = "\xEF\xB7\x91";               // U+FDD1
    const std::string privateUse = "\xEE\x80\x80\xEE\x80\x81"; // U+E000, U+E001
    // Two byte-order marks; the odd characters in a comment, beside private-use ones.
    const std::string original = bom + bom + "-- a" + paragraph + "b" + frameStart + "c" + frameEnd + "d " +
                                 privateUse + "\n" + "node n() returns (y : int);\nlet y = 1; tel\n";
    files.write("odd.lus", original);
    openFromMenu(session, files.path("odd.lus"));
    QPlainTextEdit* text = activeText(session);
    ASSERT_NE(text, nullptr);
    // Shown on the lines the file has, with the second mark as a character of the text.
    EXPECT_EQ(text->document()->blockCount(), 4);
    EXPECT_TRUE(text->document()->toRawText().startsWith(QChar(0xFEFF)));

    // One blank typed at the end, then Ctrl+S.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Space);
    session.form().updateActions();
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBinaryFile(files.path("odd.lus")), original + " ");
    EXPECT_FALSE(session.controller().getDocument(session.form().activeTabIndex()).source->isModified());
    EXPECT_EQ(session.dialogs().shown().size(), 1u) << "only the open dialog";

    // Copied, the characters are the file's; pasted back, they stay what they were.
    const std::string copied = original.substr(bom.size()) + " ";
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    ASSERT_NE(QGuiApplication::clipboard(), nullptr);
    EXPECT_EQ(toStdString(QGuiApplication::clipboard()->text()), copied);
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    session.form().updateActions();
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBinaryFile(files.path("odd.lus")), original + " " + copied);
}

TEST(FilesKeptAsWritten, AFileThatHoldsThePrivateUseCharactersKeepsEveryByteThroughTypingPastingAndASave) {
    MainWindowSession session("files-kept-private-use");
    const ScratchFolder& files = session.files();
    const auto characters = [](uint32_t first, uint32_t last) {
        std::string text;
        for (uint32_t code = first; code <= last; ++code) {
            appendUtf8(text, code);
        }
        return text;
    };
    const std::string paragraph = "\xE2\x80\xA9";  // U+2029
    const std::string frameStart = "\xEF\xB7\x90"; // U+FDD0
    const std::string frameEnd = "\xEF\xB7\x91";   // U+FDD1
    const std::string lastButOne = "\xEF\xA3\xBE"; // U+F8FE
    const std::string node = "\nnode n() returns (y : int);\nlet y = 1; tel\n";
    // Where a saved file first differs from what it should hold (npos: nowhere), rather than both texts.
    const auto firstDifference = [](const std::string& saved, const std::string& expected) {
        const auto [at, _] = std::mismatch(saved.begin(), saved.end(), expected.begin(), expected.end());
        return saved == expected ? std::string::npos : std::size_t(at - saved.begin());
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // The list of an icon font: every private-use character of the basic
    // plane, and the characters the edit control would take for line breaks.
    const Case cases[] = {
        {"icons.lus", "-- " + characters(0xE000, 0xF8FF) + " " + paragraph + frameStart + frameEnd + node},
        {"nearly.lus", "-- " + characters(0xE000, 0xF8FD) + " " + frameEnd + node},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.write(c.name, c.text);
        openFromMenu(session, files.path(c.name));
        QPlainTextEdit* text = activeText(session);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->document()->blockCount(), 4);

        // One blank typed at the end, then Ctrl+S.
        text->setFocus();
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Space);
        session.form().updateActions();
        QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(firstDifference(readBinaryFile(files.path(c.name)), c.text + " "), std::string::npos);
    }

    // The one private-use character the second file lacks, typed and pasted,
    // stays itself, beside a pasted paragraph separator.
    QPlainTextEdit* text = activeText(session);
    QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, toQString(lastButOne), Qt::NoModifier);
    ASSERT_NE(QGuiApplication::clipboard(), nullptr);
    QGuiApplication::clipboard()->setText(toQString(paragraph + lastButOne));
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    session.form().updateActions();
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(firstDifference(readBinaryFile(files.path("nearly.lus")),
                              cases[1].text + " " + lastButOne + paragraph + lastButOne),
              std::string::npos);
    EXPECT_EQ(session.dialogs().shown().size(), 2u) << "only the open dialogs";
}

TEST(FilesKeptAsWritten, ALustreFileOfTextBeyondAsciiOpensAndOneThatIsNoUtf8IsRefusedUntouched) {
    MainWindowSession session("files-kept-utf8");
    const ScratchFolder& files = session.files();
    files.write("note.lus", "Привет");
    openFromMenu(session, files.path("note.lus"));
    ASSERT_NE(activeText(session), nullptr);
    EXPECT_EQ(toStdString(activeText(session)->toPlainText()), "Привет");
    EXPECT_EQ(session.dialogs().shown().size(), 1u);

    const std::string latin1 = "node n() returns (y : int);\n-- caf\xE9\nlet y = 1; tel\n";
    files.write("latin1.lus", latin1);
    session.dialogs().clear();
    openFromMenu(session, files.path("latin1.lus"));
    ASSERT_EQ(session.dialogs().shown().size(), 2u);
    EXPECT_EQ(session.dialogs().shown()[1].text, files.path("latin1.lus") + " is not UTF-8 text (line 2).");
    EXPECT_EQ(session.form().mainPageControl()->count(), 1);
    EXPECT_EQ(readBinaryFile(files.path("latin1.lus")), latin1);
}

TEST(FilesKeptAsWritten, ASchematicOpenedWithoutItsProjectKeepsWhatItCannotShowThroughADragAndSave) {
    MainWindowSession session("files-kept-schematic");
    session.copySample();
    const ScratchFolder& files = session.files();
    const std::string path = files.path("top.tvs");
    const std::string before = readBinaryFile(path);
    const std::string sum = "      <binstance name=\"sum\" block=\"inner\" x=\"176\" y=\"88\"/>\n";
    const std::string wires = "      <connection name=\"speed\" port1=\"speed.o\" port2=\"sum.u\"/>\n"
                              "      <connection name=\"total\" port1=\"sum.y\" port2=\"total.i0\"/>\n";
    ASSERT_NE(before.find(sum), std::string::npos);
    ASSERT_NE(before.find(wires), std::string::npos);

    // The project is not open: its schematic block "inner" is unknown.
    openFromMenu(session, path);
    auto* frame = session.form().findChild<TSchematicFrame*>();
    ASSERT_NE(frame, nullptr);
    Schematic& schematic = *frame->getSchematic();
    EXPECT_EQ(schematic.getInstances().size(), 2u);
    EXPECT_EQ(schematic.getKeptElementCount(), 3u);

    // The input is dragged 32 units to the right, then Ctrl+S.
    QWidget* sheet = frame->findChild<QWidget*>("SchematicBox");
    ASSERT_NE(sheet, nullptr);
    const BlockInstance* speed = schematic.findBlockInstance("speed");
    ASSERT_NE(speed, nullptr);
    dragRight(sheet, *speed, 32);
    ASSERT_EQ(schematic.findBlockInstance("speed")->getX(), 96);
    session.form().updateActions();
    QTest::keyClick(sheet, Qt::Key_S, Qt::ControlModifier);

    const std::string after = readBinaryFile(path);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("<binstance name=\"speed\" block=\"IntInput\" x=\"96\" y=\"96\"/>"), std::string::npos)
        << after;
    EXPECT_NE(after.find(sum), std::string::npos) << after;
    EXPECT_NE(after.find(wires), std::string::npos) << after;
    EXPECT_FALSE(schematic.isModified());

    // Compiled alone, the instance is there and its block reported unknown, as in any schematic.
    session.controller().compileFile(path);
    Node* top = session.controller().getCompiler().findNode("top");
    ASSERT_NE(top, nullptr);
    CompilerMessages messages;
    EXPECT_FALSE(top->checkEquationsResolved(messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.get(0)->text, "Equation sum not resolved in node top.");

    // With its project the file reads back whole.
    ASSERT_TRUE(session.controller().closeTab(session.form().activeTabIndex(), false));
    ASSERT_TRUE(session.controller().openFile(files.path("sample.tvp")));
    ASSERT_TRUE(session.controller().openFile(path));
    Schematic& reopened = dynamic_cast<Schematic&>(
        *session.controller().getDocument(session.form().activeTabIndex()).source);
    EXPECT_EQ(reopened.getInstances().size(), 3u);
    EXPECT_EQ(reopened.getConnections().size(), 2u);
    EXPECT_EQ(reopened.getKeptElementCount(), 0u);
}

TEST(FilesKeptAsWritten, ACompileBesideKeptElementsRenamesNothingTheUserNamed) {
    MainWindowSession session("files-kept-compile");
    session.copySample();
    const ScratchFolder& files = session.files();
    const std::string path = files.path("top.tvs");
    // A project that lacks the file of the block "inner": the kept wires are
    // named like the input and end on the output, as the shown wires would.
    files.write("part.tvp", "<quentafile version=\"1.0\">\n   <project>\n      <file filename=\"top.tvs\"/>\n"
                            "   </project>\n</quentafile>\n");
    openFromMenu(session, files.path("part.tvp"));
    openFromMenu(session, path);
    auto* frame = session.form().findChild<TSchematicFrame*>();
    ASSERT_NE(frame, nullptr);
    Schematic& schematic = *frame->getSchematic();
    ASSERT_EQ(schematic.getKeptElementCount(), 3u);

    // Project > Compile, then a drag of the input and Ctrl+S.
    session.form().updateActions();
    session.form().action("ProjectCompile1")->trigger();
    QTest::qWait(0);
    EXPECT_NE(session.form().messagePane()->toPlainText().toStdString().find("[1007]"), std::string::npos);
    ASSERT_NE(schematic.findBlockInstance("speed"), nullptr);
    ASSERT_NE(schematic.findBlockInstance("total"), nullptr);
    QWidget* sheet = frame->findChild<QWidget*>("SchematicBox");
    ASSERT_NE(sheet, nullptr);
    dragRight(sheet, *schematic.findBlockInstance("speed"), 32);
    session.form().updateActions();
    QTest::keyClick(sheet, Qt::Key_S, Qt::ControlModifier);

    // The file holds the user's names beside the kept elements as read.
    const std::string after = readBinaryFile(path);
    for (const char* line : {R"(<binstance name="speed" block="IntInput" x="96" y="96"/>)",
                             R"(<binstance name="total" block="IntOutput" x="352" y="96"/>)",
                             R"(<binstance name="sum" block="inner" x="176" y="88"/>)",
                             R"(<connection name="speed" port1="speed.o" port2="sum.u"/>)",
                             R"(<connection name="total" port1="sum.y" port2="total.i0"/>)"}) {
        EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
    }
    EXPECT_EQ(after.find("<binstance name=\"speed1\""), std::string::npos) << after;

    // Opened with the whole project, the sheet is whole.
    ASSERT_TRUE(session.controller().closeTab(session.form().activeTabIndex(), false));
    ASSERT_TRUE(session.controller().openFile(files.path("sample.tvp")));
    ASSERT_TRUE(session.controller().openFile(path));
    const Schematic& reopened =
        dynamic_cast<Schematic&>(*session.controller().getDocument(session.form().activeTabIndex()).source);
    EXPECT_EQ(reopened.getKeptElementCount(), 0u);
    std::vector<std::string> wires;
    for (const auto& connection : reopened.getConnections()) {
        wires.push_back(connection->getName() + " " + connection->getPort1()->getInstanceName() + "." +
                        connection->getPort1()->getName() + " -> " +
                        connection->getPort2()->getInstanceName() + "." + connection->getPort2()->getName());
    }
    EXPECT_EQ(wires, (std::vector<std::string>{"speed speed.o -> sum.u", "total sum.y -> total.i0"}));
    EXPECT_EQ(reopened.getInstances().size(), 3u);
}

// Gains that an older library gave a second input i1, each wired there from
// an input: g stores where i1 lay, h does not. Their size boxes dragged with
// the mouse to twice the size, the kept wires end where i1 would lie on the
// Gains shown: the pin, 24 units down, scales with the instance, and the
// stored wire end 8 units left of it does not.
TEST(FilesKeptAsWritten, AKeptWireToALostPortFollowsItsInstanceResizedByTheMouse) {
    MainWindowSession session("files-kept-resize");
    const ScratchFolder& files = session.files();
    const std::string original = R"(<quentafile version="1.0">
   <schematic name="top" width="640" height="480">
      <editor gridsize="16" alignports="false" autovalue="false"/>
      <binstance name="a" block="IntInput" x="32" y="48"/>
      <binstance name="b" block="IntInput" x="32" y="320"/>
      <binstance name="g" block="Gain" x="160" y="96">
         <pinstance name="i1" port="i1" x="0" y="24" conx="-8"/>
         <pinstance name="i0" port="i0" x="0" y="16"/>
         <pinstance name="o" port="o" x="32" y="16"/>
      </binstance>
      <binstance name="h" block="Gain" x="160" y="240"/>
      <connection name="a" port1="a.o" port2="g.i1">
         <point x="64" y="56"/>
         <point x="104" y="56"/>
         <point x="104" y="120"/>
         <point x="152" y="120"/>
      </connection>
      <connection name="b" port1="b.o" port2="h.i1">
         <point x="64" y="328"/>
         <point x="112" y="328"/>
         <point x="112" y="264"/>
         <point x="160" y="264"/>
      </connection>
   </schematic>
</quentafile>
)";
    files.write("top.tvs", original);
    openFromMenu(session, files.path("top.tvs"));
    auto* frame = session.form().findChild<TSchematicFrame*>();
    ASSERT_NE(frame, nullptr);
    Schematic& schematic = *frame->getSchematic();
    ASSERT_EQ(schematic.getKeptElementCount(), 2u);

    QWidget* sheet = frame->findChild<QWidget*>("SchematicBox");
    ASSERT_NE(sheet, nullptr);
    for (const char* name : {"g", "h"}) {
        const BlockInstance& gain = *schematic.findBlockInstance(name);
        const QPoint from(gain.getRight(), gain.getBottom());
        QTest::mousePress(sheet, Qt::LeftButton, {}, from);
        for (int step = 16; step <= 32; step += 16) {
            QTest::mouseMove(sheet, from + QPoint(step, step));
        }
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, from + QPoint(32, 32));
        EXPECT_EQ(schematic.findBlockInstance(name)->getScaleY(), 2.0f) << name;
    }
    session.form().updateActions();
    QTest::keyClick(sheet, Qt::Key_S, Qt::ControlModifier);

    const std::string saved = readBinaryFile(files.path("top.tvs"));
    for (const char* route : {"         <point x=\"104\" y=\"144\"/>\n         <point x=\"152\" y=\"144\"/>\n",
                              "         <point x=\"112\" y=\"288\"/>\n         <point x=\"160\" y=\"288\"/>\n"}) {
        EXPECT_NE(saved.find(route), std::string::npos) << route << "\n" << saved;
    }

    // Undone and saved, the file is what it was.
    session.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier);
    session.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier);
    session.form().updateActions();
    QTest::keyClick(sheet, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBinaryFile(files.path("top.tvs")), original);
}
