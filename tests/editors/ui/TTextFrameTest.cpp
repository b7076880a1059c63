// The Lustre tab on the offscreen platform: a file opened into it, edited by
// keystrokes, undone, saved and compiled from the open tab; its clipboard
// commands on the real edit control; printing to PDF and a screenshot.

#include "editors/ui/TTextFrame.h"
#include "compiler/Compiler.h"
#include "compiler/Node.h"
#include "foundation/CommandAction.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "platform/MemoryClipboard.h"
#include "support/TestSupport.h"

#include <QPlainTextEdit>
#include <QPrinter>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

constexpr const char* lustre = "node smooth(x : real) returns (y : real);\n"
                               "let\n"
                               "  y = x;\n"
                               "tel\n";

// One open Lustre tab with its own source and clipboard. The frame is declared last and so is
// destroyed first, while the source and clipboard it was set up with still exist.
struct Fixture {
    Clipboard clipboard{std::make_unique<MemoryClipboardStore>()};
    TextSource source;
    TTextFrame frame;

    explicit Fixture(const std::string& path) : source(path) {
        // As the controller opens a Lustre file: set up, fill, mark saved.
        frame.setup(source, clipboard);
        // Has to follow setup(), which gives the source its frame: reading the text of a source
        // without a frame throws.
        source.setText(readTextFile(path));
        source.markSaved();
        frame.show();
        frame.setFocus();
    }
    QPlainTextEdit& edit() const { return *frame.textEdit(); }
    // Equal positions just place the cursor. textCursor() returns a copy, so the changed cursor
    // must be set again to take effect.
    void select(int from, int to) {
        QTextCursor cursor = edit().textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit().setTextCursor(cursor);
    }
};

} // namespace

TEST(TTextFrame, OpensEditsUndoesSavesAndCompilesALustreFile) {
    ScratchFolder folder("text-frame");
    folder.write("smooth.lus", lustre);
    Fixture f(folder.path("smooth.lus"));
    EXPECT_EQ(f.source.getText(), lustre);
    EXPECT_FALSE(f.source.isModified());
    EXPECT_FALSE(f.frame.isCommandEnabled(CA_UNDO)) << "loading is not an edit";

    // Typing " * 2.0" before the ";" of the equation.
    const int afterX = int(std::string(lustre).find("x;")) + 1;
    // Offset 53, between the "x" and the ";".
    f.select(afterX, afterX);
    QTest::keyClicks(&f.edit(), " * 2.0");
    EXPECT_TRUE(f.source.isModified());
    EXPECT_NE(f.source.getText().find("y = x * 2.0;"), std::string::npos);
    ASSERT_TRUE(f.frame.isCommandEnabled(CA_UNDO));
    EXPECT_FALSE(f.frame.isCommandEnabled(CA_REDO));
    // How many undo steps the keystrokes were joined into is up to the edit control, so this
    // undoes until nothing is left. The loaded text has to be the end of it, as loading is no step
    // of its own.
    while (f.frame.isCommandEnabled(CA_UNDO)) {
        f.frame.executeCommand(CA_UNDO);
    }
    EXPECT_EQ(f.source.getText(), lustre);

    const int equation = int(std::string(lustre).find("x;"));
    f.select(equation, equation);
    // Goes in front of the "x" and leaves the cursor behind the "-", where the later typing
    // continues.
    QTest::keyClicks(&f.edit(), "-");
    EXPECT_NE(f.source.getText().find("y = -x;"), std::string::npos);
    // Saving writes the tab's text as it stands (the controller's part).
    writeFileSafely(f.source.getFilename(), f.source.getText());
    f.source.markSaved();
    EXPECT_EQ(readTextFile(folder.path("smooth.lus")), f.source.getText());

    // Compiling reads the open tab, not the file.
    Compiler compiler;
    CompilationUnit* unit = compiler.compileSource(&f.source);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->nodes.size(), 1u);
    EXPECT_EQ(unit->nodes[0]->getName(), "smooth");
    EXPECT_EQ(compiler.getMessages().errorCount(), 0u);
    QTest::keyClicks(&f.edit(), "tel tel");
    compiler.compileSource(&f.source);
    ASSERT_GT(compiler.getMessages().size(), 0u);
    EXPECT_EQ(compiler.getMessages().get(0)->fileName, folder.path("smooth.lus"));
    EXPECT_EQ(compiler.getMessages().get(0)->line, 3);
}

TEST(TTextFrame, CutCopyAndPasteGoThroughTheProgramClipboard) {
    ScratchFolder folder("text-frame-clipboard");
    folder.write("smooth.lus", lustre);
    Fixture f(folder.path("smooth.lus"));
    // Nothing is selected and the clipboard is still empty, so there is nothing to copy, cut or
    // paste.
    EXPECT_FALSE(f.frame.isCommandEnabled(CA_COPY));
    EXPECT_FALSE(f.frame.isCommandEnabled(CA_CUT));
    EXPECT_FALSE(f.frame.isCommandEnabled(CA_PASTE));

    f.select(0, 49); // "node ... real);\nlet" across a line break
    f.frame.executeCommand(CA_COPY);
    // Qt's QTextCursor::selectedText() gives a line break as U+2029; the program's clipboard has
    // to hold a plain "\n".
    EXPECT_EQ(f.clipboard.getText(CLIPBOARD_TEXT), "node smooth(x : real) returns (y : real);\nlet\n  y");
    EXPECT_TRUE(f.frame.isCommandEnabled(CA_PASTE));
    // Copying has left the selection in place, so the cut takes the same 49 characters.
    f.frame.executeCommand(CA_CUT);
    EXPECT_EQ(f.source.getText(), " = x;\ntel\n");
    f.frame.executeCommand(CA_PASTE);
    f.frame.executeCommand(CA_PASTE);
    // The cut left the cursor at the start. The first paste restores the file's text and the
    // second puts the 49 characters in once more.
    EXPECT_EQ(f.source.getText(), std::string(lustre).insert(0, std::string(lustre).substr(0, 49)));
    f.frame.executeCommand(CA_SELECTALL);
    f.frame.executeCommand(CA_DELETE);
    EXPECT_EQ(f.source.getText(), "");
    f.frame.executeCommand(CA_UNDO);
    EXPECT_NE(f.source.getText(), "");
}

TEST(TTextFrame, PrintsToPdfAndRendersForALook) {
    ScratchFolder folder("text-frame-print");
    folder.write("smooth.lus", lustre);
    Fixture f(folder.path("smooth.lus"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString(folder.path("smooth.pdf"));
    printer.setOutputFileName(pdf);
    f.frame.setPrinter(&printer);
    ASSERT_TRUE(f.frame.isCommandEnabled(CA_PRINT));
    f.frame.executeCommand(CA_PRINT);
    // The print job is named after the source's file.
    EXPECT_EQ(printer.docName(), QString::fromStdString(folder.path("smooth.lus")));
    const std::string printed = readBinaryFile(pdf.toStdString());
    EXPECT_EQ(printed.substr(0, 5), "%PDF-");
    std::size_t pages = 0;
    for (std::size_t at = printed.find("/Type /Page"); at != std::string::npos;
         at = printed.find("/Type /Page", at + 1)) {
        // "/Type /Page" is 11 characters long. An "s" right after it makes it "/Type /Pages", the
        // node of the page tree, which is no page and is not counted.
        pages += printed.compare(at + 11, 1, "s") != 0 ? 1 : 0;
    }
    EXPECT_EQ(pages, 1u);

    // The tab as the user sees it, for a look at the font and the text.
    f.frame.resize(531, 352);
    EXPECT_TRUE(f.frame.grab().save(QString::fromLatin1(QUENTA_BUILD_DIR "/text-frame.png")));
}

TEST(TTextFrame, LeavesTheSourceWithoutAnEditorWhenTheTabGoes) {
    Clipboard clipboard{std::make_unique<MemoryClipboardStore>()};
    // The source outlives the frame here, the reverse of the order in Fixture. Its path is just a
    // name; no file is read.
    TextSource source("/p/n.lus");
    {
        TTextFrame frame;
        frame.setup(source, clipboard);
        source.setText("node");
        EXPECT_EQ(source.getText(), "node");
    }
    // The frame's end has to clear the source's pointer to it, so that a later getText() reports
    // an internal error instead of reaching into a destroyed frame.
    EXPECT_EQ(source.getFrame(), nullptr);
    EXPECT_EQ(thrownText([&] { source.getText(); }), "Internal error in TextSource::getText(): No frame.");
}
