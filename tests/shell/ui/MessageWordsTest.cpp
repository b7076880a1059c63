// What the message pane of the real main window says about what a file
// holds: the note on an instance of a block the library lacks says what a
// new wire does to its connections, and a byte that is no UTF-8 is named by
// its value, with the message's link to its place read as before.

#include "MainWindowSession.h"

#include "foundation/Source.h"
#include "foundation/Text.h"
#include "schematic/Connection.h"
#include "shell/Controller.h"
#include "shell/MessageLinks.h"
#include "shell/ui/TMessagePane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> paneLines(TMainForm& form) {
    std::vector<std::string> lines;
    std::istringstream text(form.messagePane()->toPlainText().toStdString());
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(MessageWords, AHiddenInstanceIsNotedWithWhatANewWireIntoItsInputDoes) {
    MainWindowSession session("shell-words-hidden");
    session.files().write("Top.tvs", R"(<quentafile version="1.0">
   <schematic name="Top" width="640" height="400">
      <editor gridsize="8" alignports="false" autovalue="false"/>
      <binstance name="U1" block="Mystery" x="100" y="100"/>
      <binstance name="Gain1" block="Gain" x="300" y="100"/>
      <binstance name="Add1" block="Add" x="300" y="300"/>
      <connection name="k" port1="U1.o" port2="Gain1.i0"/>
   </schematic>
</quentafile>
)");
    Schematic* sheet = session.openSheet("Top.tvs");
    ASSERT_NE(sheet, nullptr);
    const std::string notice = session.files().path("Top.tvs") +
                               ": Instance \"U1\" of unknown block \"Mystery\" is not shown; it and its connections "
                               "are kept and saved unchanged, but a new wire into an input it drives replaces "
                               "that connection.";
    const std::vector<std::string> lines = paneLines(session.form());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), notice), 1)
        << session.form().messagePane()->toPlainText().toStdString();
    // As the note says: the new wire takes the input, the kept one goes.
    ASSERT_NE(MainWindowSession::sheetText(*sheet).find(R"(port1="U1.o" port2="Gain1.i0")"), std::string::npos);
    sheet->addConnection(std::make_unique<Connection>("n", sheet->findBlockInstance("Add1")->findPort("o"),
                                                      sheet->findBlockInstance("Gain1")->findPort("i0")));
    EXPECT_EQ(MainWindowSession::sheetText(*sheet).find(R"(port1="U1.o")"), std::string::npos);
}

TEST(MessageWords, AByteThatIsNoUtf8IsNamedAndTheMessageStillLinksToItsPlace) {
    MainWindowSession session("shell-words-bytes");
    const ScratchFolder& files = session.files();
    // Written in Latin-1: "café" in a comment is no fault, "é" in the equation is.
    files.write("t.lus", "node t(x : real) returns (y : real);\nlet\n  y = x + \xE9; -- caf\xE9\ntel\n");
    files.write("t.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="t.lus"/>
      <simulator toplevelnode="t" sampletime="0.01"/>
   </project>
</quentafile>
)");
    Controller& controller = session.controller();
    // Opening the project compiles its file.
    ASSERT_TRUE(controller.openFile(files.path("t.tvp")));

    const std::string expected =
        "<" + files.path("t.lus") + ":3,11> [1110] Character '\\xE9' not allowed outside comments.";
    const std::vector<std::string> lines = paneLines(session.form());
    const auto found = std::find(lines.begin(), lines.end(), expected);
    ASSERT_NE(found, lines.end()) << session.form().messagePane()->toPlainText().toStdString();
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("\xEF\xBF\xBD"), std::string::npos) << "a byte shown as the replacement mark: " << line;
    }
    // The link is read as it was: the file and the place.
    const std::optional<std::string> locator = linkAt(*found, 1);
    ASSERT_TRUE(locator.has_value());
    const std::optional<FileLocation> place = parseFileLocation(*locator);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->path, files.path("t.lus"));
    EXPECT_EQ(place->line, 3);
    EXPECT_EQ(place->column, 11);
    EXPECT_EQ(splitLinkLine(*found).rest, " [1110] Character '\\xE9' not allowed outside comments.");
}

} // namespace
