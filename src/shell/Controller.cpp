// The controller: construction, start, the commands' table and the parts
// that the other Controller files do not hold.

#include "shell/Controller.h"

#include "compiler/CodeGenerator.h"
#include "foundation/DocumentFrame.h"
#include "foundation/Files.h"
#include "foundation/Source.h"
#include "foundation/Text.h"
#include "library/Block.h"
#include "library/Constant.h"
#include "platform/Dialogs.h"
#include "shell/CodeGenerators.h"
#include "shell/FileWriter.h"
#include "shell/FrameFactory.h"
#include "shell/MainView.h"
#include "simulation/SignalsTab.h"

Controller::Controller(ControllerSetup setup)
    : m_commandLine(std::move(setup.commandLine)),
      m_optionsPath(setup.optionsPath.empty() ? getOptionsFilePath() : setup.optionsPath),
      m_frames(setup.frames), m_processes(setup.processes),
      m_generatorPanels(std::move(setup.generatorPanels)), m_pictures(setup.pictures),
      m_settingsDialogs(setup.settingsDialogs) {
    Log::setListener(this);
    setLevel(LOG_NOTE);
    m_applicationFolder = setup.programFolder.empty() ? getProgramFolder() : setup.programFolder;
    // An untitled project lives in the program folder.
    m_project.setDirectory(m_applicationFolder);
    m_writer = setup.writer != nullptr ? setup.writer : &systemFileWriter();
    // A node named like another file's block would otherwise take over that
    // block and every call of it.
    m_compiler.setNameHolder(
        [this](const std::string& name, const std::string& path) { return otherDefinitionOf(name, path); });
    // A placed block whose file holds no value for a constant shows the
    // block's value: Compile takes that value, not an unbound input.
    m_compiler.setConstantDefaults([this](const std::string& name) {
        std::vector<std::pair<std::string, std::string>> defaults;
        if (const std::shared_ptr<Block> block = m_library.findBlock(name)) {
            for (const auto& constant : block->getConstants()) {
                defaults.emplace_back(constant->getName(), constant->getValue());
            }
        }
        return defaults;
    });
    FileDialogFolders::install(&m_dialogFolders);
}

Controller::~Controller() {
    if (Log::getListener() == this) {
        Log::setListener(nullptr);
    }
    if (FileDialogFolders::installed() == &m_dialogFolders) {
        FileDialogFolders::install(nullptr);
    }
    closeFrames();
}

DocumentFrame* Controller::simulatorSignalsFrame() {
    SignalsTab* tab = m_simulator.getSignalsFrame();
    return tab == nullptr ? nullptr : tab->frame();
}

MainView& Controller::view() {
    if (m_mainForm == nullptr) {
        throw internalError("Controller::view()", "No main window.");
    }
    return *m_mainForm;
}

void Controller::init(MainView& mainForm) {
    Log::debug("Started");
    m_mainForm = &mainForm;
    m_clipboard = &mainForm.getClipboard();
    reloadLibrary();
    if (m_frames != nullptr) {
        m_simulator.init(m_frames->createSimulatorSignalsTab(), &m_options);
    }
    // Lustre files and tuning stay complete but unreachable from the user interface.
    mainForm.withdraw(WithdrawnCommand::NewLustreFile);
    mainForm.withdraw(WithdrawnCommand::Tune);
    mainForm.setHelpFile(m_applicationFolder + "help/index.html");
    mainForm.withdraw(WithdrawnCommand::BlocksEditSymbol);
    for (std::unique_ptr<CodeGenerator>& generator : makeCodeGenerators(m_generatorPanels)) {
        // What a fresh generator holds is what a project without settings shows.
        generator->storeSettings(m_generatorDefaults.emplace_back());
        m_compiler.addCodeGenerator(std::move(generator));
    }

    // A damaged options file costs the options, not the file the user named
    // on the command line: its error is reported once the start is complete.
    std::string optionsError;
    try {
        if (loadOptions()) {
            if (m_options.windowwidth > 0 && m_options.windowheight > 0) {
                mainForm.setPlacement({m_options.windowx, m_options.windowy, m_options.windowwidth,
                                       m_options.windowheight, m_options.windowmaximized});
            }
            mainForm.updateRecentMenu();
        }
    } catch (const ApplicationException& e) {
        optionsError = e.message;
    }

    // A file named on the command line wins over the last project.
    try {
        if (m_commandLine.size() > 1) {
            openFile(m_commandLine[1]);
        } else if (m_options.openlastproject && !m_options.lastprojectfilename.empty()) {
            openFile(m_options.lastprojectfilename);
        }
    } catch (const ApplicationException& e) {
        if (optionsError.empty()) {
            throw;
        }
        throw ApplicationException(optionsError + "\n" + e.message);
    }
    mainForm.updateProjectTree();
    if (!optionsError.empty()) {
        throw ApplicationException(optionsError);
    }
}

bool Controller::loadOptions() {
    try {
        return loadOptionsFile(m_options, m_optionsPath);
    } catch (const ApplicationException& e) {
        // The defaults written at Exit must not take the place of the user's
        // recent projects and settings: the file goes out of the way first.
        std::string reason;
        const std::string aside = setOptionsFileAside(m_optionsPath, reason);
        if (aside.empty()) {
            m_keepOptionsFile = true;
            throw ApplicationException(e.message + "\nThe file could not be set aside (" + reason +
                                       "); it is left as it is, and the options are not saved.");
        }
        throw ApplicationException(e.message + "\nThe file was set aside as " + aside +
                                   "; the options start from their defaults.");
    }
}

bool Controller::shutdown() {
    try {
        // A start with a file of its own (`quenta step.ms`) leaves the last
        // project the next start opens, unless the user had a project since.
        if (!m_project.isUntitled() || m_namedProjectClosed) {
            m_options.lastprojectfilename = m_project.getFilename();
        }
        const WindowPlacement placement = view().getPlacement();
        m_options.windowx = placement.x;
        m_options.windowy = placement.y;
        m_options.windowwidth = placement.width;
        m_options.windowheight = placement.height;
        m_options.windowmaximized = placement.maximized;
        if (!closeProject()) {
            return false;
        }
        try {
            if (m_keepOptionsFile) {
                return true;
            }
            saveOptionsFile(m_options, m_optionsPath);
        } catch (const ApplicationException& e) {
            // The next start uses the older file or the defaults; the user is
            // leaving and cannot act on a message now.
            Log::debug(e.message);
        }
        return true;
    } catch (const ApplicationException& e) {
        showError(e);
        return false;
    }
}

void Controller::closeFrames() {
    if (m_mainForm == nullptr) {
        return;
    }
    for (int i = 1; i < documentCount; ++i) {
        OpenDocument& document = m_documents[std::size_t(i)];
        if (document.frame != nullptr) {
            if (document.kind == DocumentKind::Borrowed) {
                m_mainForm->detach(document.frame);
            } else {
                m_mainForm->close(document.frame);
            }
        }
        document = OpenDocument();
    }
    m_mainForm = nullptr;
    m_clipboard = nullptr;
}

void Controller::receive(int level, const std::string& text) {
    if (level <= getLevel() && m_mainForm != nullptr) {
        m_mainForm->appendMessage(text);
    }
}

std::shared_ptr<Block> Controller::getSelectedLibraryBlock() {
    return view().selectedLibraryBlock();
}

std::string Controller::currentFileName() {
    const OpenDocument& document = m_documents[std::size_t(view().activeTabIndex())];
    return document.source ? document.source->getFilename() : std::string();
}

GenericPlugin& Controller::pluginOfTag(int tag, const std::string& where) {
    const int index = tag / 65536;
    if (unsigned(index) >= m_plugins.size()) {
        throw internalError(where, "Illegal tag " + std::to_string(tag) + ".");
    }
    return *m_plugins[std::size_t(index)];
}

bool Controller::isDynamicMenuEnabled(int tag) {
    return pluginOfTag(tag, "Controller::isDynamicMenuEnabled()").isActionEnabled(tag & 0xFFFF);
}

void Controller::handleDynamicItem(int tag) {
    GenericPlugin& plugin = pluginOfTag(tag, "Controller::handleDynamicItem()");
    Log::debug("Plugin action " + std::to_string(tag) + ", plugin=" + std::to_string(tag / 65536));
    plugin.executeAction(tag & 0xFFFF);
}

void Controller::addProjectTreeItem(int pluginIndex, const std::string& path, int imageIndex, int action,
                                    QMenu* menu) {
    if (action > 65535) {
        throw internalError("Controller::addProjectTreeItem()", "Action number too large.");
    }
    view().addProjectTreeItem(path, imageIndex, pluginIndex * 65536 + action, menu);
}

void Controller::removeProjectTreeItem(const std::string& path) {
    view().removeProjectTreeItem(path);
}
