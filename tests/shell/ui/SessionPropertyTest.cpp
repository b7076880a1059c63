// Whole sessions of a user, on the real main window, offscreen, over real
// files in a scratch project folder: seeded random sequences of the commands
// a user gives (blocks and ports renamed in the properties window, there and
// back, again and again; Save, Save All; Save As of a sheet or a Lustre file,
// under a new name or onto another member's, its tab kept open or closed;
// Save Project As; a tab closed with Yes or No; the project closed and
// opened again; a sheet opened alone; Compile, compiling the project,
// Simulate, Reset, Generate; Find Usages; Undo and Redo; members added and
// removed, members that others call among them, with their tab open or
// closed, and files a Save As left behind added back; a member removed with
// its tab open and added back at once, then compiled and simulated, which
// gets its blocks back as they were; a copy of a member added with Add
// Files, its node left out as the project notes, its block renamed in its
// tab, which changes no other file and asks nothing, and now and then undone
// there, then the member that bears the name removed, which the copy takes
// when it still defines it, then Compile and Simulate; or the copy opened
// before it is added, which notes it all the same; its tab saved onto the
// bearer's file, which bears the name still; renamed in its tab and
// compiled, then closed unsaved, which leaves no trace; a port of the bearer
// renamed while the copy's tab is open or renamed, whose question lists
// every file it writes; a copy of a Lustre member opened in a tab, which
// changes nothing). After every step:
//   - every call in every member that the project file on disk lists names a
//     block that such a member or the library defines, and every wire end
//     names an instance of its file and, where the block is known, a port of
//     it (a file open with unsaved changes counts as its tab); every top-level
//     node the project file names is defined by such a member;
//   - every open sheet's wires name instances it holds, shown or kept, and
//     ports their blocks have; an open sheet without unsaved changes holds
//     the instances its file on disk holds, shown or kept;
//   - a command that renames nothing leaves every name in the open sheets as
//     the user gave it, and a rename gives the element the typed name;
//   - the project opened again holds exactly the texts that were saved, and
//     the members its file lists; every member sheet whose blocks are all
//     known reads back as saved, also one saved while an instance of it was
//     hidden (the sheets start as this program writes them);
//   - the one file that began with a byte-order mark still begins with it;
//   - after Simulate the Simulator tab lists the top-level node's signals,
//     shown in front when the step started the simulation, when every
//     member can compile; a Simulate that started nothing and showed no box
//     ends the message pane with the line that says so;
//   - Find Usages counts as many calls as the members' files on disk hold,
//     when every member compiles;
//   - no step ends in the error box or throws.
// A call that was unknown when its file came into view (the kept instance of
// block Ghost, a stale file added back) stays allowed, and so does a wire end
// on a port such a file missed, and a call of a block whose file was removed
// or replaced by a Save As (the other files keep their calls), and a wire end
// on a port that a noted member renamed in its tab as its own, once that
// member bears the block and its block lacks the port (the rename reached no
// caller). A file that
// Save As left behind is not opened again, only added back to the project,
// where its own block is left out (another file's block bears its name),
// while every rename of a block it calls, and of a port of its own block's
// name, reaches it. The file that defines a
// top-level node is neither removed nor replaced.
//
// The test command runs a short set of seeds; QUENTA_LONG_PROPERTY=N runs N
// (1 means 20000), and QUENTA_PROPERTY_SEED=S starts the seeds at S. A failing
// sequence prints its seed and every step it took.

#include "support/PropertyRuns.h"
#include "support/TestSupport.h"

#include "ConstantBlockSheet.h"
#include "ModalDialogs.h"
#include "NestedProject.h"
#include "SignalsTabChecks.h"

#include "editors/ui/TPropertiesForm.h"
#include "editors/ui/TSchematicFrame.h"
#include "foundation/CommandAction.h"
#include "foundation/Files.h"
#include "foundation/Source.h"
#include "foundation/TextSource.h"
#include "foundation/Xml.h"
#include "library/Block.h"
#include "library/Constant.h"
#include "library/Graphic.h"
#include "library/Port.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"
#include "schematic/PortInstance.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"
#include "simulation/ui/TSignalsTab.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- The project ----

using namespace nested;

/// The nested project's sheets as this program writes them (wires routed,
/// each net named after its input or output block): a sheet whose instance a
/// removal hid keeps that instance's wires as they were written, so that the
/// file reads back as saved once the block is back.
const char* const laidOutInner = R"(<quentafile version="1.0">
   <schematic name="Inner" width="320" height="200">
      <editor gridsize="16" alignports="true" autovalue="false"/>
      <binstance name="a" block="IntInput" x="32" y="56"/>
      <binstance name="y" block="IntOutput" x="200" y="56"/>
      <connection name="a" port1="a.o" port2="y.i0">
         <point x="64" y="64"/>
         <point x="200" y="64"/>
      </connection>
   </schematic>
</quentafile>
)";

const char* const laidOutMid = R"(<quentafile version="1.0">
   <schematic name="Mid" width="480" height="200">
      <editor gridsize="16" alignports="true" autovalue="false"/>
      <binstance name="u" block="IntInput" x="32" y="56"/>
      <binstance name="i1" block="Inner" x="112" y="48"/>
      <binstance name="i3" block="Inner" x="240" y="48"/>
      <binstance name="v" block="IntOutput" x="384" y="56"/>
      <connection name="u" port1="u.o" port2="i1.a">
         <point x="64" y="64"/>
         <point x="112" y="64"/>
      </connection>
      <connection name="g" port1="i1.y" port2="i3.a">
         <point x="144" y="64"/>
         <point x="240" y="64"/>
      </connection>
      <connection name="v" port1="i3.y" port2="v.i0">
         <point x="272" y="64"/>
         <point x="384" y="64"/>
      </connection>
   </schematic>
</quentafile>
)";

const char* const laidOutTop = R"(<quentafile version="1.0">
   <schematic name="Top" width="480" height="240">
      <editor gridsize="16" alignports="true" autovalue="false"/>
      <binstance name="speed" block="IntInput" x="32" y="56"/>
      <binstance name="m1" block="Mid" x="144" y="48"/>
      <binstance name="t1" block="Twice" x="144" y="136"/>
      <binstance name="total" block="IntOutput" x="320" y="56"/>
      <binstance name="double" block="IntOutput" x="320" y="144"/>
      <connection name="speed" port1="speed.o" port2="m1.u">
         <point x="64" y="64"/>
         <point x="144" y="64"/>
      </connection>
      <connection name="speed" port1="speed.o" port2="t1.x">
         <point x="64" y="64"/>
         <point x="104" y="64"/>
         <point x="104" y="152"/>
         <point x="144" y="152"/>
      </connection>
      <connection name="total" port1="m1.v" port2="total.i0">
         <point x="176" y="64"/>
         <point x="320" y="64"/>
      </connection>
      <connection name="double" port1="t1.z" port2="double.i0">
         <point x="176" y="152"/>
         <point x="320" y="152"/>
      </connection>
   </schematic>
</quentafile>
)";

const char* const laidOutExtra = R"(<quentafile version="1.0">
   <schematic name="Extra" width="480" height="200">
      <editor gridsize="16" alignports="true" autovalue="false"/>
      <binstance name="e" block="IntInput" x="32" y="56"/>
      <binstance name="j" block="Inner" x="144" y="48"/>
      <binstance name="f" block="IntOutput" x="320" y="56"/>
      <connection name="e" port1="e.o" port2="j.a">
         <point x="64" y="64"/>
         <point x="144" y="64"/>
      </connection>
      <connection name="f" port1="j.y" port2="f.i0">
         <point x="176" y="64"/>
         <point x="320" y="64"/>
      </connection>
   </schematic>
</quentafile>
)";

/// Keeps an instance of Ghost, which nothing defines, with its wires: one of
/// the input's own net, one into Add and one out of the Inner instance.
const char* const keptSheet = R"(<quentafile version="1.0">
   <schematic name="K" width="480" height="240">
      <binstance name="x" block="IntInput" x="32" y="56"/>
      <binstance name="i2" block="Inner" x="144" y="48"/>
      <binstance name="Add" block="Add" x="272" y="56"/>
      <binstance name="y" block="IntOutput" x="384" y="64"/>
      <connection name="x" port1="x.o" port2="i2.a"/>
      <connection name="m" port1="i2.y" port2="Add.i0"/>
      <connection name="y" port1="Add.o" port2="y.i0"/>
      <binstance name="U1" block="Ghost" x="144" y="160"/>
      <connection name="x" port1="x.o" port2="U1.a"/>
      <connection name="U1_b_" port1="U1.b" port2="Add.i1"/>
      <connection name="m" port1="i2.y" port2="U1.c"/>
   </schematic>
</quentafile>
)";

/// The sheets of the folder at the start; Save As adds its copies.
const std::vector<std::string> sheetFiles = {"Inner.tvs", "Mid.tvs", "Top.tvs", "K.tvs", "Extra.tvs"};

bool isPortBlock(const std::string& block) {
    static const std::set<std::string> blocks = {"Input",  "BoolInput",  "IntInput",  "RealInput",
                                                 "Output", "BoolOutput", "IntOutput", "RealOutput"};
    return blocks.count(block) != 0;
}

// ---- Reading files as a checker, apart from the program ----

/// A schematic as its text says: name, instances (name, block) and wires (name, two ends).
struct SheetText {
    std::string name;
    std::vector<std::pair<std::string, std::string>> instances;
    struct Wire {
        std::string name;
        std::string end1;
        std::string end2;
    };
    std::vector<Wire> wires;

    std::string blockOf(const std::string& instance) const {
        for (const auto& [name, block] : instances) {
            if (name == instance) {
                return block;
            }
        }
        return "";
    }
    std::set<std::string> ports() const {
        std::set<std::string> names;
        for (const auto& [name, block] : instances) {
            if (isPortBlock(block)) {
                names.insert(name);
            }
        }
        return names;
    }
};

/// A text's XML, after a byte-order mark if it begins with one.
std::unique_ptr<XmlNode> parseXml(const std::string& text) {
    XmlParser parser{std::string_view(text)};
    parser.skipByteOrderMark();
    return parser.parse();
}

/// Reads the `schematic` element of a file, or the element itself.
SheetText readSheet(const std::string& text) {
    const std::unique_ptr<XmlNode> root = parseXml(text);
    const XmlElement* element = root->asElement();
    if (element->getName() != "schematic") {
        element = element->getChildElement("schematic");
    }
    SheetText sheet;
    if (element == nullptr) {
        return sheet;
    }
    sheet.name = element->getValue("@name");
    for (const XmlElement* instance : element->getChildElements("binstance")) {
        sheet.instances.emplace_back(instance->getValue("@name"), instance->getValue("@block"));
    }
    for (const XmlElement* wire : element->getChildElements("connection")) {
        sheet.wires.push_back({wire->getValue("@name"), wire->getValue("@port1"), wire->getValue("@port2")});
    }
    return sheet;
}

/// The `<schematic ...>...</schematic>` part of a file, as `writeDocument` writes it.
std::string schematicPart(const std::string& text) {
    const std::size_t start = text.find("   <schematic ");
    const std::size_t end = text.find("</schematic>");
    return start == std::string::npos || end == std::string::npos ? "" : text.substr(start, end + 13 - start);
}

struct LustreText {
    /// Each node with its parameter names.
    std::map<std::string, std::set<std::string>> nodes;
    std::vector<std::string> calls;
};

LustreText readLustre(std::string text) {
    text = std::regex_replace(text, std::regex("--[^\n]*"), "");
    LustreText lustre;
    const std::regex node(R"(node\s+(\w+)\s*\(([^)]*)\)\s*returns\s*\(([^)]*)\))");
    for (std::sregex_iterator it(text.begin(), text.end(), node), end; it != end; ++it) {
        std::set<std::string>& ports = lustre.nodes[(*it)[1]];
        for (const std::string& group : {(*it)[2].str(), (*it)[3].str()}) {
            const std::regex name(R"((\w+)\s*(?=[,:]))");
            for (std::sregex_iterator p(group.begin(), group.end(), name); p != std::sregex_iterator(); ++p) {
                ports.insert((*p)[1]);
            }
        }
    }
    const std::regex body(R"(\blet\b([\s\S]*?)\btel\b)");
    for (std::sregex_iterator it(text.begin(), text.end(), body), end; it != end; ++it) {
        const std::string equations = (*it)[1];
        const std::regex call(R"((\w+)\s*\()");
        for (std::sregex_iterator c(equations.begin(), equations.end(), call); c != std::sregex_iterator();
             ++c) {
            static const std::set<std::string> keywords = {"pre", "if", "not", "current"};
            if (keywords.count((*c)[1]) == 0) {
                lustre.calls.push_back((*c)[1]);
            }
        }
    }
    return lustre;
}

/// Answers each box the session's script did not queue an answer for, as
/// `answer` says, and notes it for the step list.
class SessionDialogs : public ScriptedDialogs {
public:
    DialogButton messageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        if (pendingAnswers() > 0) {
            return ScriptedDialogs::messageBox(text, caption, flags);
        }
        const DialogButton button = (flags & MB_BUTTONMASK) == MB_OK ? IDOK : answer(caption, text, flags);
        static const std::map<int, const char*> names = {
            {IDOK, "OK"}, {IDCANCEL, "Cancel"}, {IDYES, "Yes"}, {IDNO, "No"}};
        // A rename's question is known by the files it lists.
        std::string line = caption.rfind("Rename ", 0) == 0 && text.find("\n\n") != std::string::npos
                               ? "files " + text.substr(text.find("\n\n") + 2)
                               : text.substr(0, text.find('\n'));
        std::replace(line.begin(), line.end(), '\n', ' ');
        noted.push_back("[" + caption + ": " + line + " -> " + names.at(button) + "]");
        return button;
    }
    bool inputText(const std::string& caption, const std::string& prompt, std::string& text) override {
        if (pendingAnswers() > 0) {
            return ScriptedDialogs::inputText(caption, prompt, text);
        }
        noted.push_back("[" + caption + ": " + prompt + " -> Cancel]");
        return false;
    }

    std::function<DialogButton(const std::string& caption, const std::string& text, unsigned flags)> answer;
    std::vector<std::string> noted;
};

// ---- One session ----

class Session {
public:
    Session(uint32_t seed, const ScratchFolder& program, const ScratchFolder& files)
        : m_random(seed), m_program(program), m_files(files) {
        for (const auto& entry : std::filesystem::directory_iterator(m_files.dir())) {
            std::filesystem::remove_all(entry.path());
        }
        const bool keptIsMember = coin(2);
        // One file begins with a byte-order mark, as some editors write it.
        const std::string marked = pick(std::vector<std::string>{"Inner.tvs", "Mid.tvs", "Top.tvs", "one.lus",
                                                                 "K.tvs", "Extra.tvs", "s.tvp"});
        m_marked = path(marked);
        write("Inner.tvs", laidOutInner);
        write("Mid.tvs", laidOutMid);
        write("Top.tvs", laidOutTop);
        write("one.lus", twiceLustre);
        write("K.tvs", keptSheet);
        write("Extra.tvs", laidOutExtra);
        write("s.tvp",
              std::string("<quentafile version=\"1.0\">\n   <project>\n"
                          "      <file filename=\"Inner.tvs\"/>\n      <file filename=\"Mid.tvs\"/>\n"
                          "      <file filename=\"Top.tvs\"/>\n      <file filename=\"one.lus\"/>\n") +
                  (keptIsMember ? "      <file filename=\"K.tvs\"/>\n" : "") +
                  "      <simulator toplevelnode=\"Top\" sampletime=\"0.01\"/>\n"
                  "      <codegen generator=\"C/C++/Java\" toplevelnode=\"Top\" postgeneratecommand=\"\">\n"
                  "         <setting name=\"templatefile\" value=\"" QUENTA_SOURCE_DIR
                  "/resources/templates/model.c\"/>\n"
                  "         <setting name=\"outputfile\" value=\"model.c\"/>\n"
                  "      </codegen>\n   </project>\n</quentafile>\n");
        m_projectFile = path("s.tvp");
        m_log.push_back(std::string(keptIsMember ? "project with K" : "project without K") + ", " + marked +
                        " with a byte-order mark");

        Dialogs::install(&m_dialogs);
        m_dialogs.answer = [this](const std::string& caption, const std::string&, unsigned flags) {
            return answerFor(caption, flags);
        };
        installQtScratchCanvas();
        ControllerSetup setup;
        setup.commandLine = {"quenta"};
        setup.programFolder = m_program.folder();
        setup.optionsPath = m_files.path("Options.xml");
        m_form = std::make_unique<TMainForm>(std::move(setup));
        m_form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        // One question per file, never the save-files dialog.
        controller().getOptions().savefilesdialogminfiles = 1000;
        openProjectThroughFileOpen();
        for (const std::string& file : memberFiles()) {
            cameIntoView(file);
        }
    }
    ~Session() {
        m_form.reset();
        Dialogs::install(nullptr);
    }

    /// Runs `steps` steps; "" when every check held, else what failed.
    std::string run(int steps) {
        if (std::string found = check({}); !found.empty()) {
            return found;
        }
        for (int i = 0; i < steps; ++i) {
            const std::size_t paneBefore = paneText().size();
            std::string found;
            // The steps that call the controller without the window (which
            // would show an error box) let its exceptions through.
            try {
                found = step();
                // Every step is one a user may take: none ends in the error box.
                for (const std::string& box : m_dialogs.noted) {
                    if (found.empty() && box.rfind("[Error: ", 0) == 0 && box != m_foreseenError) {
                        found = "the step showed " + box;
                    }
                }
                if (found.empty()) {
                    found = check(m_expectedNames);
                }
            } catch (const std::exception& e) {
                m_log.push_back("(a step that threw)" + notedBoxes());
                found = std::string("the step threw: ") + e.what();
            }
            if (!found.empty()) {
                return withoutFolder(found + "\nmessages of the step:\n" +
                                     paneText().substr(std::min(paneBefore, paneText().size())));
            }
        }
        return "";
    }
    QWidget& window() { return *m_form; }
    std::string steps() const {
        std::string lines;
        for (std::size_t i = 0; i < m_log.size(); ++i) {
            lines += "  " + std::to_string(i) + ". " + m_log[i] + "\n";
        }
        return withoutFolder(lines);
    }

private:
    /// The text with the project folder left out of every path.
    std::string withoutFolder(std::string text) const {
        const std::string folder = m_files.folder();
        for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
            text.erase(at, folder.size());
        }
        return text;
    }

    // ---- Randomness ----
    bool coin(unsigned outOf) { return m_random() % outOf == 0; }
    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[m_random() % items.size()];
    }
    std::string fresh(const char* prefix) { return prefix + std::to_string(++m_names); }

    // ---- The window ----
    Controller& controller() { return m_form->getController(); }
    std::string path(const std::string& name) const { return m_files.path(name); }
    void write(const std::string& name, const std::string& text) {
        const std::string marked = (path(name) == m_marked ? byteOrderMark : "") + text;
        m_files.write(name, marked);
    }
    std::string paneText() { return m_form->messagePane()->toPlainText().toStdString(); }
    /// Triggers a menu command; false when the menu does not offer it now.
    bool trigger(const char* name) {
        m_form->updateActions();
        QAction* action = m_form->action(name);
        if (!action->isEnabled()) {
            return false;
        }
        // A block that only a changed tab bears (its file saved under
        // another name since) leaves with the tab when it closes unsaved.
        const std::string command = name;
        const bool closes = command == "FileClose1" || command == "FileCloseAll1" || command == "FileOpen1";
        const std::set<std::string> tabOnly = closes ? blocksOnlyTabsBear() : std::set<std::string>();
        action->trigger();
        QApplication::processEvents();
        std::set<std::string> gone;
        for (const std::string& block : tabOnly) {
            if (controller().getLibrary().findBlock(block) == nullptr) {
                gone.insert(block);
            }
        }
        if (!gone.empty()) {
            callsOfGoneBlocksAllowed(gone);
        }
        return true;
    }
    std::set<std::string> blocksOnlyTabsBear() {
        std::set<std::string> blocks;
        for (const std::string& file : openFiles()) {
            const Schematic* sheet = openSheet(file);
            if (sheet != nullptr && isMember(file) && isOpenModified(file) && fileExists(file) &&
                controller().getLibrary().findBlock(sheet->getName()) != nullptr &&
                controller().getLibrary().getBlockPath(sheet->getName()) == file &&
                readSheet(readBinaryFile(file)).name != sheet->getName()) {
                blocks.insert(sheet->getName());
            }
        }
        return blocks;
    }
    void openProjectThroughFileOpen() {
        m_dialogs.answerFile(true, m_projectFile);
        trigger("FileOpen1");
    }
    std::vector<std::string> memberFiles() { return controller().getProject().getFiles(); }
    /// The project file on disk, as a checker reads it apart from the program.
    struct StoredProject {
        std::vector<std::string> members;
        std::vector<std::pair<std::string, std::string>> topLevelNodes;
    };
    StoredProject storedProject() const {
        StoredProject stored;
        const std::unique_ptr<XmlNode> root = parseXml(readBinaryFile(m_projectFile));
        const XmlElement* project = root->asElement()->getChildElement("project");
        const std::string folder = m_projectFile.substr(0, m_projectFile.rfind('/') + 1);
        for (const XmlElement* member : project->getChildElements("file")) {
            const std::string name = member->getValue("@filename");
            stored.members.push_back(name.starts_with("/") ? name : folder + name);
        }
        std::sort(stored.members.begin(), stored.members.end());
        for (const char* setting : {"simulator", "codegen"}) {
            const XmlElement* element = project->getChildElement(setting);
            stored.topLevelNodes.emplace_back(setting,
                                              element != nullptr ? element->getValue("@toplevelnode") : "");
        }
        return stored;
    }
    bool isMember(const std::string& file) { return controller().getProject().containsFile(file); }
    Source* openSource(const std::string& file) {
        const int slot = controller().slotOfFile(file);
        return slot == 0 ? nullptr : controller().getDocument(slot).source.get();
    }
    Schematic* openSheet(const std::string& file) { return dynamic_cast<Schematic*>(openSource(file)); }
    bool isOpenModified(const std::string& file) {
        const Source* source = openSource(file);
        return source != nullptr && source->isModified();
    }
    /// Every open file, schematic or Lustre text.
    std::vector<std::string> openFiles() {
        std::vector<std::string> open;
        for (const std::vector<std::string>* names : {&m_sheetFiles, &m_lustreFiles}) {
            for (const std::string& name : *names) {
                if (openSource(path(name)) != nullptr) {
                    open.push_back(path(name));
                }
            }
        }
        return open;
    }
    static std::string written(const Schematic& sheet) {
        std::ostringstream out;
        sheet.writeDocument(out, "   ");
        return out.str();
    }
    /// The text of a file as the user has it: its tab's when open with changes, else the disk's.
    std::string currentText(const std::string& file) {
        if (Source* source = openSource(file); source != nullptr && source->isModified()) {
            if (auto* sheet = dynamic_cast<Schematic*>(source)) {
                return written(*sheet);
            }
            return dynamic_cast<TextSource&>(*source).getText();
        }
        return readBinaryFile(file);
    }
    /// The blocks a file's text calls.
    static std::vector<std::string> callsIn(const std::string& file, const std::string& text) {
        if (Project::getExtension(file) == "lus") {
            return readLustre(text).calls;
        }
        std::vector<std::string> calls;
        for (const auto& [name, block] : readSheet(text).instances) {
            calls.push_back(block);
        }
        return calls;
    }
    /// Its calls that name no block the library holds, and its wire ends on
    /// ports that their blocks lack, are allowed from now on: the file missed
    /// those renames while it was neither open nor a member.
    void cameIntoView(const std::string& file) {
        const std::string text = currentText(file);
        for (const std::string& block : callsIn(file, text)) {
            if (controller().getLibrary().findBlock(block) == nullptr) {
                m_unknownBefore.insert({file, block});
            }
        }
        if (Project::getExtension(file) != "tvs") {
            return;
        }
        const SheetText sheet = readSheet(text);
        for (const SheetText::Wire& wire : sheet.wires) {
            for (const std::string& end : {wire.end1, wire.end2}) {
                const std::string port = end.substr(end.find('.') + 1);
                const std::shared_ptr<Block> block =
                    controller().getLibrary().findBlock(sheet.blockOf(end.substr(0, end.find('.'))));
                if (block != nullptr && block->findPort(port) == nullptr) {
                    m_unknownBefore.insert({file, "." + port});
                }
            }
        }
    }

    /// Answers the session's questions: renames mostly go ahead, the save
    /// questions take the step's answer.
    DialogButton answerFor(const std::string& caption, unsigned flags) {
        if (caption == "Rename block" || caption == "Rename port") {
            return coin(8) ? IDCANCEL : IDOK;
        }
        if (caption == "Save File" || caption == "Save Project") {
            return m_saveAnswer != 0 ? DialogButton(m_saveAnswer) : (coin(2) ? IDYES : IDNO);
        }
        if (caption == "Step") {
            return IDYES;
        }
        if (caption == "Remove File from Project") {
            return IDOK;
        }
        // Any other question (the settings a command lacks, the force values
        // of the last run) is declined.
        return (flags & MB_BUTTONMASK) == MB_OKCANCEL ? IDCANCEL : IDNO;
    }

    // ---- Steps ----

    /// Takes one random step, noted in the step list; "" unless the step
    /// itself found a fault.
    std::string step() {
        m_dialogs.noted.clear();
        m_foreseenError.clear();
        m_expectedNames = namesOfOpenSheets();
        m_saveAnswer = 0;
        std::string done;
        std::string found;
        // Any step that brings a block back (a compile, a rename, an added
        // file) shows the instances of it that open sheets kept.
        const auto keptBeforeStep = keptInstancesOfOpenSheets();
        const auto keptCountBeforeStep = keptCountsOfOpenSheets();
        m_portsAhead = portsAheadOfTheLibrary();
        switch (m_random() % 25) {
        case 0:
        case 1:
        case 2:
            found = renameBlock(done);
            break;
        case 3:
        case 4:
            found = renamePort(done);
            break;
        case 5:
            found = renameInstanceOrWire(done);
            break;
        case 6:
        case 7:
            // Returns with its steps noted.
            return renameThereAndBack();
        case 8:
            done = moveInstance();
            break;
        case 9: {
            const char* command = coin(3) ? "EditRedo1" : "EditUndo1";
            done = activateSomeTab();
            done += (trigger(command) ? ", " : ", (no) ") + std::string(command);
            // Undo and Redo bring back any name the sheet had.
            m_expectedNames.clear();
            break;
        }
        case 10:
            done = activateSomeTab();
            done += trigger("FileSave1") ? ", Save" : ", (nothing to save)";
            break;
        case 11:
            done = trigger("FileSaveAll1") ? "Save All" : "Save All (nothing to save)";
            break;
        case 12:
            m_saveAnswer = coin(2) ? IDYES : IDNO;
            done = activateSomeTab() + ", close it, answering " + (m_saveAnswer == IDYES ? "Yes" : "No");
            trigger("FileClose1");
            break;
        case 13: {
            const bool closeFirst = coin(2);
            done =
                closeFirst ? "Close All, then File > Open of the project" : "File > Open of the open project";
            found = reopen(closeFirst);
            break;
        }
        case 14: {
            const std::string file = path(pick(m_sheetFiles));
            done = "File > Open " + fileNameOf(file);
            const bool wasOpen = openSource(file) != nullptr;
            m_dialogs.answerFile(true, file);
            trigger("FileOpen1");
            if (!wasOpen && !isMember(file)) {
                cameIntoView(file);
            }
            break;
        }
        case 15:
            if (coin(2)) {
                done = activateSomeTab();
                done += trigger("ProjectCompile1") ? ", Compile" : ", (no Compile)";
            } else {
                done = "compile the project";
                controller().compileProject();
                controller().showCompilerMessages();
            }
            break;
        case 16:
        case 17:
            found = simulateFromMenu(coin(3), done);
            break;
        case 18:
            if (coin(2)) {
                done = closeSimulatorTab();
            } else {
                done = trigger("ProjectGenerateCode1") ? "Generate" : "(no Generate)";
            }
            break;
        case 20: {
            const auto kept = keptInstancesOfOpenSheets();
            done = saveAs();
            followKeptInstances(kept);
            break;
        }
        case 21:
            if (coin(3)) {
                done = saveProjectAs();
            } else {
                const auto kept = keptInstancesOfOpenSheets();
                done = saveAs();
                followKeptInstances(kept);
            }
            break;
        case 22:
            found = findUsages(done);
            break;
        case 23:
            found = changeConstant(done);
            break;
        case 24: {
            const auto kept = keptInstancesOfOpenSheets();
            found = notedCopy(kept, done);
            break;
        }
        default: {
            const auto kept = keptInstancesOfOpenSheets();
            if (coin(3)) {
                found = removeWithTabOpenAndAddBack(done);
            } else {
                done = addOrRemoveMember();
            }
            followKeptInstances(kept);
            break;
        }
        }
        QApplication::processEvents();
        followKeptInstances(keptBeforeStep, true);
        // A kept wire shown again (its block has the port once more, as a
        // tab closed unsaved gave it back) is a wire of the sheet again.
        for (const auto& [file, count] : keptCountsOfOpenSheets()) {
            if (const auto before = keptCountBeforeStep.find(file);
                before != keptCountBeforeStep.end() && count < before->second && m_expectedNames.count(file) != 0) {
                m_expectedNames[file].wires.reset();
            }
        }
        followBearersPorts(m_portsAhead);
        m_log.push_back(done + notedBoxes());
        return found;
    }

    /// Simulate (or Reset Simulator, `reset`) from the menu, appended to `done`.
    std::string simulateFromMenu(bool reset, std::string& done) {
        done += std::string(done.empty() ? "" : ", ") + (reset ? "Reset Simulator" : "Simulate");
        const bool expected = everyMemberCompiles();
        const bool wasRunning = controller().getSimulator().isRunning();
        const std::size_t boxesBefore = m_dialogs.noted.size();
        if (!trigger(reset ? "ProjectResetSimulator1" : "ProjectRunStep1")) {
            done += " (not offered)";
            return "";
        }
        // The boxes of this command, not of an earlier one of the same step.
        std::string boxes;
        for (std::size_t i = boxesBefore; i < m_dialogs.noted.size(); ++i) {
            boxes += " " + m_dialogs.noted[i];
        }
        // A start brings the tab to the front (the restart question is
        // answered Yes); a step of a running simulation leaves the tabs be.
        const bool started = reset || !wasRunning || boxes.find("[Step: ") != std::string::npos;
        // An open member whose block's name another file bears asks
        // for a new name at its compile, which the session declines.
        const bool declined = boxes.find("[Name block: ") != std::string::npos;
        // The command's own compile may take a port away from a block (a
        // noted member's own rename comes into force as it takes the name),
        // so that a caller's wire ends on nothing: then it starts nothing.
        const bool stillExpected =
            expected && (controller().getSimulator().isRunning() || everyMemberCompiles());
        return stillExpected && !declined ? checkSimulatorTab(started) : checkNotStarted();
    }

    /// Brings a random open tab to the front; its description.
    std::string activateSomeTab() {
        std::vector<std::string> open = openFiles();
        DocumentFrame* simulator = controller().simulatorSignalsFrame();
        const bool simulatorShown = simulator != nullptr && slotOfFrame(simulator) != 0;
        if (open.empty() && !simulatorShown) {
            return "no tab";
        }
        if (simulatorShown && (open.empty() || coin(6))) {
            controller().showFrame(simulator, "Simulator");
            return "Simulator tab";
        }
        const std::string file = pick(open);
        controller().openFile(file);
        return "tab " + fileNameOf(file);
    }
    int slotOfFrame(DocumentFrame* frame) {
        for (int i = 1; i < Controller::documentCount; ++i) {
            if (controller().getDocument(i).frame == frame) {
                return i;
            }
        }
        return 0;
    }
    std::string closeSimulatorTab() {
        DocumentFrame* simulator = controller().simulatorSignalsFrame();
        const int slot = simulator == nullptr ? 0 : slotOfFrame(simulator);
        if (slot == 0) {
            return "(no Simulator tab to close)";
        }
        // A click on the tab's cross, through the window.
        QTabWidget* tabs = m_form->mainPageControl();
        const int tab = tabs->indexOf(dynamic_cast<QWidget*>(simulator)->parentWidget());
        QWidget* cross = tabs->tabBar()->tabButton(tab, QTabBar::LeftSide);
        if (cross == nullptr) {
            return "(the Simulator tab has no cross)";
        }
        QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {},
                          cross->mapTo(m_form.get(), cross->rect().center()));
        QApplication::processEvents();
        return slotOfFrame(simulator) == 0 ? "close the Simulator tab with its cross"
                                           : "(the cross left the Simulator tab open)";
    }

    /// The sheet of a random schematic file in a tab, opened when it is not.
    Schematic* someOpenedSheet(std::string& file) {
        file = path(pick(m_sheetFiles));
        if (openSheet(file) == nullptr) {
            controller().openFile(file);
            QApplication::processEvents();
            if (!isMember(file)) {
                cameIntoView(file);
            }
            m_expectedNames[file] = namesOf(file);
        }
        return openSheet(file);
    }
    TSchematicFrame* frameOf(const std::string& file) {
        const int slot = controller().slotOfFile(file);
        return slot == 0 ? nullptr : dynamic_cast<TSchematicFrame*>(controller().getDocument(slot).frame);
    }

    /// Selects `element` (empty: nothing, so the window shows the sheet),
    /// opens the properties window, types `name` into its name box and
    /// presses OK (then Cancel, should the window stay). "" when the window
    /// was shown, else why not.
    std::string renameInProperties(const std::string& file, const std::string& element, bool wire,
                                   const std::string& name) {
        Schematic* sheet = openSheet(file);
        TSchematicFrame* frame = frameOf(file);
        if (sheet == nullptr || frame == nullptr) {
            return "(not open)";
        }
        sheet->clearSelection();
        if (!element.empty()) {
            SchematicElement* selected =
                wire ? static_cast<SchematicElement*>(sheet->findConnection(element))
                     : static_cast<SchematicElement*>(sheet->findBlockInstance(element));
            if (selected == nullptr) {
                return "(no element " + element + ")";
            }
            selected->setSelected(true);
        }
        frame->executeCommand(CA_PROPERTIES);
        auto* properties = m_form->findChild<TPropertiesForm*>();
        if (properties == nullptr || !properties->isVisible()) {
            return "(no properties window)";
        }
        auto* edit = properties->findChild<QLineEdit*>("NameEdit");
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(name));
        QTest::mouseClick(properties->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        if (properties->isVisible()) {
            QTest::mouseClick(properties->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
        }
        QApplication::processEvents();
        return "";
    }
    /// The box that stopped the last rename: its question answered Cancel,
    /// or an error; empty when none did.
    std::string renameStopper() const {
        for (const std::string& box : m_dialogs.noted) {
            const bool question = box.rfind("[Rename ", 0) == 0;
            if (!question || box.find("-> Cancel]") != std::string::npos) {
                return box;
            }
        }
        return "";
    }
    /// After a rename through the properties window: "" when the element
    /// bears the typed name, or when the user cancelled and it kept its name.
    std::string renameOutcome(const std::string& file, const std::string& what, const std::string& before,
                              const std::string& after, const std::string& typed) {
        const std::string stopper = renameStopper();
        if ((stopper.find("-> Cancel]") != std::string::npos || stopper == m_foreseenError) && after == before) {
            m_lastRename = {};
            return "";
        }
        if (!stopper.empty()) {
            return "renaming " + what + " " + before + " to " + typed + " in " + file +
                   " was refused: " + stopper;
        }
        if (after != typed) {
            return what + " " + before + " of " + file + " is called " + after + " after the rename to " +
                   typed;
        }
        return "";
    }

    /// A copy holds what its source held, and so what the source missed out of view.
    void missedOutOfViewGoesWith(const std::string& from, const std::string& to) {
        for (const auto& [missed, what] : std::set<std::pair<std::string, std::string>>(m_unknownBefore)) {
            if (missed == from) {
                m_unknownBefore.insert({to, what});
            }
        }
    }

    std::string renameBlock(std::string& done) {
        std::string file;
        if (someOpenedSheet(file) == nullptr) {
            done = "(no sheet)";
            return "";
        }
        return renameBlockTo(file, fresh("B"), done);
    }
    std::string renameBlockTo(const std::string& file, const std::string& name, std::string& done) {
        const std::string before = openSheet(file)->getName();
        done = "in " + fileNameOf(file) + " rename block " + before + " to " + name;
        m_lastRename = {file, "", false, before, name};
        if (std::string failed = renameInProperties(file, "", false, name); !failed.empty()) {
            done += " " + failed;
            m_lastRename = {};
            return "";
        }
        Schematic* sheet = openSheet(file);
        if (sheet != nullptr && sheet->getName() == name && name != before) {
            // A call that names nothing, as its file left the project, is
            // renamed with the block all the same: it names nothing still.
            for (const auto& [caller, block] : std::set<std::pair<std::string, std::string>>(m_unknownBefore)) {
                if (block == before) {
                    m_unknownBefore.insert({caller, name});
                }
            }
        }
        return renameOutcome(file, "block", before, sheet == nullptr ? "(closed)" : sheet->getName(), name);
    }

    std::string renamePort(std::string& done) {
        std::string file;
        Schematic* sheet = someOpenedSheet(file);
        if (sheet == nullptr) {
            done = "(no sheet)";
            return "";
        }
        std::vector<std::string> ports;
        for (const auto& instance : sheet->getInstances()) {
            if (isPortBlock(instance->getBlock().getName())) {
                ports.push_back(instance->getName());
            }
        }
        return renameElementTo(file, pick(ports), false, fresh("p"), done);
    }
    std::string renameInstanceOrWire(std::string& done) {
        std::string file;
        Schematic* sheet = someOpenedSheet(file);
        if (sheet == nullptr) {
            done = "(no sheet)";
            return "";
        }
        std::vector<std::pair<std::string, bool>> elements;
        for (const auto& instance : sheet->getInstances()) {
            if (!isPortBlock(instance->getBlock().getName())) {
                elements.emplace_back(instance->getName(), false);
            }
        }
        // A net that reaches an input or output bears its name: only inner nets take a name of their own.
        for (const auto& wire : sheet->getConnections()) {
            if (!isPortBlock(wire->getPort1()->getInstance()->getBlock().getName()) &&
                !isPortBlock(wire->getPort2()->getInstance()->getBlock().getName())) {
                elements.emplace_back(wire->getName(), true);
            }
        }
        if (elements.empty()) {
            done = "(nothing to rename in " + fileNameOf(file) + ")";
            m_lastRename = {};
            return "";
        }
        const auto [element, wire] = pick(elements);
        return renameElementTo(file, element, wire, fresh(wire ? "w" : "n"), done);
    }
    std::string renameElementTo(const std::string& file, const std::string& element, bool wire,
                                const std::string& name, std::string& done) {
        const SheetNames before = namesOf(file);
        const bool noted = isMember(file) && controller().getProject().isLeftOut(file);
        const BlockInstance* instance = wire ? nullptr : openSheet(file)->findBlockInstance(element);
        const char* what = wire                                                                 ? "wire"
                           : instance != nullptr && isPortBlock(instance->getBlock().getName()) ? "port"
                                                                                                : "instance";
        done = "in " + fileNameOf(file) + " rename " + what + " " + element + " to " + name;
        m_lastRename = {file, element, wire, element, name};
        // A port of the block's own file that the library's block lacks (a
        // port it renamed as its own while noted, before it took the name)
        // waits for that file's compile, and its rename is refused until then.
        if (std::string(what) == "port") {
            const std::string block = openSheet(file)->getName();
            const std::shared_ptr<Block> library = controller().getLibrary().findBlock(block);
            if (library != nullptr && controller().getLibrary().getBlockPath(block) == file &&
                library->findPort(element) == nullptr) {
                m_foreseenError = "[Error: Can't rename port " + block + "." + element + " - please compile " +
                                  fileNameOf(file) + " first. -> OK]";
            }
        }
        if (std::string failed = renameInProperties(file, element, wire, name); !failed.empty()) {
            done += " " + failed;
            m_lastRename = {};
            return "";
        }
        // The name the element bears now: the one that came, or the one that stayed.
        const SheetNames after = namesOf(file);
        const std::set<std::string>& old = wire ? *before.wires : before.instances;
        const std::set<std::string>& now = wire ? *after.wires : after.instances;
        std::string bears = now.count(element) != 0 ? element : "(gone)";
        for (const std::string& candidate : now) {
            if (old.count(candidate) == 0) {
                bears = candidate;
            }
        }
        // The names the step may change: the renamed one, and the wires
        // (a net's wires share its name, an input's net may follow it).
        SheetNames& names = m_expectedNames[file];
        names.wires.reset();
        if (!wire && renameStopper().empty()) {
            names.instances.erase(element);
            names.instances.insert(name);
        }
        if (std::string(what) == "port" && noted && bears == name) {
            m_ownPortsRenamed[file].insert(element);
        }
        // A port renamed in a sheet opened alone that bears the name of a
        // block another file defines (a file saved under a new name leaves
        // its old one behind): that file takes the rename, and so does its
        // tab. In a member whose node was left out the port is its own.
        const std::string definer = controller().getLibrary().getBlockPath(openSheet(file)->getName());
        if (std::string(what) == "port" && renameStopper().empty() && definer != file && !isMember(file) &&
            m_expectedNames.count(definer) != 0 && m_expectedNames[definer].instances.erase(element) != 0) {
            m_expectedNames[definer].instances.insert(name);
            m_expectedNames[definer].wires.reset();
        }
        // A port renamed in the library's block (given in the file that bears
        // its name, or in a sheet opened alone that bears it too) reaches the
        // members whose own node of that name was left out: their tabs too.
        const std::string block = openSheet(file)->getName();
        const std::shared_ptr<Block> library = controller().getLibrary().findBlock(block);
        const bool libraryRenamed = library != nullptr && library->findPort(name) != nullptr &&
                                    library->findPort(element) == nullptr &&
                                    (definer == file || !isMember(file));
        if (std::string(what) == "port" && renameStopper().empty() && libraryRenamed) {
            for (auto& [other, names] : m_expectedNames) {
                const Schematic* sheet = openSheet(other);
                if (other != file && sheet != nullptr && sheet->getName() == block && isMember(other) &&
                    controller().getProject().isLeftOut(other) && names.instances.erase(element) != 0) {
                    names.instances.insert(name);
                    names.wires.reset();
                }
            }
        }
        return renameOutcome(file, what, element, bears, name);
    }
    /// A rename, then the same rename back at once: the element comes back
    /// with its own name.
    std::string renameThereAndBack() {
        std::string done;
        std::string found;
        switch (m_random() % 3) {
        case 0:
            found = renameBlock(done);
            break;
        case 1:
            found = renamePort(done);
            break;
        default:
            found = renameInstanceOrWire(done);
            break;
        }
        QApplication::processEvents();
        m_log.push_back(done + notedBoxes());
        m_dialogs.noted.clear();
        const Rename there = m_lastRename;
        if (!found.empty() || there.file.empty()) {
            return found;
        }
        // The first rename is a step of its own: checked before going back.
        if (found = check(m_expectedNames); !found.empty()) {
            return found;
        }
        m_expectedNames = namesOfOpenSheets();
        // A noted member that defines the old name took it when the sheet let
        // it go: the name is another file's now, and going back is refused.
        const Library& library = controller().getLibrary();
        const bool takenSince = there.element.empty() && library.findBlock(there.oldName) != nullptr &&
                                library.getBlockPath(there.oldName) != there.file;
        std::string back;
        found = there.element.empty()
                    ? renameBlockTo(there.file, there.oldName, back)
                    : renameElementTo(there.file, there.newName, there.wire, there.oldName, back);
        if (takenSince && found.ends_with("[Error: Block " + there.oldName + " already exists in the library. -> OK]")) {
            found.clear();
        }
        m_log.push_back(back + " (back)" + notedBoxes());
        m_dialogs.noted.clear();
        return found;
    }
    std::string notedBoxes() const {
        std::string line;
        for (const std::string& box : m_dialogs.noted) {
            line += " " + box;
        }
        return line;
    }

    std::string moveInstance() {
        std::string file;
        Schematic* sheet = someOpenedSheet(file);
        if (sheet == nullptr || sheet->getInstances().empty()) {
            return "(nothing to move)";
        }
        BlockInstance& instance = *sheet->getInstances()[m_random() % sheet->getInstances().size()];
        const std::string name = instance.getName();
        sheet->clearSelection();
        instance.setSelected(true);
        sheet->moveSelection(8, 8);
        sheet->endGesture();
        sheet->clearSelection();
        return "in " + fileNameOf(file) + " move " + name;
    }

    /// File > Save As of a random sheet or Lustre file under a new name, its
    /// tab then kept open or closed.
    std::string saveAs() {
        const bool lustre = coin(3);
        if ((lustre ? m_lustreFiles : m_sheetFiles).empty()) {
            return "(no file to save under a new name)";
        }
        const std::string name = pick(lustre ? m_lustreFiles : m_sheetFiles);
        const std::string file = path(name);
        const bool wasOpen = openSource(file) != nullptr;
        controller().openFile(file);
        QApplication::processEvents();
        if (!wasOpen && !isMember(file)) {
            cameIntoView(file);
        }
        std::vector<std::string>& pool = lustre ? m_lustreFiles : m_sheetFiles;
        // Now and then onto another member of the same kind, which is then
        // gone: the blocks it defined with it.
        std::vector<std::string> targets;
        for (const std::string& other : pool) {
            if (other != name && isMember(path(other)) && openSource(path(other)) == nullptr &&
                !definesATopLevelNode(path(other))) {
                targets.push_back(other);
            }
        }
        const bool onto = !targets.empty() && coin(3);
        const std::string copy = onto ? pick(targets) : fresh("Copy") + (lustre ? ".lus" : ".tvs");
        const std::set<std::string> replaced = blocksOf(path(copy));
        m_dialogs.answerFile(true, path(copy));
        if (!trigger("FileSaveAs1")) {
            m_dialogs.clear();
            return "tab " + name + ", (no Save As)";
        }
        std::string done = "tab " + name + ", Save As " + (onto ? "onto the member " : "") + copy;
        if (openSource(path(copy)) == nullptr) {
            return done + " (not saved)";
        }
        // The file left behind is no longer the user's: the session never
        // opens it again, though it may add it back to the project.
        pool.erase(std::find(pool.begin(), pool.end(), name));
        if (!onto) {
            pool.push_back(copy);
        }
        m_leftBehind.insert(name);
        callsOfGoneBlocksAllowed(replaced);
        if (path(copy) == m_marked) {
            // The file that began with the mark holds another file's text now.
            m_marked.clear();
        }
        // The copy holds what its tab held, and so what that file missed out of view.
        std::erase_if(m_unknownBefore, [&](const auto& missed) { return missed.first == path(copy); });
        missedOutOfViewGoesWith(file, path(copy));
        ownPortsRenamedGoWith(file, path(copy));
        if (coin(2)) {
            m_saveAnswer = coin(2) ? IDYES : IDNO;
            trigger("FileClose1");
            done += ", close it";
        }
        return done;
    }
    /// File > Save Project As under a new name in the project's folder.
    std::string saveProjectAs() {
        const std::string project = path(fresh("p") + ".tvp");
        m_dialogs.answerFile(true, project);
        if (!trigger("FileSaveProjectAs1")) {
            m_dialogs.clear();
            return "(no Save Project As)";
        }
        if (controller().getProject().getFilename() != project) {
            return "Save Project As " + fileNameOf(project) + " (not saved)";
        }
        m_projectFile = project;
        return "Save Project As " + fileNameOf(project);
    }
    /// Find Usages with a random member's tab in front: when every member
    /// compiles, its count is the count of calls in the members' files on disk.
    std::string findUsages(std::string& done) {
        done = activateSomeTab();
        const std::size_t before = paneText().size();
        if (!trigger("ProjectFindUsages1")) {
            done += ", (no Find Usages)";
            return "";
        }
        const std::string written = paneText().substr(std::min(before, paneText().size()));
        static const std::regex countLine(R"re(Found (\d+) usages of node (\w+))re");
        std::smatch found;
        if (!std::regex_search(written, found, countLine)) {
            return "Find Usages wrote no count: " + written;
        }
        const std::string node = found[2];
        const std::size_t count = std::stoul(found[1]);
        done += ", Find Usages of " + node + ": " + found[1].str();
        if (!everyMemberCompiles()) {
            return "";
        }
        std::size_t calls = 0;
        for (const std::string& file : memberFiles()) {
            const std::vector<std::string> called = callsIn(file, readBinaryFile(file));
            calls += std::size_t(std::count(called.begin(), called.end(), node));
        }
        if (calls != count) {
            return "Find Usages counts " + std::to_string(count) + " usages of " + node + ", the members' files " +
                   std::to_string(calls);
        }
        return "";
    }

    // ---- A constant changed in its block's file ----

    /// Block Cst (C.tvs): y = x + its constant, which the file names
    /// `constant` (the symbol's constant and the input it binds), or has no
    /// constant at all ("").
    static std::string constantSheet(const std::string& constant) {
        return constant.empty() ? constantBlockSheet("Cst", "k", SymbolConstant::Absent)
                                : constantBlockSheet("Cst", constant);
    }
    /// The text as this program writes it (the block's symbol as written).
    std::string laidOut(const std::string& text) {
        const std::unique_ptr<XmlNode> root = parseXml(text);
        const Schematic sheet("laid-out.tvs", controller().getLibrary(), controller().getOptions(),
                              *root->asElement()->getChildElement("schematic"));
        return text.substr(0, text.find("   <schematic ")) + written(sheet) + "</quentafile>\n";
    }
    /// The value the user gave c1's constant "k" in CU.tvs: a file that no
    /// command of the session changes, and that every command must keep.
    static constexpr const char* userValue = R"(<constant name="k" value="5")";

    /// Block Cst's constant, renamed or removed by hand in its file C.tvs
    /// (its tab closed), which is then taken out of the project and added
    /// back, as a user has the program read it again; its caller CU.tvs
    /// closed, left out or open. Then Compile and Simulate. The value CU's
    /// user gave stays in its file and its tab, shown while Cst has it.
    std::string changeConstant(std::string& done) {
        const std::string cst = path("C.tvs");
        const std::string caller = path("CU.tvs");
        if (!fileExists(cst)) {
            m_constant = "k";
            m_files.write("C.tvs", laidOut(constantSheet(m_constant)));
            controller().addFileToProject(cst, true);
            m_files.write("CU.tvs", laidOut(R"(<quentafile version="1.0">
   <schematic name="CU" width="480" height="200">
      <editor gridsize="16" alignports="true" autovalue="false"/>
      <binstance name="a" block="IntInput" x="32" y="56"/>
      <binstance name="c1" block="Cst" x="144" y="48">
         <constant name="k" value="5" show="true" x="24" y="8"/>
      </binstance>
      <binstance name="c2" block="Cst" x="144" y="128"/>
      <binstance name="b" block="IntOutput" x="320" y="56"/>
      <connection name="a" port1="a.o" port2="c1.x"/>
      <connection name="a" port1="a.o" port2="c2.x"/>
      <connection name="b" port1="c1.y" port2="b.i0"/>
   </schematic>
</quentafile>
)"));
            done = "C.tvs and CU.tvs written, ";
        }
        // C.tvs changes by hand: it is closed and out of the project meanwhile.
        if (openSource(cst) != nullptr) {
            m_saveAnswer = IDNO;
            controller().openFile(cst);
            trigger("FileClose1");
        }
        if (isMember(cst)) {
            const std::set<std::string> removed = blocksOf(cst);
            controller().removeFileFromProject(cst);
            callsOfGoneBlocksAllowed(removed);
        }
        // CU.tvs: a closed member, left out, or open.
        const int where = int(m_random() % 3);
        if (where == 1 && isMember(caller)) {
            if (openSource(caller) != nullptr) {
                m_saveAnswer = coin(2) ? IDYES : IDNO;
                controller().openFile(caller);
                trigger("FileClose1");
            }
            controller().removeFileFromProject(caller);
        } else if (where != 1 && !isMember(caller)) {
            controller().addFileToProject(caller, true);
        }
        if (where == 0 && openSource(caller) != nullptr) {
            m_saveAnswer = coin(2) ? IDYES : IDNO;
            controller().openFile(caller);
            trigger("FileClose1");
        } else if (where == 2) {
            controller().openFile(caller);
        }
        const std::string before = m_constant;
        m_constant = m_constant != "k" ? (coin(4) ? "" : "k") : coin(2) ? "" : fresh("k");
        m_files.write("C.tvs", laidOut(constantSheet(m_constant)));
        controller().addFileToProject(cst, true);
        cameIntoView(cst);
        QApplication::processEvents();
        done += "Cst's constant " + (before.empty() ? "(none)" : before) + " made " +
                (m_constant.empty() ? "(none)" : m_constant) +
                " by hand, C.tvs removed and added back, CU.tvs " +
                (where == 0   ? "closed"
                 : where == 1 ? "left out"
                              : "open");

        done += trigger("ProjectCompile1") ? ", Compile" : ", (no Compile)";
        const bool wasRunning = controller().getSimulator().isRunning();
        if (trigger("ProjectRunStep1")) {
            done += ", Simulate";
            const bool started = !wasRunning || notedBoxes().find("[Step: ") != std::string::npos;
            if (std::string found =
                    controller().getSimulator().isRunning() ? checkSimulatorTab(started) : checkNotStarted();
                !found.empty()) {
                return found;
            }
        }
        // The value is the user's, whatever the block has.
        if (currentText(caller).find(userValue) == std::string::npos) {
            return "CU.tvs lost c1's k = 5:\n" + currentText(caller);
        }
        if (Schematic* sheet = openSheet(caller)) {
            const BlockInstance* c1 = sheet->findBlockInstance("c1");
            if (c1 == nullptr) {
                return "CU.tvs's tab lost c1";
            }
            // Shown while the block has the constant, kept while it lacks it.
            const Constant* k = c1->findConstant("k");
            const std::vector<std::string> kept = c1->getKeptConstantNames();
            const bool keptK = std::find(kept.begin(), kept.end(), "k") != kept.end();
            if (c1->getBlock().findConstant("k") != nullptr ? k == nullptr || k->getValue() != "5" : !keptK) {
                return "CU.tvs's tab shows c1's k as " +
                       std::string(k == nullptr ? "(none)" : k->getValue()) + (keptK ? ", kept" : "");
            }
            if (!sheet->isModified() && schematicPart(readBinaryFile(caller)) != written(*sheet)) {
                return "CU.tvs's tab, unmodified, is not its file:\n" + written(*sheet) + "\nfile:\n" +
                       readBinaryFile(caller);
            }
        }
        return "";
    }

    /// Adds a file of the folder to the project (one that Save As left
    /// behind among them), or removes a member, also one that others call,
    /// with its tab in front (Project > Remove File) or closed (as the
    /// project tree removes it).
    std::string addOrRemoveMember() {
        std::vector<std::string> candidates;
        for (const char* name : {"K.tvs", "Extra.tvs"}) {
            if (m_leftBehind.count(name) == 0) {
                candidates.push_back(name);
            }
        }
        for (const std::vector<std::string>* names : {&m_sheetFiles, &m_lustreFiles}) {
            candidates.insert(candidates.end(), names->begin(), names->end());
        }
        for (const std::string& name : m_leftBehind) {
            if (fileExists(path(name)) && std::find(candidates.begin(), candidates.end(), name) == candidates.end()) {
                candidates.push_back(name);
            }
        }
        std::erase_if(candidates, [this](const std::string& name) { return definesATopLevelNode(path(name)); });
        if (candidates.empty()) {
            return "(no file to add or remove)";
        }
        const std::string file = path(pick(candidates));
        if (isMember(file)) {
            const std::set<std::string> removed = blocksOf(file);
            std::string done;
            if (m_leftBehind.count(fileNameOf(file)) == 0 && coin(2)) {
                controller().openFile(file);
                QApplication::processEvents();
                done = "tab " + fileNameOf(file) + ", Remove File";
                if (!trigger("ProjectRemoveFile1")) {
                    return done + " (not offered)";
                }
            } else {
                if (openSource(file) != nullptr) {
                    m_saveAnswer = coin(2) ? IDYES : IDNO;
                    controller().openFile(file);
                    trigger("FileClose1");
                }
                controller().removeFileFromProject(file);
                done = "remove " + fileNameOf(file) + " from the project, its tab closed";
            }
            callsOfGoneBlocksAllowed(removed);
            return done;
        }
        controller().addFileToProject(file, true);
        cameIntoView(file);
        return "add " + fileNameOf(file) + " to the project" +
               (m_leftBehind.count(fileNameOf(file)) != 0 ? " (a file Save As left behind)" : "");
    }
    /// Project > Remove File with a member's tab in front, the tab left
    /// open, and the file added back at once; then Compile in its tab and
    /// Simulate. Its blocks come back as they were (a sheet's drawn symbol
    /// and constants), when its tab had nothing left to compile.
    std::string removeWithTabOpenAndAddBack(std::string& done) {
        std::vector<std::string> candidates;
        for (const std::vector<std::string>* names : {&m_sheetFiles, &m_lustreFiles}) {
            for (const std::string& name : *names) {
                if (isMember(path(name)) && m_leftBehind.count(name) == 0 &&
                    !definesATopLevelNode(path(name))) {
                    candidates.push_back(name);
                }
            }
        }
        if (candidates.empty()) {
            done = "(no member to remove and add back)";
            return "";
        }
        const std::string file = path(pick(candidates));
        controller().openFile(file);
        QApplication::processEvents();
        const Source* source = openSource(file);
        const bool compiled = source != nullptr && !source->needsCompile();
        done = "tab " + fileNameOf(file);
        if (const Schematic* sheet = openSheet(file); sheet != nullptr && compiled && coin(2)) {
            // A text drawn into the sheet's symbol, as Edit Symbol draws one.
            const std::shared_ptr<Block> block = controller().getLibrary().findBlock(sheet->getName());
            if (block != nullptr && controller().getLibrary().getBlockPath(block->getName()) == file) {
                const std::unique_ptr<XmlNode> text =
                    parseXml(R"(<graphic class="text" x="4" y="4" height="10" s="drawn"/>)");
                block->addGraphic(Graphic::fromXml(*text->asElement()));
                done += ", draw a text into its symbol";
            }
        }
        const std::map<std::string, std::string> before = blockTexts(file);
        const std::set<std::string> removed = blocksOf(file);
        // A member whose node was left out has no block to get back: added
        // back, it takes the names that are free by then.
        const bool wasNoted = controller().getProject().isLeftOut(file);
        done += ", Remove File";
        if (!trigger("ProjectRemoveFile1")) {
            done += " (not offered)";
            return "";
        }
        callsOfGoneBlocksAllowed(removed);
        controller().addFileToProject(file, true);
        QApplication::processEvents();
        cameIntoView(file);
        done += ", add it back with its tab open, Compile";
        controller().openFile(file);
        if (!trigger("ProjectCompile1")) {
            done += " (not offered)";
        }
        const bool declined = notedBoxes().find("[Name block: ") != std::string::npos;
        // A member whose node of a name was left out took that name: the
        // file added back is the one left out now.
        const bool handedOn = notedBoxes().find(" is then defined in ") != std::string::npos;
        if (const std::map<std::string, std::string> after = blockTexts(file);
            compiled && !declined && !handedOn && !wasNoted && after != before) {
            std::string text;
            for (const auto& [name, xml] : before) {
                text +=
                    "\nbefore:\n" + xml + "after:\n" + (after.count(name) != 0 ? after.at(name) : "(none)\n");
            }
            return "the blocks of " + fileNameOf(file) + " came back changed:" + text;
        }
        return simulateFromMenu(false, done);
    }
    /// A copy of a member sheet that bears its block's name, added with
    /// Add Files: its node is left out (another member's block bears the
    /// name), as the project notes. In its tab its block is renamed, which
    /// changes no file and asks nothing, and now and then undone there; then
    /// the member that bears the name is removed with its tab in front, and
    /// its tab closed: the copy, when it still defines the name, takes it,
    /// and the question says so. Then Compile in the copy's tab and Simulate.
    std::string notedCopy(const std::map<std::string, std::set<std::string>>& kept, std::string& done) {
        if (coin(6)) {
            return notedLustreCopy(done);
        }
        std::vector<std::string> bearers;
        for (const std::string& name : m_sheetFiles) {
            const std::string file = path(name);
            if (!isMember(file) || m_leftBehind.count(name) != 0 || definesATopLevelNode(file) ||
                isOpenModified(file) || controller().getProject().isLeftOut(file)) {
                continue;
            }
            if (controller().getLibrary().getBlockPath(readSheet(readBinaryFile(file)).name) == file) {
                bearers.push_back(name);
            }
        }
        if (bearers.empty()) {
            done = "(no member bears a name to copy)";
            return "";
        }
        const std::string bearer = path(pick(bearers));
        const std::string block = readSheet(readBinaryFile(bearer)).name;
        const std::string copyName = fresh("Dup") + ".tvs";
        const std::string copy = path(copyName);
        m_files.write(copyName, readBinaryFile(bearer));
        done = "copy " + fileNameOf(bearer) + " to " + copyName;
        // Now and then opened before it is added: added, it is noted all the
        // same, and no naming question comes.
        const bool openFirst = coin(4);
        if (openFirst) {
            controller().openFile(copy);
            QApplication::processEvents();
            cameIntoView(copy);
            done += ", File > Open of it";
        }
        const std::size_t boxesBeforeAdd = m_dialogs.noted.size();
        done += ", Add Files of it";
        whenFileDialogOpensChoose(copyName);
        if (!trigger("ProjectAddFiles1") || !isMember(copy)) {
            return "Add Files did not add " + copyName;
        }
        for (std::size_t i = boxesBeforeAdd; i < m_dialogs.noted.size(); ++i) {
            if (m_dialogs.noted[i].rfind("[Name block: ", 0) == 0) {
                return "Add Files of " + copyName + ", open in a tab, asked for a name: " + m_dialogs.noted[i];
            }
        }
        m_sheetFiles.push_back(copyName);
        // The copy holds what its file held, and so what that file missed out of view.
        missedOutOfViewGoesWith(bearer, copy);
        cameIntoView(copy);
        if (!controller().getProject().isLeftOut(copy)) {
            return copyName + ", a copy of " + fileNameOf(bearer) + ", is not noted as left out";
        }
        switch (m_random() % 4) {
        case 1:
            return saveCopyOntoBearer(copyName, bearer, block, done);
        case 2:
            return closeCopyUnsaved(copyName, bearer, block, done);
        case 3:
            return renameBearersPort(copyName, bearer, block, done);
        default:
            break;
        }

        // A rename in its tab: its own sheet alone, a step its tab undoes.
        controller().openFile(copy);
        QApplication::processEvents();
        m_expectedNames[copy] = namesOf(copy);
        const std::map<std::string, std::string> before = filesOnDisk();
        std::string renamed;
        if (std::string found = renameBlockTo(copy, fresh("B"), renamed); !found.empty()) {
            done += ", " + renamed;
            return found;
        }
        done += ", " + renamed;
        if (notedBoxes().find("[Rename ") != std::string::npos) {
            return "a rename in the tab of " + copyName + ", a noted member, asked to rename other files";
        }
        if (filesOnDisk() != before) {
            return "a rename in the tab of " + copyName + ", a noted member, changed files on disk";
        }
        if (openSheet(bearer) != nullptr && openSheet(bearer)->getName() != block) {
            return "a rename in the tab of " + copyName + " renamed " + fileNameOf(bearer) + "'s tab";
        }
        if (controller().getLibrary().getBlockPath(block) != bearer) {
            return "a rename in the tab of " + copyName + " took block " + block + " from " + fileNameOf(bearer);
        }
        if (coin(2)) {
            controller().openFile(copy);
            trigger("EditUndo1");
            done += ", Undo";
            if (openSheet(copy)->getName() != block) {
                return "Undo in the tab of " + copyName + " left it named " + openSheet(copy)->getName();
            }
        }
        // The copy, or another member whose node of that name was left
        // out, defines the block: the first of them in the project takes it.
        bool heir = openSheet(copy)->getName() == block;
        for (const std::string& member : memberFiles()) {
            if (member != bearer && controller().getProject().isLeftOut(member) &&
                Project::getExtension(member) == "tvs" && readSheet(currentText(member)).name == block) {
                heir = true;
            }
        }
        // The member that bears the name leaves.
        controller().openFile(bearer);
        QApplication::processEvents();
        const std::set<std::string> removed = blocksOf(bearer);
        const std::size_t boxes = m_dialogs.noted.size();
        done += ", tab " + fileNameOf(bearer) + ", Remove File";
        if (!trigger("ProjectRemoveFile1")) {
            return "Remove File was not offered for " + fileNameOf(bearer);
        }
        std::string question;
        for (std::size_t i = boxes; i < m_dialogs.noted.size(); ++i) {
            question += m_dialogs.noted[i];
        }
        const bool taken = question.find("block " + block + " is then defined in ") != std::string::npos;
        if (heir != taken) {
            return "the removal's question does not say that block " + block +
                   " is then defined in a noted member, or says it wrongly: " + question;
        }
        if (heir && (controller().getLibrary().findBlock(block) == nullptr ||
                     controller().getLibrary().getBlockPath(block) == bearer)) {
            return "no noted member took block " + block + " when " + fileNameOf(bearer) + " left";
        }
        callsOfGoneBlocksAllowed(removed);
        m_saveAnswer = IDNO;
        trigger("FileClose1");
        followKeptInstances(kept);

        controller().openFile(copy);
        QApplication::processEvents();
        done += trigger("ProjectCompile1") ? ", tab " + copyName + ", Compile" : ", (no Compile)";
        return simulateFromMenu(false, done);
    }

    /// The noted copy's tab saved onto the file that bears its block's
    /// name: that file bears it still, and the callers stay whole.
    std::string saveCopyOntoBearer(const std::string& copyName, const std::string& bearer, const std::string& block,
                                   std::string& done) {
        const std::string copy = path(copyName);
        if (openSource(bearer) != nullptr) {
            controller().openFile(bearer);
            QApplication::processEvents();
            m_saveAnswer = IDNO;
            trigger("FileClose1");
            done += ", close the tab of " + fileNameOf(bearer);
        }
        controller().openFile(copy);
        QApplication::processEvents();
        m_dialogs.answerFile(true, bearer);
        if (!trigger("FileSaveAs1")) {
            m_dialogs.clear();
            done += ", (no Save As)";
            return "";
        }
        done += ", tab " + copyName + ", Save As onto " + fileNameOf(bearer);
        if (openSource(bearer) == nullptr) {
            return "Save As of " + copyName + " onto " + fileNameOf(bearer) + " did not save";
        }
        m_sheetFiles.erase(std::find(m_sheetFiles.begin(), m_sheetFiles.end(), copyName));
        m_leftBehind.insert(copyName);
        if (bearer == m_marked) {
            m_marked.clear();
        }
        std::erase_if(m_unknownBefore, [&](const auto& missed) { return missed.first == bearer; });
        missedOutOfViewGoesWith(copy, bearer);
        ownPortsRenamedGoWith(copy, bearer);
        if (controller().getLibrary().getBlockPath(block) != bearer) {
            return "after a Save As of " + copyName + " onto " + fileNameOf(bearer) + " block " + block +
                   " is borne by " + controller().getLibrary().getBlockPath(block) + ", not by that file";
        }
        if (controller().getProject().isLeftOut(bearer)) {
            return fileNameOf(bearer) + " bears block " + block + " after the Save As, yet is noted as left out";
        }
        if (coin(2)) {
            m_saveAnswer = coin(2) ? IDYES : IDNO;
            trigger("FileClose1");
            done += ", close it";
        }
        return simulateFromMenu(false, done);
    }
    /// The noted copy renamed in its tab, compiled (the project, or
    /// Simulate), then its tab closed answering No: as if the edit never was.
    std::string closeCopyUnsaved(const std::string& copyName, const std::string& bearer, const std::string& block,
                                 std::string& done) {
        const std::string copy = path(copyName);
        controller().openFile(copy);
        QApplication::processEvents();
        m_expectedNames[copy] = namesOf(copy);
        std::string renamed;
        std::string found = renameBlockTo(copy, fresh("B"), renamed);
        done += ", " + renamed;
        if (!found.empty()) {
            return found;
        }
        const std::string name = openSheet(copy)->getName();
        if (coin(2)) {
            if (found = simulateFromMenu(false, done); !found.empty()) {
                return found;
            }
        } else {
            done += ", compile the project";
            controller().compileProject();
            controller().showCompilerMessages();
        }
        controller().openFile(copy);
        QApplication::processEvents();
        m_saveAnswer = IDNO;
        trigger("FileClose1");
        done += ", tab " + copyName + ", close it, answering No";
        m_expectedNames.erase(copy);
        if (openSource(copy) != nullptr) {
            return "the tab of " + copyName + " stayed open";
        }
        if (!controller().getProject().isLeftOut(copy)) {
            return copyName + ", closed without saving its rename to " + name + ", is not noted as its file is";
        }
        if (name != block && controller().getLibrary().findBlock(name) != nullptr) {
            return "block " + name + " of the edit closed unsaved in " + copyName + " stays in the library";
        }
        if (controller().getLibrary().getBlockPath(block) != bearer) {
            return "block " + block + " is borne by " + controller().getLibrary().getBlockPath(block) + ", not by " +
                   fileNameOf(bearer) + ", after a tab closed unsaved";
        }
        return "";
    }
    /// A port of the bearer renamed while the noted copy's tab is open, now
    /// and then renamed itself: the question lists every file the rename
    /// writes, and a copy whose tab bears another name is not touched.
    std::string renameBearersPort(const std::string& copyName, const std::string& bearer, const std::string& block,
                                  std::string& done) {
        const std::string copy = path(copyName);
        controller().openFile(copy);
        QApplication::processEvents();
        m_expectedNames[copy] = namesOf(copy);
        if (coin(2)) {
            std::string renamed;
            const std::string found = renameBlockTo(copy, fresh("B"), renamed);
            done += ", " + renamed;
            if (!found.empty()) {
                return found;
            }
        }
        const bool copyRenamed = openSheet(copy)->getName() != block;
        const std::string copyText = readBinaryFile(copy);
        controller().openFile(bearer);
        QApplication::processEvents();
        m_expectedNames[bearer] = namesOf(bearer);
        std::vector<std::string> ports;
        for (const auto& instance : openSheet(bearer)->getInstances()) {
            if (isPortBlock(instance->getBlock().getName())) {
                ports.push_back(instance->getName());
            }
        }
        if (ports.empty()) {
            done += ", (no port in " + fileNameOf(bearer) + ")";
            return "";
        }
        const std::map<std::string, std::string> before = filesOnDisk();
        m_dialogs.noted.clear();
        std::string renamed;
        std::string found = renameElementTo(bearer, pick(ports), false, fresh("p"), renamed);
        done += ", " + renamed + notedBoxes();
        const std::string question = notedBoxes();
        m_dialogs.noted.clear();
        if (!found.empty() || !renameStopper().empty()) {
            return found;
        }
        for (const auto& [file, text] : filesOnDisk()) {
            const auto was = before.find(file);
            if (file == bearer || file == m_projectFile || (was != before.end() && was->second == text)) {
                continue;
            }
            if (question.find(" " + fileNameOf(file) + " ") == std::string::npos) {
                return "the rename of a port of " + block + " wrote " + fileNameOf(file) +
                       ", which its question does not list:" + question;
            }
        }
        if (copyRenamed && readBinaryFile(copy) != copyText) {
            return "the rename of a port of " + block + " wrote " + copyName + ", whose tab defines " +
                   openSheet(copy)->getName() + " now";
        }
        return "";
    }
    /// A copy of a Lustre member that bears its nodes' names, added (noted),
    /// then opened in a tab: that changes nothing, and Simulate runs.
    std::string notedLustreCopy(std::string& done) {
        std::vector<std::string> sources;
        for (const std::string& name : m_lustreFiles) {
            const std::string file = path(name);
            Library::BlockList blocks;
            controller().getLibrary().getBlocksOfFile(file, blocks);
            if (isMember(file) && m_leftBehind.count(name) == 0 && !definesATopLevelNode(file) &&
                !isOpenModified(file) && !controller().getProject().isLeftOut(file) && !blocks.empty()) {
                sources.push_back(name);
            }
        }
        if (sources.empty()) {
            done = "(no Lustre member to copy)";
            return "";
        }
        const std::string source = path(pick(sources));
        const std::string copyName = fresh("Dup") + ".lus";
        const std::string copy = path(copyName);
        m_files.write(copyName, readBinaryFile(source));
        done = "copy " + fileNameOf(source) + " to " + copyName + ", Add Files of it";
        whenFileDialogOpensChoose(copyName);
        if (!trigger("ProjectAddFiles1") || !isMember(copy)) {
            return "Add Files did not add " + copyName;
        }
        m_lustreFiles.push_back(copyName);
        // The copy holds what its file held, and so what that file missed out of view.
        missedOutOfViewGoesWith(source, copy);
        cameIntoView(copy);
        if (!controller().getProject().isLeftOut(copy)) {
            return copyName + ", a copy of " + fileNameOf(source) + ", is not noted as left out";
        }
        if (coin(2)) {
            if (std::string found = simulateFromMenu(false, done); !found.empty()) {
                return found;
            }
        }
        controller().openFile(copy);
        QApplication::processEvents();
        done += ", tab " + copyName;
        if (std::string found = simulateFromMenu(coin(2), done); !found.empty()) {
            return found;
        }
        if (!controller().getProject().isLeftOut(copy)) {
            return copyName + ", opened in a tab, is no longer noted as left out";
        }
        return "";
    }

    /// The library's blocks from `file`, each as its XML.
    std::map<std::string, std::string> blockTexts(const std::string& file) {
        Library::BlockList blocks;
        controller().getLibrary().getBlocksOfFile(file, blocks);
        std::map<std::string, std::string> texts;
        for (const std::shared_ptr<Block>& block : blocks) {
            std::ostringstream out;
            block->writeXml(out, "");
            texts[block->getName()] = out.str();
        }
        return texts;
    }
    /// The names of each open sheet's kept instances.
    std::map<std::string, std::size_t> keptCountsOfOpenSheets() {
        std::map<std::string, std::size_t> counts;
        for (const std::string& name : m_sheetFiles) {
            if (Schematic* sheet = openSheet(path(name))) {
                counts[path(name)] = sheet->getKeptElementCount();
            }
        }
        return counts;
    }
    std::map<std::string, std::set<std::string>> keptInstancesOfOpenSheets() {
        std::map<std::string, std::set<std::string>> kept;
        for (const std::string& name : m_sheetFiles) {
            if (Schematic* sheet = openSheet(path(name))) {
                for (const auto& [instance, block] : sheet->getKeptElements().instances()) {
                    kept[path(name)].insert(instance);
                }
            }
        }
        return kept;
    }
    /// A block that left the library with its file hides its instances in
    /// the open sheets (kept, with their wires), and one that came back
    /// shows them again: the names the step leaves alone follow.
    /// `shownOnly`: only instances shown again follow (any step may bring a block back).
    void followKeptInstances(const std::map<std::string, std::set<std::string>>& before, bool shownOnly = false) {
        const auto now = keptInstancesOfOpenSheets();
        for (auto& [file, names] : m_expectedNames) {
            const auto was = before.find(file);
            const auto is = now.find(file);
            const std::set<std::string> none;
            const std::set<std::string>& keptBefore = was != before.end() ? was->second : none;
            const std::set<std::string>& keptNow = is != now.end() ? is->second : none;
            if (keptBefore == keptNow || (shownOnly && std::includes(keptNow.begin(), keptNow.end(),
                                                                      keptBefore.begin(), keptBefore.end()))) {
                continue;
            }
            if (!shownOnly) {
                for (const std::string& instance : keptNow) {
                    names.instances.erase(instance);
                }
            }
            for (const std::string& instance : keptBefore) {
                if (keptNow.count(instance) == 0) {
                    names.instances.insert(instance);
                }
            }
            names.wires.reset();
        }
    }
    /// The blocks the library has from `file`.
    std::set<std::string> blocksOf(const std::string& file) {
        Library::BlockList blocks;
        controller().getLibrary().getBlocksOfFile(file, blocks);
        std::set<std::string> names;
        for (const std::shared_ptr<Block>& block : blocks) {
            names.insert(block->getName());
        }
        return names;
    }
    bool definesATopLevelNode(const std::string& file) {
        const Project& project = controller().getProject();
        for (const std::string& node : {project.getSimulatorTopLevelNode(), project.getCodegenTopLevelNode()}) {
            if (!node.empty() && controller().getLibrary().getBlockPath(node) == file) {
                return true;
            }
        }
        return false;
    }
    /// A tab saved under another file's name: that file holds the tab's own renames now.
    void ownPortsRenamedGoWith(const std::string& from, const std::string& to) {
        m_ownPortsRenamed.erase(to);
        if (const auto renamed = m_ownPortsRenamed.find(from); renamed != m_ownPortsRenamed.end()) {
            m_ownPortsRenamed[to] = renamed->second;
        }
    }
    /// A port a noted member renamed in its tab reached no caller, as none
    /// binds to that member. Once the member bears the block (its bearer
    /// left or renamed its own block away) and the block lacks the port,
    /// which a compile of the member's tab gives it, a caller's wire to the
    /// old port is kept, not shown, as after any edit that takes a port away.
    /// The files whose wires this hides from now on.
    std::set<std::string> allowWiresToOwnPortsRenamed() {
        std::set<std::string> hidden;
        const std::set<std::string> files = possibleCallers();
        for (auto renamed = m_ownPortsRenamed.begin(); renamed != m_ownPortsRenamed.end();) {
            auto& [owner, ports] = *renamed;
            // Closed without saving: the renames went with the tab.
            if (openSource(owner) == nullptr && fileExists(owner)) {
                const std::set<std::string> onDisk = readSheet(readBinaryFile(owner)).ports();
                std::erase_if(ports, [&](const std::string& port) { return onDisk.count(port) != 0; });
            }
            if (ports.empty()) {
                renamed = m_ownPortsRenamed.erase(renamed);
                continue;
            }
            for (const std::string& block : blocksOf(owner)) {
                const std::shared_ptr<Block> library = controller().getLibrary().findBlock(block);
                for (const std::string& file : files) {
                    if (Project::getExtension(file) != "tvs" || !fileExists(file)) {
                        continue;
                    }
                    for (const std::string& text : {readBinaryFile(file), currentText(file)}) {
                        const SheetText sheet = readSheet(text);
                        for (const SheetText::Wire& wire : sheet.wires) {
                            for (const std::string& end : {wire.end1, wire.end2}) {
                                const std::string port = end.substr(end.find('.') + 1);
                                if (ports.count(port) != 0 && library->findPort(port) == nullptr &&
                                    sheet.blockOf(end.substr(0, end.find('.'))) == block &&
                                    m_unknownBefore.insert({file, "." + port}).second) {
                                    hidden.insert(file);
                                }
                            }
                        }
                    }
                }
            }
            ++renamed;
        }
        return hidden;
    }
    /// The blocks `gone` left the library with their file (removed, or
    /// replaced by a Save As): every file that calls one keeps the call,
    /// which names nothing from now on.
    void callsOfGoneBlocksAllowed(const std::set<std::string>& gone) {
        const std::set<std::string> files = possibleCallers();
        for (const std::string& file : files) {
            if (!fileExists(file)) {
                continue;
            }
            for (const std::string& text : {readBinaryFile(file), currentText(file)}) {
                for (const std::string& block : callsIn(file, text)) {
                    if (gone.count(block) != 0 && controller().getLibrary().findBlock(block) == nullptr) {
                        m_unknownBefore.insert({file, block});
                    }
                }
            }
        }
        // A member whose node of that name was left out took the name, with
        // its own ports: a wire to a port it lacks is kept, not shown.
        std::set<std::string> taken;
        for (const std::string& block : gone) {
            if (controller().getLibrary().findBlock(block) != nullptr) {
                taken.insert(block);
            }
        }
        wiresToLostPortsAllowed(taken, files);
    }
    /// The files that may call a block: the folder's sheets and Lustre
    /// files, those left behind by a Save As, and the members.
    std::set<std::string> possibleCallers() {
        std::set<std::string> files;
        for (const std::vector<std::string>* names : {&m_sheetFiles, &m_lustreFiles}) {
            for (const std::string& name : *names) {
                files.insert(path(name));
            }
        }
        for (const std::string& name : m_leftBehind) {
            files.insert(path(name));
        }
        for (const std::string& member : memberFiles()) {
            files.insert(member);
        }
        return files;
    }
    /// The wire ends of `files` (on disk or in a tab) on a port that
    /// `lost(block, port)` says is gone are kept, not shown, from now on.
    void wireEndsAllowed(const std::set<std::string>& files,
                         const std::function<bool(const std::string&, const std::string&)>& lost) {
        for (const std::string& file : files) {
            if (!fileExists(file) || Project::getExtension(file) != "tvs") {
                continue;
            }
            for (const std::string& text : {readBinaryFile(file), currentText(file)}) {
                const SheetText sheet = readSheet(text);
                for (const SheetText::Wire& wire : sheet.wires) {
                    for (const std::string& end : {wire.end1, wire.end2}) {
                        const std::string port = end.substr(end.find('.') + 1);
                        if (lost(sheet.blockOf(end.substr(0, end.find('.'))), port)) {
                            m_unknownBefore.insert({file, "." + port});
                        }
                    }
                }
            }
        }
    }
    /// The library's `blocks` changed their ports without a port rename:
    /// a wire of `files` to a port its block lacks now is kept, not shown,
    /// and the open sheets' wires may change.
    void wiresToLostPortsAllowed(const std::set<std::string>& blocks, const std::set<std::string>& files) {
        if (blocks.empty()) {
            return;
        }
        for (auto& [file, names] : m_expectedNames) {
            names.wires.reset();
        }
        wireEndsAllowed(files, [&](const std::string& block, const std::string& port) {
            const std::shared_ptr<Block> library =
                blocks.count(block) != 0 ? controller().getLibrary().findBlock(block) : nullptr;
            return library != nullptr && library->findPort(port) == nullptr;
        });
    }
    static std::set<std::string> portsOf(const Block& block) {
        std::set<std::string> ports;
        for (const auto& port : block.getPorts()) {
            ports.insert(port->getName());
        }
        return ports;
    }
    /// The blocks whose bearer holds other ports than the library's block
    /// (a noted member that took the name from its file, while its tab has
    /// a port of its own renamed since), each with the library's ports.
    std::map<std::string, std::set<std::string>> portsAheadOfTheLibrary() {
        std::map<std::string, std::set<std::string>> ahead;
        for (const std::string& member : memberFiles()) {
            if (Project::getExtension(member) != "tvs" || !fileExists(member)) {
                continue;
            }
            const SheetText held = readSheet(currentText(member));
            const std::shared_ptr<Block> block = controller().getLibrary().findBlock(held.name);
            if (block != nullptr && controller().getLibrary().getBlockPath(held.name) == member &&
                portsOf(*block) != held.ports()) {
                ahead[held.name] = portsOf(*block);
            }
        }
        return ahead;
    }
    /// A step that compiles or saves such a bearer gives its block, in the
    /// library or on disk, the ports the bearer holds: the callers' wires
    /// to a port gone are kept, not shown.
    void followBearersPorts(const std::map<std::string, std::set<std::string>>& before) {
        std::map<std::string, std::set<std::string>> lost;
        bool libraryChanged = false;
        for (const auto& [name, ports] : before) {
            const std::shared_ptr<Block> block = controller().getLibrary().findBlock(name);
            if (block == nullptr) {
                continue;
            }
            const std::set<std::string> library = portsOf(*block);
            libraryChanged = libraryChanged || library != ports;
            // The file that bears the name now (a Save As moves it), as saved.
            const std::string bearer = controller().getLibrary().getBlockPath(name);
            std::optional<std::set<std::string>> saved;
            if (Project::getExtension(bearer) == "tvs" && fileExists(bearer)) {
                if (const SheetText sheet = readSheet(readBinaryFile(bearer)); sheet.name == name) {
                    saved = sheet.ports();
                }
            }
            for (const std::string& port : ports) {
                if (library.count(port) == 0 || (saved && saved->count(port) == 0)) {
                    lost[name].insert(port);
                }
            }
        }
        if (libraryChanged) {
            for (auto& [file, names] : m_expectedNames) {
                names.wires.reset();
            }
        }
        if (!lost.empty()) {
            wireEndsAllowed(possibleCallers(), [&](const std::string& block, const std::string& port) {
                const auto gone = lost.find(block);
                return gone != lost.end() && gone->second.count(port) != 0;
            });
        }
    }

    /// Every .tvs, .lus and .tvp file in the folder with its text.
    std::map<std::string, std::string> filesOnDisk() const {
        std::map<std::string, std::string> texts;
        for (const auto& entry : std::filesystem::directory_iterator(m_files.dir())) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".tvs" || extension == ".lus" || extension == ".tvp") {
                texts[entry.path().string()] = readBinaryFile(entry.path().string());
            }
        }
        return texts;
    }

    /// Opens the project with File > Open, after Close All when `closeFirst`;
    /// every question of the close is answered Yes or No at random. Opening
    /// writes no file, and every sheet reads back as the text it was saved with.
    std::string reopen(bool closeFirst) {
        const std::vector<std::string> membersBefore = memberFiles();
        std::map<std::string, std::string> closed;
        if (closeFirst) {
            trigger("FileCloseAll1");
            if (!openFiles().empty()) {
                return "Close All answered Yes or No left tabs open";
            }
            closed = filesOnDisk();
        }
        openProjectThroughFileOpen();
        if (!openFiles().empty()) {
            return "opening the project answered Yes or No left tabs open";
        }
        m_expectedNames.clear();
        // The project holds the members its file lists.
        std::vector<std::string> listed = storedProject().members;
        std::vector<std::string> members = memberFiles();
        std::sort(listed.begin(), listed.end());
        std::sort(members.begin(), members.end());
        if (members != listed) {
            std::string text = "the opened project's members are";
            for (const std::string& file : members) {
                text += " " + fileNameOf(file);
            }
            text += ", but its file lists";
            for (const std::string& file : listed) {
                text += " " + fileNameOf(file);
            }
            return text;
        }
        for (const auto& [file, text] : closed) {
            if (readBinaryFile(file) != text) {
                return "opening the project changed " + file;
            }
        }
        // A member the saved project lists and the session did not (its
        // removal was not saved) comes into view again.
        for (const std::string& file : memberFiles()) {
            if (std::find(membersBefore.begin(), membersBefore.end(), file) == membersBefore.end()) {
                cameIntoView(file);
            }
        }
        // The close may have saved a bearer whose ports ran ahead of its block.
        followBearersPorts(m_portsAhead);
        // The files agree with each other before they are read back.
        if (std::string found = check({}); !found.empty()) {
            return found;
        }
        for (const std::string& file : memberFiles()) {
            const std::string text = readBinaryFile(file);
            // The sheets start as this program writes them: each reads back as it is.
            if (Project::getExtension(file) != "tvs") {
                continue;
            }
            // A sheet that calls an unknown block reads it as a kept instance, not laid out.
            const std::vector<std::string> calls = callsIn(file, text);
            if (std::any_of(calls.begin(), calls.end(), [this](const std::string& block) {
                    return controller().getLibrary().findBlock(block) == nullptr;
                })) {
                continue;
            }
            // A wire to a port that a rename took while the file was out of
            // view (allowed above) is dropped as the sheet is read.
            if (hasStaleWire(file, text)) {
                continue;
            }
            const std::unique_ptr<XmlNode> root = parseXml(text);
            const XmlElement* element = root->asElement()->getChildElement("schematic");
            if (element == nullptr) {
                return file + " holds no schematic";
            }
            Schematic reread(file, controller().getLibrary(), controller().getOptions(), *element);
            if (written(reread) != schematicPart(text)) {
                return file + " opens as\n" + written(reread) + "\nbut was saved as\n" + schematicPart(text);
            }
        }
        return "";
    }

    /// Whether a wire of the sheet ends on a port that its block lacks and that the file missed out of view.
    bool hasStaleWire(const std::string& file, const std::string& text) {
        const SheetText sheet = readSheet(text);
        for (const SheetText::Wire& wire : sheet.wires) {
            for (const std::string& end : {wire.end1, wire.end2}) {
                const std::string port = end.substr(end.find('.') + 1);
                const std::shared_ptr<Block> block =
                    controller().getLibrary().findBlock(sheet.blockOf(end.substr(0, end.find('.'))));
                if (block != nullptr && block->findPort(port) == nullptr &&
                    m_unknownBefore.count({file, "." + port}) != 0) {
                    return true;
                }
            }
        }
        return false;
    }

    // ---- Checks ----

    /// The names in one open sheet that a step must leave alone.
    struct SheetNames {
        const Source* source = nullptr;
        std::set<std::string> instances;
        /// None: the step may rename wires of this sheet.
        std::optional<std::set<std::string>> wires;
    };
    SheetNames namesOf(const std::string& file) {
        SheetNames names;
        if (Schematic* sheet = openSheet(file)) {
            names.source = sheet;
            std::set<std::string> wires;
            for (const auto& instance : sheet->getInstances()) {
                names.instances.insert(instance->getName());
            }
            for (const auto& wire : sheet->getConnections()) {
                wires.insert(wire->getName());
            }
            names.wires = wires;
        }
        return names;
    }
    std::map<std::string, SheetNames> namesOfOpenSheets() {
        std::map<std::string, SheetNames> names;
        for (const std::string& name : m_sheetFiles) {
            if (openSheet(path(name)) != nullptr) {
                names[path(name)] = namesOf(path(name));
            }
        }
        return names;
    }

    /// No member calls a block the library lacks or holds what it missed
    /// while out of view (a stale call, a wire end on a lost port).
    bool everyMemberCompiles() {
        for (const std::string& file : memberFiles()) {
            const auto stale = m_unknownBefore.lower_bound({file, ""});
            if (stale != m_unknownBefore.end() && stale->first == file) {
                return false;
            }
            for (const std::string& block : callsIn(file, currentText(file))) {
                if (controller().getLibrary().findBlock(block) == nullptr) {
                    return false;
                }
            }
            if (givesAValueToNoInput(file) || leavesAnInputUnbound(file) || wiresAPortItsBlockLacks(file)) {
                return false;
            }
        }
        return true;
    }
    /// A sheet whose wire ends on a port its block lacks (a port a noted
    /// member renamed as its own, once that member bears the block): its
    /// compile reports the call's missing port.
    bool wiresAPortItsBlockLacks(const std::string& file) {
        std::unique_ptr<XmlNode> root;
        const XmlElement* sheet = sheetElement(file, root);
        if (sheet == nullptr) {
            return false;
        }
        std::map<std::string, std::string> blockOf;
        for (const XmlElement* instance : sheet->getChildElements("binstance")) {
            blockOf[instance->getValue("@name")] = instance->getValue("@block");
        }
        for (const XmlElement* wire : sheet->getChildElements("connection")) {
            for (const char* end : {"@port1", "@port2"}) {
                const std::string text = wire->getValue(end);
                const auto dot = text.find('.');
                const auto instance = blockOf.find(text.substr(0, dot));
                if (dot == std::string::npos || instance == blockOf.end()) {
                    continue;
                }
                const std::shared_ptr<Block> block = controller().getLibrary().findBlock(instance->second);
                if (block != nullptr && block->findPort(text.substr(dot + 1)) == nullptr) {
                    return true;
                }
            }
        }
        return false;
    }
    /// The <schematic> element of a member's text as it stands, held by
    /// `root`; null for a file that is no schematic.
    const XmlElement* sheetElement(const std::string& file, std::unique_ptr<XmlNode>& root) {
        if (Project::getExtension(file) != "tvs") {
            return nullptr;
        }
        root = parseXml(currentText(file));
        // A changed tab's text is the sheet alone, a file's the whole document.
        const XmlElement* element = root->asElement();
        return element->getName() == "schematic" ? element : element->getChildElement("schematic");
    }
    /// A sheet that keeps a value for a constant its block lacks binds the
    /// input of that name, which Compile reports when the block has none.
    bool givesAValueToNoInput(const std::string& file) {
        std::unique_ptr<XmlNode> root;
        const XmlElement* sheet = sheetElement(file, root);
        if (sheet == nullptr) {
            return false;
        }
        for (const XmlElement* instance : sheet->getChildElements("binstance")) {
            const std::shared_ptr<Block> block =
                controller().getLibrary().findBlock(instance->getValue("@block"));
            for (const XmlElement* constant : instance->getChildElements("constant")) {
                const std::string name = constant->getValue("@name");
                if (block != nullptr && block->findConstant(name) == nullptr &&
                    block->findPort(name) == nullptr) {
                    return true;
                }
            }
        }
        return false;
    }

    /// An input of an instance that no wire drives and no constant gives a
    /// value (the instance's own or its block's) is unbound, an error of the
    /// sheet's compile: so is c2's k in CU.tvs once block Cst lacks the
    /// constant k but keeps its input k.
    bool leavesAnInputUnbound(const std::string& file) {
        std::unique_ptr<XmlNode> root;
        const XmlElement* sheet = sheetElement(file, root);
        if (sheet == nullptr) {
            return false;
        }
        std::set<std::string> wired;
        for (const XmlElement* connection : sheet->getChildElements("connection")) {
            wired.insert(connection->getValue("@port1"));
            wired.insert(connection->getValue("@port2"));
        }
        for (const XmlElement* instance : sheet->getChildElements("binstance")) {
            const std::shared_ptr<Block> block =
                controller().getLibrary().findBlock(instance->getValue("@block"));
            if (block == nullptr) {
                continue;
            }
            std::set<std::string> given;
            for (const XmlElement* constant : instance->getChildElements("constant")) {
                given.insert(constant->getValue("@name"));
            }
            const std::string name = instance->getValue("@name");
            for (const auto& port : block->getPorts()) {
                if (port->getKind() == PortKind::Input && !wired.contains(name + "." + port->getName()) &&
                    !given.contains(port->getName()) && block->findConstant(port->getName()) == nullptr) {
                    return true;
                }
            }
        }
        return false;
    }

    /// `started`: the step started the simulation, so its tab is in front.
    std::string checkSimulatorTab(bool started) {
        auto* tab = dynamic_cast<TSignalsTab*>(controller().getSimulator().getSignalsFrame());
        if (tab == nullptr || !controller().getSimulator().isRunning()) {
            return "Simulate started no simulation";
        }
        TSignalsFrame& frame = *tab->signalsFrame();
        if (started && !frame.isVisible()) {
            return "the Simulator tab shows nothing: its view is hidden";
        }
        const std::string top = controller().getProject().getSimulatorTopLevelNode();
        const std::shared_ptr<Block> block = controller().getLibrary().findBlock(top);
        if (block == nullptr) {
            return "the top-level node " + top + " is no block";
        }
        for (const auto& port : block->getPorts()) {
            if (rowOf(frame, port->getName()) < 0) {
                return "the Simulator tab does not list signal " + port->getName() + " of " + top;
            }
        }
        return "";
    }

    /// A Simulate that started nothing and showed no box says why in the pane's last line.
    std::string checkNotStarted() {
        if (controller().getSimulator().isRunning() ||
            std::any_of(m_dialogs.noted.begin(), m_dialogs.noted.end(),
                        [](const std::string& box) { return box.rfind("[Step: ", 0) != 0; })) {
            return "";
        }
        std::string pane = paneText();
        while (!pane.empty() && pane.back() == '\n') {
            pane.pop_back();
        }
        const std::string last = pane.substr(pane.rfind('\n') + 1);
        return last.starts_with("The simulation was not started")
                   ? ""
                   : "Simulate started no simulation, and the pane's last line is: " + last;
    }

    /// What every step must leave true; `expected`: the names each open sheet must still show.
    std::string check(const std::map<std::string, SheetNames>& expected) {
        const std::set<std::string> hidden = allowWiresToOwnPortsRenamed();
        if (!m_marked.empty() && !readBinaryFile(m_marked).starts_with(byteOrderMark)) {
            return m_marked + " on disk lost its byte-order mark";
        }
        // The names in the open sheets.
        for (const auto& [file, names] : expected) {
            const SheetNames now = namesOf(file);
            if (now.source == nullptr || now.source != names.source) {
                continue;
            }
            if (now.instances != names.instances) {
                return "the instances of " + file + " are " + joined(now.instances) + ", not " +
                       joined(names.instances);
            }
            if (names.wires && hidden.count(file) == 0 && *now.wires != *names.wires) {
                return "the wires of " + file + " are " + joined(*now.wires) + ", not " +
                       joined(*names.wires);
            }
        }

        // The blocks the members define, and their ports: as on disk, and a
        // file open with changes also as its tab has it (its callers on disk
        // may call either until it is saved or closed).
        std::map<std::string, std::set<std::string>> defined;
        const auto define = [&](const std::string& file, const std::string& text, const std::string& name) {
            if (Project::getExtension(file) == "lus") {
                for (const auto& [node, ports] : readLustre(text).nodes) {
                    defined[node].insert(ports.begin(), ports.end());
                }
            } else if (Project::getExtension(file) == "tvs") {
                const SheetText sheet = readSheet(text);
                const std::set<std::string> ports = sheet.ports();
                defined[name.empty() ? sheet.name : name].insert(ports.begin(), ports.end());
            }
        };
        const StoredProject stored = storedProject();
        for (const std::string& file : stored.members) {
            define(file, readBinaryFile(file), "");
        }
        for (const std::string& file : memberFiles()) {
            if (Source* source = openSource(file); source != nullptr && source->isModified()) {
                define(file, currentText(file), source->getName());
            }
        }
        const auto known = [&](const std::string& block) {
            if (defined.count(block) != 0) {
                return true;
            }
            const std::shared_ptr<Block> library = controller().getLibrary().findBlock(block);
            return library != nullptr && library->getKind() != BlockKind::User &&
                   library->getKind() != BlockKind::Unspecified;
        };
        const auto libraryPorts = [&](const std::string& block) -> std::optional<std::set<std::string>> {
            if (const std::shared_ptr<Block> library = controller().getLibrary().findBlock(block)) {
                std::set<std::string> ports;
                for (const auto& port : library->getPorts()) {
                    ports.insert(port->getName());
                }
                return ports;
            }
            return std::nullopt;
        };
        // A file on disk against the files on disk; a tab against the blocks the program holds now.
        const auto diskPorts = [&](const std::string& block) -> std::optional<std::set<std::string>> {
            if (defined.count(block) != 0) {
                return defined.at(block);
            }
            return libraryPorts(block);
        };
        const auto checkWires = [&](const std::string& file, const SheetText& sheet, const std::string& where,
                                    const auto& portsOf) -> std::string {
            for (const SheetText::Wire& wire : sheet.wires) {
                for (const std::string& end : {wire.end1, wire.end2}) {
                    const std::string instance = end.substr(0, end.find('.'));
                    const std::string port = end.substr(end.find('.') + 1);
                    const std::string block = sheet.blockOf(instance);
                    if (block.empty()) {
                        return where + ": wire " + wire.name + " ends on " + end + ", and no instance " +
                               instance + " is there";
                    }
                    if (m_unknownBefore.count({file, block}) != 0 ||
                        m_unknownBefore.count({file, "." + port}) != 0) {
                        continue;
                    }
                    if (const auto ports = portsOf(block); ports && ports->count(port) == 0) {
                        return where + ": wire " + wire.name + " ends on " + end + ", and block " + block +
                               " has no port " + port + " (it has " + joined(*ports) + ")";
                    }
                }
            }
            return "";
        };

        // The project file names top-level nodes that a member it lists
        // defines, whatever the project holds unsaved.
        for (const auto& [setting, node] : stored.topLevelNodes) {
            if (!node.empty() && !known(node)) {
                return fileNameOf(m_projectFile) + " on disk names " + setting + " top-level node " + node +
                       ", which no member it lists defines";
            }
        }

        // The members on disk that no tab holds with changes.
        for (const std::string& file : stored.members) {
            if (isOpenModified(file)) {
                continue;
            }
            const std::string text = readBinaryFile(file);
            for (const std::string& block : callsIn(file, text)) {
                if (!known(block) && m_unknownBefore.count({file, block}) == 0) {
                    return file + " on disk calls " + block + ", which no member defines";
                }
            }
            if (Project::getExtension(file) == "tvs") {
                if (std::string found = checkWires(file, readSheet(text), file + " on disk", diskPorts);
                    !found.empty()) {
                    return found;
                }
            }
        }
        // Every open sheet, as it would be saved.
        for (const std::string& name : m_sheetFiles) {
            if (Schematic* sheet = openSheet(path(name))) {
                const SheetText shown = readSheet(written(*sheet));
                if (!sheet->isModified() && fileExists(path(name))) {
                    auto held = shown.instances;
                    auto onDisk = readSheet(readBinaryFile(path(name))).instances;
                    std::sort(held.begin(), held.end());
                    std::sort(onDisk.begin(), onDisk.end());
                    if (held != onDisk) {
                        return "the tab of " + name + " is not modified, yet it holds other instances than " +
                               "its file:\n" + written(*sheet) + "\nthe file:\n" + readBinaryFile(path(name));
                    }
                }
                for (const auto& instance : sheet->getInstances()) {
                    const std::string& block = instance->getBlock().getName();
                    if (controller().getLibrary().findBlock(block) == nullptr &&
                        m_unknownBefore.count({path(name), block}) == 0) {
                        return "the tab of " + name + " shows " + instance->getName() + " of block " + block +
                               ", which the library does not hold";
                    }
                }
                if (std::string found = checkWires(path(name), shown, "the tab of " + name, libraryPorts);
                    !found.empty()) {
                    return found;
                }
            }
        }
        return "";
    }
    static std::string joined(const std::set<std::string>& names) {
        std::string text = "{";
        for (const std::string& name : names) {
            text += (text.size() > 1 ? " " : "") + name;
        }
        return text + "}";
    }

    struct Rename {
        std::string file;
        std::string element; ///< empty: the block itself
        bool wire = false;
        std::string oldName;
        std::string newName;
    };

    static constexpr const char* byteOrderMark = "\xEF\xBB\xBF";

    std::mt19937 m_random;
    const ScratchFolder& m_program;
    const ScratchFolder& m_files;
    SessionDialogs m_dialogs;
    std::unique_ptr<TMainForm> m_form;
    std::set<std::pair<std::string, std::string>> m_unknownBefore;
    std::map<std::string, SheetNames> m_expectedNames;
    /// The blocks whose bearer held other ports than the library's as the step began.
    std::map<std::string, std::set<std::string>> m_portsAhead;
    Rename m_lastRename;
    /// The name of block Cst's constant in C.tvs ("" for none).
    std::string m_constant;
    int m_saveAnswer = 0;
    int m_names = 0;
    /// The file that began with a byte-order mark.
    std::string m_marked;
    /// The project file the session works in (Save Project As moves it).
    std::string m_projectFile;
    /// The sheets and Lustre files of the folder, copies included.
    std::vector<std::string> m_sheetFiles = sheetFiles;
    std::vector<std::string> m_lustreFiles = {"one.lus"};
    /// The files that Save As left behind.
    std::set<std::string> m_leftBehind;
    /// Per file, the ports renamed in its tab while it was a noted member.
    std::map<std::string, std::set<std::string>> m_ownPortsRenamed;
    /// The error box the step's rename may show, as the README says it does.
    std::string m_foreseenError;
    std::vector<std::string> m_log;
};

TEST(WholeSessions, LeaveTheFilesInAgreementAndTheNamesAsTheUserGaveThem) {
    ScratchFolder program("session-program");
    std::filesystem::copy_file(std::string(QUENTA_SOURCE_DIR) + "/resources/Primitive.xml",
                               program.path("Primitive.xml"));
    std::filesystem::create_directory(program.path("Standard"));
    std::filesystem::copy(std::string(QUENTA_SOURCE_DIR) + "/resources/icons", program.path("icons"));
    ScratchFolder files("session-files");
    const int sequences = property_runs::sequences(8);
    const int steps = property_runs::isLong() ? 60 : 40;
    const uint32_t first = property_runs::firstSeed();
    int failures = 0;
    for (int i = 0; i < sequences && failures < 10; ++i) {
        const uint32_t seed = first + uint32_t(i);
        Session session(seed, program, files);
        const std::string found = session.run(steps);
        if (!found.empty()) {
            ++failures;
            // The window as the failing step left it, to look at.
            if (const char* folder = std::getenv("QUENTA_SCREENSHOTS")) {
                session.window().grab().save(QString("%1/session-seed-%2.png").arg(folder).arg(seed));
            }
            ADD_FAILURE() << "seed " << seed << " (QUENTA_PROPERTY_SEED=" << seed
                          << " runs it first): " << found << "\nsteps:\n"
                          << session.steps();
        }
    }
}

} // namespace
