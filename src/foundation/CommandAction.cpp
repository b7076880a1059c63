// The names of the user commands' ids.

#include "foundation/CommandAction.h"

namespace {

// Indexed by id. The empty entries have no name text in the log.
constexpr const char* commandNames[CA_LAST + 1] = {
    "CA_NEWSCHEMATIC",
    "",
    "CA_OPEN",
    "CA_SAVE",
    "CA_SAVEAS",
    "CA_SAVEPROJECTAS",
    "CA_SAVEALL",
    "CA_CLOSE",
    "CA_CLOSEALL",
    "",
    "CA_PRINT",
    "CA_UNDO",
    "CA_REDO",
    "CA_CUT",
    "CA_COPY",
    "CA_PASTE",
    "CA_SELECTALL",
    "CA_DELETE",
    "CA_EDITSYMBOL",
    "CA_PROPERTIES",
    "CA_ADDFILES",
    "CA_REMOVEFILE",
    "CA_COMPILE",
    "CA_RUNSTEP",
    "CA_RESET",
    "",
    "CA_GENERATECODE",
    "CA_FINDUSAGES",
    "CA_FINDUNUSEDNODES",
    "CA_SETTINGS",
    "",
    "CA_ADDBLOCK",
    "CA_DUMPLOG",
    "CA_GENERATEDOC",
    "CA_BRINGTOFRONY",
    "CA_BRINGFORWARD",
    "CA_SENDTOBACK",
    "CA_SENDBACKWARD",
    "CA_FONT",
    "CA_ARROWHEADS",
    "CA_PORTTYPE",
};

} // namespace

std::string commandActionName(int id) {
    if (id < 0 || id > CA_LAST) {
        return std::string();
    }
    return commandNames[id];
}
