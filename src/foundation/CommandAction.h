#pragma once
/// Ids of the user commands. The controller hands them to the active document
/// tab (`TTabFrame::isCommandEnabled`, `TTabFrame::executeCommand`) and logs
/// the name text of every command it runs.
///
/// The ids are stable: menus, toolbars and the symbol editor refer to them by
/// number. The name texts are what the log shows, spelled as they always were
/// (id 34 is "CA_BRINGTOFRONY"); four ids have no name text.

#include <string>

enum CommandAction : int {
    CA_NEWSCHEMATIC = 0,
    CA_NEWLUSTREFILE = 1,
    CA_OPEN = 2,
    CA_SAVE = 3,
    CA_SAVEAS = 4,
    CA_SAVEPROJECTAS = 5,
    CA_SAVEALL = 6,
    CA_CLOSE = 7,
    CA_CLOSEALL = 8,
    CA_EXPORTCSV = 9,
    CA_PRINT = 10,
    CA_UNDO = 11,
    CA_REDO = 12,
    CA_CUT = 13,
    CA_COPY = 14,
    CA_PASTE = 15,
    CA_SELECTALL = 16,
    CA_DELETE = 17,
    CA_EDITSYMBOL = 18,
    CA_PROPERTIES = 19,
    CA_ADDFILES = 20,
    CA_REMOVEFILE = 21,
    CA_COMPILE = 22,
    CA_RUNSTEP = 23,
    CA_RESET = 24,
    CA_TUNE = 25,
    CA_GENERATECODE = 26,
    CA_FINDUSAGES = 27,
    CA_FINDUNUSEDNODES = 28,
    CA_SETTINGS = 29,
    CA_OPTIONS = 30,
    CA_ADDBLOCK = 31,
    CA_DUMPLOG = 32,
    CA_GENERATEDOC = 33,
    CA_BRINGTOFRONY = 34,
    CA_BRINGFORWARD = 35,
    CA_SENDTOBACK = 36,
    CA_SENDBACKWARD = 37,
    CA_FONT = 38,
    CA_ARROWHEADS = 39,
    CA_PORTTYPE = 40,
};

/// The highest command id.
constexpr int CA_LAST = CA_PORTTYPE;

/// The name text of a command id; empty for the ids without one and for every
/// id outside 0 to CA_LAST.
std::string commandActionName(int id);
