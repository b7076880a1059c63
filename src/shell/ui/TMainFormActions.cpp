// The main window's actions: one per command, shared by the menus, the tool
// bar, the pop-up menus and the shortcuts. Each passes its command id to the
// controller, which runs it or hands it to the active tab and shows every
// error itself; while the program is idle each asks the controller whether
// it is possible now.

#include "foundation/CommandAction.h"
#include "foundation/ui/DrawnIcon.h"
#include "library/Metafile.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtText.h"
#include "shell/ui/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <fstream>

namespace {

/// No command id: the action's handler does the work itself.
constexpr int noCommand = -1;

/// Whether the controller decides the action's enabled state.
enum class Update { Never, Ask };

// One action of the window. The name ties everything together: it becomes the object name, the key
// in m_actions and the key that shortcutsOf looks up, so renaming a row means changing every
// lookup that uses the old text.
struct ActionRow {
    const char* name;
    const char* caption;
    // A CA_ id goes to the controller's doAction when the action is triggered and, for Ask rows,
    // to isActionEnabled. A noCommand row gets its handler by name at the end of createActions.
    int id;
    // Ask puts the action on the list that updateActions walks; a Never action keeps whatever
    // enabled state it has. Ask needs a real command id, because that id is what the controller is
    // asked about.
    Update update;
    /// "Short hint|long hint"; the long hint goes to the status bar.
    const char* hint;
    /// Our picture in the program's icons folder, and the desktop theme's name for it.
    const char* icon;
    const char* themeIcon;
};

// The hint must never be null, since it is turned into a QString and then split; an empty string
// means the action gets no hint of its own. Icon and themeIcon may be null, and a null icon also
// means that the themeIcon is not looked at.
const ActionRow actionRows[] = {
    {"FileNewSchematic1", "New Schematic", CA_NEWSCHEMATIC, Update::Never,
     "New Schematic|Creates a new schematic", "new-schematic", "document-new"},
    {"FileNewLustreFile1", "New Lustre File", CA_NEWLUSTREFILE, Update::Never, "", nullptr, nullptr},
    {"FileOpen1", "&Open...", CA_OPEN, Update::Never, "Open|Opens an existing file", "open", "document-open"},
    {"FileSave1", "Save", CA_SAVE, Update::Ask, "Save|Saves the active file", "save", "document-save"},
    {"FileSaveAs1", "Save &As...", CA_SAVEAS, Update::Ask, "Save As|Saves the active file with a new name",
     nullptr, nullptr},
    {"FileSaveProjectAs1", "Save Project As...", CA_SAVEPROJECTAS, Update::Never,
     "Save Project As|Saves the active project with a new name", nullptr, nullptr},
    {"FileSaveAll1", "Save All", CA_SAVEALL, Update::Ask, "Save All|Saves all modified files", "save-all",
     nullptr},
    {"FileClose1", "Close", CA_CLOSE, Update::Ask, "Close|Closes the active tab", nullptr, nullptr},
    {"FileCloseAll1", "Close All", CA_CLOSEALL, Update::Ask, "Close All|Closes the project and all open tabs",
     nullptr, nullptr},
    {"FileExportCsv1", "Export CSV...", CA_EXPORTCSV, Update::Ask, "", nullptr, nullptr},
    {"FilePrint1", "Print...", CA_PRINT, Update::Ask, "Print|Prints the active file", "print",
     "document-print"},
    {"EditUndo1", "&Undo", CA_UNDO, Update::Ask, "Undo|Reverts the last editing operation", "undo",
     "edit-undo"},
    {"EditRedo1", "Redo", CA_REDO, Update::Ask, "Redo|Reverts the last undo", "redo", "edit-redo"},
    {"EditCut1", "Cu&t", CA_CUT, Update::Ask, "Cut|Cuts the selection and puts it on the clipboard", "cut",
     "edit-cut"},
    {"EditCopy1", "&Copy", CA_COPY, Update::Ask, "Copy|Copies the selection and puts it on the clipboard",
     "copy", "edit-copy"},
    {"EditPaste1", "&Paste", CA_PASTE, Update::Ask, "Paste|Inserts clipboard contents", "paste",
     "edit-paste"},
    {"EditSelectAll1", "Select &All", CA_SELECTALL, Update::Ask, "Select All|Selects all elements", nullptr,
     nullptr},
    {"EditDelete1", "&Delete", CA_DELETE, Update::Ask, "Delete|Erases the selection", "delete",
     "edit-delete"},
    {"EditSymbol1", "Edit Symbol", CA_EDITSYMBOL, Update::Ask, "", nullptr, nullptr},
    {"EditProperties1", "Properties...", CA_PROPERTIES, Update::Ask,
     "Properties|Changes properties of the selected element", nullptr, nullptr},
    {"ProjectAddFiles1", "Add Files...", CA_ADDFILES, Update::Never,
     "Add Files|Adds Files To Project|Adds existing files to the project", nullptr, nullptr},
    {"ProjectRemoveFile1", "Remove File...", CA_REMOVEFILE, Update::Ask,
     "Remove File|Removes the active file from the project", nullptr, nullptr},
    {"ProjectCompile1", "Compile", CA_COMPILE, Update::Ask, "Compile|Compiles the active file", nullptr,
     nullptr},
    {"ProjectRunStep1", "Simulate", CA_RUNSTEP, Update::Ask, "Simulate|Starts or steps forward the simulator",
     "simulate", nullptr},
    {"ProjectResetSimulator1", "Reset Simulator", CA_RESET, Update::Ask,
     "Reset Simulator|Resets the simulator", "reset-simulator", nullptr},
    {"ProjectTune1", "Tune", CA_TUNE, Update::Ask, "", nullptr, nullptr},
    {"ProjectGenerateCode1", "Generate Code", CA_GENERATECODE, Update::Ask,
     "Generate Code|Generates implementation code", nullptr, nullptr},
    {"ProjectFindUsages1", "Find Usages", CA_FINDUSAGES, Update::Ask,
     "Find Usages|Finds instances of the block defined by the active file", nullptr, nullptr},
    {"ProjectFindUnusedNodes1", "Find Unused Blocks", CA_FINDUNUSEDNODES, Update::Ask,
     "Find Unused Blocks|Finds blocks that have no usages", nullptr, nullptr},
    {"ProjectSettings1", "Settings...", CA_SETTINGS, Update::Ask,
     "Project Settings|Changes settings for the project", nullptr, nullptr},
    {"ToolsOptions1", "Options...", CA_OPTIONS, Update::Never,
     "Options|Changes user options for the environment", nullptr, nullptr},
    {"DumpLog", "DumpLog", CA_DUMPLOG, Update::Never, "", nullptr, nullptr},
    {"GenerateDoc", "GenerateDoc", CA_GENERATEDOC, Update::Never, "", nullptr, nullptr},
    {"HelpHelp1", "Help", noCommand, Update::Never, "Help|Opens help", nullptr, "help-contents"},
    {"HelpAbout1", "About Quenta...", noCommand, Update::Never, "About|Shows version information", nullptr,
     "help-about"},
    {"FilePrintSetup1", "Print Set&up...", noCommand, Update::Never,
     "Print Setup|Changes the printer settings", nullptr, nullptr},
    {"FileExit1", "E&xit", noCommand, Update::Never, "Exit|Quits the application", nullptr,
     "application-exit"},
    {"ConvertMetaFile", "&Open...", noCommand, Update::Never, "Open|Opens an existing file", nullptr,
     nullptr},
};

// Gives all key sequences for an action, or an empty list when it has none. Qt treats the first
// one as the primary shortcut and shows that one in menus, so the order inside a list matters:
// Redo is shown with Ctrl+Alt+Z, while Ctrl+Shift+Z works beside it.
QList<QKeySequence> shortcutsOf(const std::string& name) {
    // Built once, on the first call. Qt tells the main Return key from the keypad's Enter key,
    // which is why Properties lists both.
    static const std::map<std::string, QList<QKeySequence>> shortcuts = {
        {"FileNewSchematic1", {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {"FileNewLustreFile1", {QKeySequence(Qt::CTRL | Qt::Key_L)}},
        {"FileOpen1", {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {"FileSave1", {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {"FileClose1", {QKeySequence(Qt::CTRL | Qt::Key_F4)}},
        {"FilePrint1", {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {"EditUndo1", {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {"EditRedo1",
         {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {"EditCut1", {QKeySequence(Qt::CTRL | Qt::Key_X)}},
        {"EditCopy1", {QKeySequence(Qt::CTRL | Qt::Key_C)}},
        {"EditPaste1", {QKeySequence(Qt::CTRL | Qt::Key_V)}},
        {"EditSelectAll1", {QKeySequence(Qt::CTRL | Qt::Key_A)}},
        {"EditSymbol1", {QKeySequence(Qt::CTRL | Qt::Key_E)}},
        {"EditProperties1", {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)}},
        {"ProjectAddFiles1", {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)}},
        {"ProjectCompile1", {QKeySequence(Qt::Key_F11)}},
        {"ProjectRunStep1", {QKeySequence(Qt::Key_F9)}},
        {"ProjectGenerateCode1", {QKeySequence(Qt::Key_F10)}},
        {"ProjectFindUsages1", {QKeySequence(Qt::CTRL | Qt::Key_U)}},
        {"DumpLog", {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L)}},
        {"GenerateDoc", {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D)}},
        {"HelpHelp1", {QKeySequence(Qt::Key_F1)}},
        {"ConvertMetaFile", {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M)}},
    };
    const auto it = shortcuts.find(name);
    return it != shortcuts.end() ? it->second : QList<QKeySequence>();
}

} // namespace

// Makes every action from the table, then wires those without a command id. It has to run before
// createToolBar and before the first updateActions, as both fetch actions by name and use the
// result without a null check.
void TMainForm::createActions() {
    // The folder name is joined as it stands, so getApplicationFolder has to end with a separator
    // for this to name a subfolder.
    const std::string iconFolder = m_controller.getApplicationFolder() + "icons/";
    for (const ActionRow& row : actionRows) {
        auto* item = new QAction(row.caption, this);
        item->setObjectName(row.name);
        item->setShortcuts(shortcutsOf(row.name));
        const QString hint = row.hint;
        // Without a hint Qt falls back to the caption for the tool tip, and the status bar gets no
        // text.
        if (!hint.isEmpty()) {
            // Takes the first and the last part, so a hint with three parts loses its middle one:
            // "Add Files|Adds Files To Project|Adds existing files to the project" gives the tool
            // tip "Add Files" and the status text "Adds existing files to the project".
            item->setToolTip(hint.section('|', 0, 0));
            item->setStatusTip(hint.section('|', -1));
        }
        if (row.icon != nullptr) {
            item->setIcon(drawnIcon(iconFolder, row.icon, row.themeIcon));
        }
        // Shortcuts work whether or not a menu shows the action.
        addAction(item);
        m_actions[row.name] = item;
        // The id is stored beside the action, so the regular update needs neither the table nor a
        // lookup by name.
        if (row.update == Update::Ask) {
            m_updatedActions.emplace_back(item, row.id);
        }
        if (row.id != noCommand) {
            // A copy for the lambda to capture by value, since it runs long after this loop has
            // ended.
            const int id = row.id;
            // Printing asks for the printer settings first; printActiveTab itself passes CA_PRINT
            // on once the user accepts.
            if (id == CA_PRINT) {
                connect(item, &QAction::triggered, this, &TMainForm::printActiveTab);
            } else {
                connect(item, &QAction::triggered, this, [this, id] { m_controller.doAction(id); });
            }
        }
    }
    // From here on the actions with noCommand are wired by name. Each name must match a row of the
    // table, because action() returns null for an unknown one.
    connect(action("HelpHelp1"), &QAction::triggered, this, &TMainForm::showHelp);
    connect(action("HelpAbout1"), &QAction::triggered, this, &TMainForm::showAbout);
    connect(action("FilePrintSetup1"), &QAction::triggered, this, &TMainForm::printSetup);
    // This ends in closeEvent, like closing the window by its frame, so leaving through the menu
    // takes the same path. The class name picks the window's close rather than the one that takes
    // a document frame.
    connect(action("FileExit1"), &QAction::triggered, this, [this] { QMainWindow::close(); });
    connect(action("ConvertMetaFile"), &QAction::triggered, this, [this] {
        // The handlers that go through doAction leave error display to the controller, but this
        // one works without it. The exception must be caught here because Qt does not support
        // exceptions passing out of a slot.
        try {
            convertMetaFile();
        } catch (const ApplicationException& e) {
            showError(e);
        }
    });
    // F1 opens the guide from every window of the program.
    action("HelpHelp1")->setShortcutContext(Qt::ApplicationShortcut);

    // The idle-time updates.
    m_idleTimer = new QTimer(this);
    // Ten rounds a second, so a button can lag behind the real state by about a tenth of a second.
    // Timer events come from the event loop: a round does not interrupt a running handler, but
    // rounds go on while a modal dialog runs its own loop.
    m_idleTimer->setInterval(100);
    connect(m_idleTimer, &QTimer::timeout, this, &TMainForm::updateActions);
    m_idleTimer->start();
}

// Fills the bar from left to right in the order of the calls below. The buttons belong to the
// shared actions, so icon, tool tip and enabled state follow the action without further code here.
void TMainForm::createToolBar() {
    m_mainToolBar = addToolBar("Tools");
    m_mainToolBar->setObjectName("MainToolBar");
    m_mainToolBar->setIconSize(QSize(24, 24));
    m_mainToolBar->setMovable(false);
    // The tool bar creates the button inside addAction, so widgetForAction can find it only
    // afterwards. The object name goes on the button, as the action already carries its own.
    auto button = [this](const char* actionName, const char* buttonName) {
        m_mainToolBar->addAction(action(actionName));
        m_mainToolBar->widgetForAction(action(actionName))->setObjectName(buttonName);
    };
    button("FileNewSchematic1", "NewButton");
    button("FileOpen1", "OpenButton");
    button("FileSave1", "SaveButton");
    button("FileSaveAll1", "SaveAllButton");
    button("FilePrint1", "PrintButton");
    m_mainToolBar->addSeparator();
    button("ProjectRunStep1", "SimulateButton");
    // Starts at one step. The text is not checked here; stepCommand hands it over as typed.
    m_stepsEdit = new QLineEdit("1", m_mainToolBar);
    m_stepsEdit->setObjectName("StepsEdit");
    m_stepsEdit->setFixedWidth(41);
    m_stepsEdit->setToolTip("Instants or time of the next Simulate, as \"100\" or \"2.5s\"");
    // Added between the two buttons so that the box stands right after Simulate, whose step count
    // it holds.
    m_mainToolBar->addWidget(m_stepsEdit);
    button("ProjectResetSimulator1", "ResetButton");
}

// The name is turned into a std::string for the lookup, so it must not be null. Callers that pass
// a name outside the table have to test the result.
QAction* TMainForm::action(const char* name) const {
    const auto it = m_actions.find(name);
    return it != m_actions.end() ? it->second : nullptr;
}

// Runs on every tick of the idle timer, so whatever it asks of the controller should stay cheap.
void TMainForm::updateActions() {
    // Before start-up the controller has no window to look at.
    if (m_controller.getMainForm() == nullptr) {
        return;
    }
    try {
        // These captions replace the ones from the table. Qt ignores a caption equal to the
        // present one, so repeating this on every tick does not redraw the menus.
        action("EditUndo1")->setText(toQString("Undo " + m_controller.undoText()));
        action("EditRedo1")->setText(toQString("Redo " + m_controller.redoText()));
        for (const auto& [item, id] : m_updatedActions) {
            // A withdrawn command stays out of reach.
            if (item->isVisible()) {
                item->setEnabled(m_controller.isActionEnabled(id));
            }
        }
    } catch (const ApplicationException& e) {
        // An exception ends this round only: the actions not yet reached keep their earlier state
        // until the next tick tries again.
        showError(e);
    }
}

// Made on first use and then kept, so settings chosen in one dialog are still there for the next.
// Landscape is set only at creation; setting it on each call would undo the user's own choice.
QPrinter& TMainForm::printer() {
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>();
        m_printer->setPageOrientation(QPageLayout::Landscape);
    }
    return *m_printer;
}

// The dialog writes the chosen settings into the shared printer, and only then does the command
// run. Cancelling runs no command.
void TMainForm::printActiveTab() {
    QPrintDialog dialog(&printer(), this);
    if (dialog.exec() == QDialog::Accepted) {
        m_controller.doAction(CA_PRINT);
    }
}

void TMainForm::printSetup() {
    QPageSetupDialog dialog(&printer(), this);
    // The result needs no test: on acceptance the dialog has already stored the settings in the
    // shared printer, and nothing else follows.
    dialog.exec();
}

// Both questions come before the output is opened, so cancelling either one leaves an existing
// "metafile.txt" as it was.
void TMainForm::convertMetaFile() {
    std::string name;
    if (!openFileDialog("Convert Meta File To Text", "Meta Files (*.wmf,*.emf)|*.wmf;*.emf", name)) {
        return;
    }
    if (!confirmOkCancel("Convert Meta File",
                         "You have invoked the hidden command 'Convert Meta File'. Click OK to continue.")) {
        return;
    }
    // Replaces an earlier file of that name. Binary mode keeps line ends exactly as the converter
    // writes them, on Windows too.
    std::ofstream out("metafile.txt", std::ios::binary | std::ios::trunc);
    convertMetafileFile(name, out);
}

bool TMainForm::blocksTreeHasFocus() {
    return m_blocksTree->hasFocus();
}

bool TMainForm::isControlKeyDown() {
    // Asks the system for the keys held at this moment; keyboardModifiers would only tell the
    // state as of the last event received. On macOS Qt reports the Command key as ControlModifier.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

// Returns the raw text, such as "100" or "2.5s"; making sense of it is left to the caller.
std::string TMainForm::stepCommand() {
    return toStdString(m_stepsEdit->text());
}

// On true, `files` holds just the chosen paths; on false it is left untouched, so the caller's
// earlier contents survive a cancel.
bool TMainForm::openFilesDialog(const FileDialogSetup& setup, std::vector<std::string>& files) {
    // The platform's dialogs take one file at a time; several files are the
    // window's own dialog.
    QFileDialog dialog(this, toQString(setup.title), toQString(setup.initialFolder));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The converted filter is one string with ";;" between its entries, while setNameFilters wants
    // a list with one entry each.
    dialog.setNameFilters(toQtFileFilter(setup.filter).split(";;"));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // Cleared only after acceptance, so the new choice replaces the old list instead of being
    // added to it.
    files.clear();
    for (const QString& file : dialog.selectedFiles()) {
        files.push_back(toStdString(file));
    }
    return true;
}
