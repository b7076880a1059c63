/*
 * Pins the number and the text of the command actions in one table, so that renumbering an
 * enumerator or changing a text fails here. Each row is checked on its own, then the ids just
 * outside the range must give an empty text.
 */
#include "foundation/CommandAction.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandAction, IdsAndNameTexts) {
    // The log shows these texts as they always were, "CA_BRINGTOFRONY" included.
    struct Case {
        int id;
        CommandAction action;
        const char* name;
    };
    // Ids 1, 9, 25 and 30 are real actions with an empty text, so an empty result alone does not
    // mean that an id is out of range.
    const Case cases[] = {
        {0, CA_NEWSCHEMATIC, "CA_NEWSCHEMATIC"},
        {1, CA_NEWLUSTREFILE, ""},
        {2, CA_OPEN, "CA_OPEN"},
        {3, CA_SAVE, "CA_SAVE"},
        {4, CA_SAVEAS, "CA_SAVEAS"},
        {5, CA_SAVEPROJECTAS, "CA_SAVEPROJECTAS"},
        {6, CA_SAVEALL, "CA_SAVEALL"},
        {7, CA_CLOSE, "CA_CLOSE"},
        {8, CA_CLOSEALL, "CA_CLOSEALL"},
        {9, CA_EXPORTCSV, ""},
        {10, CA_PRINT, "CA_PRINT"},
        {11, CA_UNDO, "CA_UNDO"},
        {12, CA_REDO, "CA_REDO"},
        {13, CA_CUT, "CA_CUT"},
        {14, CA_COPY, "CA_COPY"},
        {15, CA_PASTE, "CA_PASTE"},
        {16, CA_SELECTALL, "CA_SELECTALL"},
        {17, CA_DELETE, "CA_DELETE"},
        {18, CA_EDITSYMBOL, "CA_EDITSYMBOL"},
        {19, CA_PROPERTIES, "CA_PROPERTIES"},
        {20, CA_ADDFILES, "CA_ADDFILES"},
        {21, CA_REMOVEFILE, "CA_REMOVEFILE"},
        {22, CA_COMPILE, "CA_COMPILE"},
        {23, CA_RUNSTEP, "CA_RUNSTEP"},
        {24, CA_RESET, "CA_RESET"},
        {25, CA_TUNE, ""},
        {26, CA_GENERATECODE, "CA_GENERATECODE"},
        {27, CA_FINDUSAGES, "CA_FINDUSAGES"},
        {28, CA_FINDUNUSEDNODES, "CA_FINDUNUSEDNODES"},
        {29, CA_SETTINGS, "CA_SETTINGS"},
        {30, CA_OPTIONS, ""},
        {31, CA_ADDBLOCK, "CA_ADDBLOCK"},
        {32, CA_DUMPLOG, "CA_DUMPLOG"},
        {33, CA_GENERATEDOC, "CA_GENERATEDOC"},
        {34, CA_BRINGTOFRONY, "CA_BRINGTOFRONY"},
        {35, CA_BRINGFORWARD, "CA_BRINGFORWARD"},
        {36, CA_SENDTOBACK, "CA_SENDTOBACK"},
        {37, CA_SENDBACKWARD, "CA_SENDBACKWARD"},
        {38, CA_FONT, "CA_FONT"},
        {39, CA_ARROWHEADS, "CA_ARROWHEADS"},
        {40, CA_PORTTYPE, "CA_PORTTYPE"},
    };
    // Ids start at 0, so 41 rows need CA_LAST to be 40; moving CA_LAST without adding a row stops
    // the test here.
    ASSERT_EQ(std::size(cases), std::size_t(CA_LAST + 1));
    for (const Case& c : cases) {
        // The EXPECT checks do not end the loop, so the id is added to each failure to tell the
        // rows apart.
        SCOPED_TRACE(c.id);
        EXPECT_EQ(int(c.action), c.id);
        EXPECT_EQ(commandActionName(c.id), c.name);
    }
    // The first id past the end, 41.
    EXPECT_EQ(commandActionName(CA_LAST + 1), "");
    EXPECT_EQ(commandActionName(-1), "");
}

} // namespace
