/*
 * Checks the dialog functions against scripted answers instead of real windows, and the prompt
 * layout and path splitting behind them. A fixture test queues answers, calls a dialog function,
 * then compares what was shown, returned and logged. The fixture is itself the log listener; it
 * and its scripted dialogs are installed globally for the length of one test. A question needs a
 * queued answer of the matching kind before it is asked, while an error box is shown without one.
 */
#include "platform/Dialogs.h"
#include "platform/ScriptedDialogs.h"

#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

/// Keeps every log entry while it lives; installs the scripted dialogs.
class DialogsTest : public ::testing::Test, public LogListener {
protected:
    void SetUp() override {
        m_previousListener = Log::getListener();
        Log::setListener(this);
        Dialogs::install(&dialogs);
    }
    // Both globals point into this fixture, which is destroyed right after, so they must be reset
    // here. A test may already have installed nullptr; doing it again does no harm.
    void TearDown() override {
        Dialogs::install(nullptr);
        Log::setListener(m_previousListener);
    }
    void receive(int level, const std::string& text) override { logged.emplace_back(level, text); }

    ScriptedDialogs dialogs;
    // Level and text of each entry in order of arrival, which lets tests check when a box logs as
    // well as what.
    std::vector<std::pair<int, std::string>> logged;

private:
    LogListener* m_previousListener = nullptr;
};

using Entries = std::vector<std::pair<int, std::string>>;

TEST_F(DialogsTest, ErrorBoxShowsOnceWhileItsTextIsOnScreen) {
    // The box's own message loop raises the same error again (a repaint).
    dialogs.answerButton(IDOK, [] { showError("Disk full."); });
    showError("Disk full.");

    // The nested call neither opened a second box nor logged a second entry.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Error");
    EXPECT_EQ(dialogs.shown()[0].text, "Disk full.");
    EXPECT_EQ(dialogs.shown()[0].flags, unsigned(MB_ICONERROR | MB_OK));
    EXPECT_EQ(logged, (Entries{{LOG_ERROR, "Disk full."}}));

    // Closed: the same text shows a new box.
    showError(ApplicationException("Disk full."));
    // The overload taking an exception goes by the same text. The guard ended when the first box
    // closed, so this one is shown and logged.
    EXPECT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(DialogsTest, NestedErrorBoxesKeepEachOthersGuard) {
    // A is on screen; B opens inside it and closes; A's text must still be
    // guarded, and B's is free again.
    dialogs.answerButton(IDOK, [this] {
        // Runs while A's box is open: this answer is for B, and raises A again from inside B, two
        // levels deep.
        dialogs.answerButton(IDOK, [] { showError("A"); });
        showError("B");
        // B has closed by now. If closing it cleared the whole guard instead of just its own text,
        // these two calls would open A again.
        showError("A");
        showError("A");
    });
    showError("A");

    std::vector<std::string> texts;
    for (const ScriptedDialogs::Shown& shown : dialogs.shown()) {
        texts.push_back(shown.text);
    }
    // Boxes are recorded as they open, so A comes first here, while the log below has the reverse
    // order.
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "B"}));
    // Each box logs when it closes: the inner one first.
    EXPECT_EQ(logged, (Entries{{LOG_ERROR, "B"}, {LOG_ERROR, "A"}}));

    showError("A");
    showError("B");
    // Two boxes from before and two new ones: after the outer box closed, neither text is guarded
    // any more.
    EXPECT_EQ(dialogs.shown().size(), 4u);
}

TEST_F(DialogsTest, ErrorBoxWithoutDialogsOnlyLogs) {
    Dialogs::install(nullptr);
    showError("No display.");
    EXPECT_EQ(logged, (Entries{{LOG_ERROR, "No display."}}));
    // The scripted dialogs still exist but are no longer installed, so nothing reaches them.
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DialogsTest, QuestionBoxesMapButtonsToAnswers) {
    struct Case {
        const char* name;
        DialogButton button;
        unsigned flags;
        // The functions with two answers give 1 or 0; the others return the id of the button
        // itself.
        int expected;
        // A lambda converts to this pointer only if it captures nothing and returns exactly int,
        // hence the "-> int" and int(...) in the rows.
        int (*ask)();
    };
    const Case cases[] = {
        {"info", IDOK, MB_ICONINFORMATION | MB_OK, IDOK, []() -> int { return showInfo("Caption", "Text"); }},
        {"ok", IDOK, MB_ICONQUESTION | MB_OKCANCEL, 1,
         [] { return int(confirmOkCancel("Caption", "Text")); }},
        {"cancel", IDCANCEL, MB_ICONQUESTION | MB_OKCANCEL, 0,
         [] { return int(confirmOkCancel("Caption", "Text")); }},
        {"yes", IDYES, MB_ICONQUESTION | MB_YESNO, 1, [] { return int(askYesNo("Caption", "Text")); }},
        {"no", IDNO, MB_ICONQUESTION | MB_YESNO, 0, [] { return int(askYesNo("Caption", "Text")); }},
        {"yes of three", IDYES, MB_ICONQUESTION | MB_YESNOCANCEL, IDYES,
         []() -> int { return askYesNoCancel("Caption", "Text"); }},
        {"no of three", IDNO, MB_ICONQUESTION | MB_YESNOCANCEL, IDNO,
         []() -> int { return askYesNoCancel("Caption", "Text"); }},
        {"cancel of three", IDCANCEL, MB_ICONQUESTION | MB_YESNOCANCEL, IDCANCEL,
         []() -> int { return askYesNoCancel("Caption", "Text"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's box, so that shown()[0] below is the one this case opened.
        dialogs.clear();
        dialogs.answerButton(c.button);
        EXPECT_EQ(c.ask(), c.expected);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].caption, "Caption");
        EXPECT_EQ(dialogs.shown()[0].text, "Text");
        EXPECT_EQ(dialogs.shown()[0].flags, c.flags);
    }
    // Unlike error boxes, questions and information boxes leave no log entry.
    EXPECT_TRUE(logged.empty());
}

TEST_F(DialogsTest, InputTextReturnsTheEditedTextAlsoOnCancel) {
    std::string text = "Gain";
    dialogs.answerText(false, "Gain2");
    EXPECT_FALSE(inputText("Rename", "New name:", text));
    // Cancel still overwrites the caller's string; a caller that wants the old value back must
    // keep a copy or ignore the string on false.
    EXPECT_EQ(text, "Gain2");

    dialogs.answerText(true, "Gain3");
    EXPECT_TRUE(inputText("Rename", "New name:", text));
    EXPECT_EQ(text, "Gain3");

    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].caption, "Rename");
    EXPECT_EQ(dialogs.shown()[1].prompt, "New name:");
    // The text is recorded as it was when the box opened: "Gain2", left by the cancelled call, and
    // not the answer "Gain3".
    EXPECT_EQ(dialogs.shown()[1].text, "Gain2");
}

TEST_F(DialogsTest, ScriptFaultsAreNotApplicationErrors) {
    // No answer is queued. The second case below queues one of the wrong kind, a text for a button
    // question; both are mistakes in the test's script.
    EXPECT_THROW(askYesNo("Caption", "Text"), std::logic_error);
    dialogs.answerText(true, "x");
    EXPECT_THROW(askYesNo("Caption", "Text"), std::logic_error);
    Dialogs::install(nullptr);
    // With no dialogs installed showError can fall back to the log, but a question has no answer
    // to return, so it throws.
    EXPECT_THROW(askYesNo("Caption", "Text"), ApplicationException);
}

TEST(PromptLayout, SplitsLinesAndSizesTheForm) {
    // Stands in for real font metrics, which makes the expected sizes the same on every machine:
    // "Letters only" is 12 bytes, so 72 wide.
    auto sixPerByte = [](const std::string& line) { return 6 * int(line.size()); };
    struct Case {
        const char* prompt;
        std::vector<std::string> lines;
        int width;
        int height;
    };
    // "|" separates lines. An empty line in the middle counts, one after the last "|" does not,
    // and lines past the eighth are dropped. Each line adds 16 to the height of 117, so eight give
    // 117 + 128 = 245.
    const Case cases[] = {
        {"", {}, 321, 117},
        {"Name:", {"Name:"}, 321, 133},
        {"Name:|Letters only", {"Name:", "Letters only"}, 321, 149},
        {"a||b|", {"a", "", "b"}, 321, 165},
        {"1|2|3|4|5|6|7|8|9|10", {"1", "2", "3", "4", "5", "6", "7", "8"}, 321, 245},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        PromptLayout layout = layoutPrompt(c.prompt, sixPerByte);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < layout.labels.size(); ++i) {
            lines.push_back(layout.labels[i].text);
            EXPECT_EQ(layout.labels[i].left, 16);
            EXPECT_EQ(layout.labels[i].top, 16 + 16 * int(i));
            // The form's width less 16 on either side: 321 - 32.
            EXPECT_EQ(layout.labels[i].width, 289);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(layout.formWidth, c.width);
        EXPECT_EQ(layout.formHeight, c.height);
        // Placed around the middle, 321 / 2 = 160: OK starts 85 to the left of it, Cancel 4 to the
        // right.
        EXPECT_EQ(layout.okLeft, 75);
        EXPECT_EQ(layout.cancelLeft, 164);
        // The edit and the buttons keep their distance to the bottom edge.
        EXPECT_EQ(layout.editTop(), c.height - 27 - 72);
        // With two lines the height is 149, so the edit starts at 50, just below the second
        // label's row at 32, and the buttons at 89.
        EXPECT_EQ(layout.buttonTop(), c.height - 27 - 33);
        EXPECT_EQ(layout.editWidth(), 281);
    }
}

TEST(PromptLayout, WideLineWidensTheFormAndLaterLabels) {
    auto sixPerByte = [](const std::string& line) { return 6 * int(line.size()); };
    const std::string wide(60, 'w'); // 360 + 40 = 400
    PromptLayout layout = layoutPrompt("short|" + wide + "|x", sixPerByte);
    ASSERT_EQ(layout.labels.size(), 3u);
    EXPECT_EQ(layout.formWidth, 400);
    // A label is as wide as the form was when it was added.
    EXPECT_EQ(layout.labels[0].width, 289);
    EXPECT_EQ(layout.labels[1].width, 368);
    // "x" is narrow itself but comes after the wide line, so it gets 400 - 32. The first label
    // keeps 321 - 32 = 289.
    EXPECT_EQ(layout.labels[2].width, 368);
    EXPECT_EQ(layout.okLeft, 200 - 85);
    EXPECT_EQ(layout.cancelLeft, 204);
    // The edit grows with the form: 79 is 400 - 321.
    EXPECT_EQ(layout.editWidth(), 281 + 79);
    // An odd width is halved toward zero.
    PromptLayout odd = layoutPrompt("x", [](const std::string&) { return 361; });
    // 361 + 40 = 401, and 401 / 2 gives 200, so the buttons stand where they do at 400.
    EXPECT_EQ(odd.formWidth, 401);
    EXPECT_EQ(odd.okLeft, 200 - 85);
    EXPECT_EQ(odd.cancelLeft, 204);
}

TEST(FileDialogs, PrepareSplitsFolderAndName) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The split is after the last "/", which stays with the folder. Without a "/" the folder is
    // empty; with nothing after it the name is.
    const Case cases[] = {
        {"model.tvs", "", "model.tvs"},
        {"/home/ann/model.tvs", "/home/ann/", "model.tvs"},
        // "\\" is a character of a file name here.
        {"/home/ann/back\\model.tvs", "/home/ann/", "back\\model.tvs"},
        {"/home/ann/", "/home/ann/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileDialogSetup open;
        FileDialogSetup save;
        prepareOpenDialog(open, c.path);
        prepareSaveDialog(save, c.path);
        EXPECT_EQ(open.initialFolder, c.folder);
        EXPECT_EQ(open.fileName, c.name);
        EXPECT_EQ(save.initialFolder, c.folder);
        EXPECT_EQ(save.fileName, c.name);
    }
}

TEST_F(DialogsTest, SaveFileDialogIsPreparedAndReturnsTheName) {
    std::string fileName = "/home/ann/model.tvs";
    dialogs.answerFile(true, "/home/ann/copy.tvs");
    EXPECT_TRUE(saveFileDialog("Save As", "Schematics (*.tvs)|*.tvs", fileName));
    EXPECT_EQ(fileName, "/home/ann/copy.tvs");

    dialogs.answerFile(false, "model.tvs");
    EXPECT_FALSE(openFileDialog("Open", "All files (*.*)|*.*", fileName));
    // As with inputText, a cancelled dialog still writes its name back.
    EXPECT_EQ(fileName, "model.tvs");

    ASSERT_EQ(dialogs.shown().size(), 2u);
    const ScriptedDialogs::Shown& save = dialogs.shown()[0];
    EXPECT_EQ(save.kind, ScriptedDialogs::Kind::SaveFile);
    EXPECT_EQ(save.setup.title, "Save As");
    EXPECT_EQ(save.setup.filter, "Schematics (*.tvs)|*.tvs");
    // Taken from the name passed in, not from the answer: setup is what the dialog opened with.
    EXPECT_EQ(save.setup.initialFolder, "/home/ann/");
    EXPECT_EQ(save.setup.fileName, "model.tvs");
    EXPECT_EQ(dialogs.shown()[1].kind, ScriptedDialogs::Kind::OpenFile);
    // The second dialog opened with "/home/ann/copy.tvs", the name the first one returned.
    EXPECT_EQ(dialogs.shown()[1].setup.initialFolder, "/home/ann/");
}

TEST_F(DialogsTest, ScriptedInputRecordsThePromptGeometry) {
    std::string text;
    dialogs.answerText(true, "");
    inputText("Caption", "Name:|Letters only", text);
    const PromptLayout& layout = dialogs.shown()[0].layout;
    EXPECT_EQ(layout.labels.size(), 2u);
    EXPECT_EQ(layout.formWidth, 321);
    // Two labels: 117 + 2 * 16. The scripted dialog runs the same layout code on the prompt as the
    // tests above.
    EXPECT_EQ(layout.formHeight, 149);
}

} // namespace
