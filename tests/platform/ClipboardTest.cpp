/*
 * Exercises Clipboard over two stores, one in memory and one on Qt's clipboard. The memory tests
 * write through Clipboard and inspect the store behind it, or fill the store as another program
 * would and read back through Clipboard. The Qt tests do the same with QGuiApplication's
 * clipboard, whose content is shared by the whole process and outlives a single test. Failures are
 * checked by the text of the exception thrown.
 */
#include "platform/Clipboard.h"
#include "platform/MemoryClipboard.h"
#include "platform/qt/QtClipboard.h"

#include "foundation/Log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

/// A clipboard over a memory store the test can still reach.
struct MemoryBoard {
    // Not owned: the store belongs to the clipboard below. It must stay declared first, because
    // members are initialised in declaration order and owned.get() has to run before owned is
    // moved away.
    MemoryClipboardStore* store;
    Clipboard clipboard;

    MemoryBoard() : MemoryBoard(std::make_unique<MemoryClipboardStore>()) {}
    explicit MemoryBoard(std::unique_ptr<MemoryClipboardStore> owned)
        : store(owned.get()), clipboard(std::move(owned)) {}
};

TEST(Clipboard, EachFormatRoundTripsAndReplacesTheOthers) {
    MemoryBoard board;
    Clipboard& clipboard = board.clipboard;
    const int formats[] = {CLIPBOARD_SCHEMATIC, CLIPBOARD_GRAPHIC, CLIPBOARD_TEXT};
    for (int format : formats) {
        SCOPED_TRACE(format);
        const std::string text = "<schematic>\n   <text value=\"\xC3\xA4\"/>\n</schematic>\n";
        // The board is not cleared between rounds, so from the second round on this also proves
        // that a put removes the format stored before it.
        clipboard.putText(format, text);
        for (int other : formats) {
            EXPECT_EQ(clipboard.hasFormat(other), other == format);
            // Asking for a format that is not there gives an empty string, not an exception.
            EXPECT_EQ(clipboard.getText(other), other == format ? text : "");
        }
    }
}

TEST(Clipboard, FormatIds) {
    MemoryBoard board;
    Clipboard& clipboard = board.clipboard;
    uint32_t schematic = clipboard.getFormatId(CLIPBOARD_SCHEMATIC);
    uint32_t graphic = clipboard.getFormatId(CLIPBOARD_GRAPHIC);
    EXPECT_NE(schematic, 0u);
    EXPECT_NE(graphic, 0u);
    EXPECT_NE(schematic, graphic);
    EXPECT_NE(schematic, CF_TEXT);
    // Registering a name a second time has to return the id it already has; that is how the test
    // learns which names Clipboard registered.
    EXPECT_EQ(schematic, board.store->registerFormat("Quenta Schematic"));
    EXPECT_EQ(graphic, board.store->registerFormat("Quenta Graphic"));
    EXPECT_EQ(clipboard.getFormatId(CLIPBOARD_TEXT), CF_TEXT);
    // 0 stands for "no such format", which is why the registered ids above must differ from 0.
    EXPECT_EQ(clipboard.getFormatId(3), 0u);
    EXPECT_EQ(clipboard.getFormatId(-1), 0u);
    EXPECT_FALSE(clipboard.hasFormat(3));
    EXPECT_EQ(clipboard.getText(3), "");
    // Queries tolerate an unknown format, but a put would lose the caller's text, so it throws.
    EXPECT_THROW(clipboard.putText(3, "x"), ApplicationException);
}

TEST(Clipboard, EmptyTextIsStoredAndTextEndsAtTheFirstZeroByte) {
    MemoryBoard board;
    board.clipboard.putText(CLIPBOARD_SCHEMATIC, "");
    // Only hasFormat tells a stored empty text from a missing one; getText returns "" for both.
    EXPECT_TRUE(board.clipboard.hasFormat(CLIPBOARD_SCHEMATIC));
    EXPECT_EQ(board.clipboard.getText(CLIPBOARD_SCHEMATIC), "");

    // The explicit length 5 keeps the zero byte in the string. The cut happens before storing:
    // only the two bytes "ab" reach the store.
    board.clipboard.putText(CLIPBOARD_TEXT, std::string("ab\0cd", 5));
    EXPECT_EQ(board.store->data(CF_TEXT), "ab");
    // Another program may put bytes after a zero.
    board.store->setData(CF_TEXT, std::string("xy\0z", 4));
    EXPECT_EQ(board.clipboard.getText(CLIPBOARD_TEXT), "xy");
}

TEST(Clipboard, PlainTextFromAnotherProgram) {
    MemoryBoard board;
    board.store->setData(CF_TEXT, "node N() returns ();");
    // A second format beside CF_TEXT must neither hide it nor be returned in its place.
    board.store->addData(0x0D, "unicode twin");
    EXPECT_TRUE(board.clipboard.hasFormat(CLIPBOARD_TEXT));
    EXPECT_FALSE(board.clipboard.hasFormat(CLIPBOARD_SCHEMATIC));
    EXPECT_EQ(board.clipboard.getText(CLIPBOARD_TEXT), "node N() returns ();");
}

TEST(Clipboard, FailuresAreErrors) {
    auto refusing = std::make_unique<MemoryClipboardStore>();
    refusing->setRefuseRegistration(true);
    // Formats are registered in the constructor, so a refusing store fails there and not at the
    // first put.
    EXPECT_EQ(thrownText([&] { Clipboard clipboard(std::move(refusing)); }),
              "Clipboard initialisation failed.");

    MemoryBoard board;
    board.clipboard.putText(CLIPBOARD_GRAPHIC, "<graphics/>");
    board.store->setAvailable(false);
    EXPECT_EQ(thrownText([&] { board.clipboard.putText(CLIPBOARD_GRAPHIC, "x"); }),
              "Clipboard operation failed: the system clipboard is not available.");
    EXPECT_EQ(thrownText([&] { board.clipboard.getText(CLIPBOARD_GRAPHIC); }),
              "Clipboard operation failed: the system clipboard is not available.");
    // The editors ask this on every idle update: no error, just no Paste.
    EXPECT_FALSE(board.clipboard.hasFormat(CLIPBOARD_GRAPHIC));

    board.store->setAvailable(true);
    board.store->setRefuseStore(true);
    EXPECT_EQ(thrownText([&] { board.clipboard.putText(CLIPBOARD_SCHEMATIC, "<schematic/>"); }),
              "Clipboard operation failed.");
    // The failed put had already dropped the old content: the graphic stored earlier is gone
    // although the schematic never arrived.
    EXPECT_FALSE(board.clipboard.hasFormat(CLIPBOARD_GRAPHIC));
}

// The real Qt clipboard of the offscreen platform, in process.
TEST(QtClipboard, SchematicTextRoundTripsOnTheSystemClipboard) {
    // QGuiApplication::clipboard() needs a GUI application object; without one the test stops
    // here.
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    Clipboard clipboard(std::make_unique<QtClipboardStore>());
    const std::string text =
        "<schematic>\n   <instance name=\"G\xC3\xA4in\" block=\"Gain\"/>\n</schematic>\n";
    clipboard.putText(CLIPBOARD_SCHEMATIC, text);

    EXPECT_TRUE(clipboard.hasFormat(CLIPBOARD_SCHEMATIC));
    EXPECT_FALSE(clipboard.hasFormat(CLIPBOARD_GRAPHIC));
    EXPECT_EQ(clipboard.getText(CLIPBOARD_SCHEMATIC), text);
    EXPECT_EQ(clipboard.getText(CLIPBOARD_GRAPHIC), "");
    // The clipboard owns this object and may replace it on the next change, so it is not used
    // after the put below.
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->hasFormat("application/x-quenta-schematic"));

    clipboard.putText(CLIPBOARD_SCHEMATIC, "");
    EXPECT_TRUE(clipboard.hasFormat(CLIPBOARD_SCHEMATIC));
    EXPECT_EQ(clipboard.getText(CLIPBOARD_SCHEMATIC), "");
}

TEST(QtClipboard, PlainTextIsSharedWithOtherPrograms) {
    Clipboard clipboard(std::make_unique<QtClipboardStore>());
    // setText replaces the whole content, so a schematic left by an earlier test cannot disturb
    // the checks.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("x = y \xE2\x89\xA5 0;"));
    EXPECT_TRUE(clipboard.hasFormat(CLIPBOARD_TEXT));
    EXPECT_FALSE(clipboard.hasFormat(CLIPBOARD_SCHEMATIC));
    EXPECT_EQ(clipboard.getText(CLIPBOARD_TEXT), "x = y \xE2\x89\xA5 0;");

    clipboard.putText(CLIPBOARD_TEXT, "node N");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("node N"));
}

} // namespace
