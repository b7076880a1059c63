// The project-settings dialog's state and rules without widgets.

#include "shell/ProjectSettingsModel.h"

#include "compiler/CodeGenerator.h"
#include "compiler/Compiler.h"
#include "foundation/Project.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/NumberText.h"
#include "foundation/Text.h"
#include "library/Library.h"
#include "platform/Dialogs.h"

// Carries the project's settings into editable fields and back, storing only what differs from a
// remembered baseline. setup fills the fields, copies the sample time and generator index into
// m_shown, and has loadGeneratorPages push settings into the compiler's generators and read the
// chosen one's back as the rest of that baseline. apply checks the fields, writes to the project
// and moves the baseline forward. The generators themselves hold the page values in between, so
// setup must run before apply or browseCommand can have an effect.
bool ProjectSettingsModel::setup(Project& project, Compiler& compiler, Library& library) {
    const bool rebuilt = &compiler != m_compiler;
    if (rebuilt) {
        // Item 0 is the placeholder, so the compiler's generator i sits at item i + 1 throughout
        // this class.
        m_generatorItems.assign(1, noGenerator);
        for (std::size_t i = 0; i < compiler.getCodeGeneratorCount(); ++i) {
            m_generatorItems.push_back(compiler.getCodeGenerator(i)->getName());
        }
    }
    m_project = &project;
    m_compiler = &compiler;
    m_library = &library;
    sampleTime = toString(project.getSampleTime());
    generatorIndex = 0;
    if (compiler.findCodeGenerator(project.getCodeGenerator()) != nullptr) {
        // Starts past the placeholder. A project name that no generator bears leaves the index at
        // 0, and apply then keeps that name because the index has not changed.
        for (std::size_t i = 1; i < m_generatorItems.size(); ++i) {
            if (m_generatorItems[i] == project.getCodeGenerator()) {
                generatorIndex = int(i);
            }
        }
    }
    command = project.getPostGenerateCommand();
    // Must precede loadGeneratorPages, which picks the project's generator by
    // m_shown.generatorIndex and not by the editable field.
    m_shown.sampleTime = sampleTime;
    m_shown.generatorIndex = generatorIndex;
    loadGeneratorPages();
    m_nodeNames.clear();
    Library::BlockList blocks;
    library.getUserBlocks(blocks);
    for (const std::shared_ptr<Block>& block : blocks) {
        m_nodeNames.push_back(block->getName());
    }
    codegenTopLevel = project.getCodegenTopLevelNode();
    simulatorTopLevel = project.getSimulatorTopLevelNode();
    return rebuilt;
}

void ProjectSettingsModel::loadGeneratorPages() {
    if (m_project == nullptr || m_compiler == nullptr) {
        return;
    }
    // A page keeps what it was last given, by a project closed since or by
    // an edit cancelled: each is given all of what it shows now.
    for (std::size_t i = 0; i < m_compiler->getCodeGeneratorCount(); ++i) {
        CodeGenerator& generator = *m_compiler->getCodeGenerator(i);
        // Defaults go in first and the project's values over them, so a key the project lacks
        // shows its default. With index 2, only generator 1 gets the project's values.
        CodeGeneratorSettings settings = generator.defaultSettings();
        if (int(i) + 1 == m_shown.generatorIndex) {
            for (const auto& [name, value] : m_project->getCodegenSettings()) {
                settings[name] = value;
            }
        }
        generator.loadSettings(settings);
    }
    m_shown.generatorSettings.clear();
    if (m_shown.generatorIndex > 0) {
        CodeGenerator& shown = *m_compiler->getCodeGenerator(std::size_t(m_shown.generatorIndex - 1));
        // Read back from the generator instead of copied from the project, so that apply compares
        // two results of the same storeSettings call.
        shown.storeSettings(m_shown.generatorSettings);
    }
}

std::string ProjectSettingsModel::groupCaption() const {
    return generatorIndex <= 0 ? std::string("No code generator selected")
                               : m_generatorItems.at(std::size_t(generatorIndex));
}

bool ProjectSettingsModel::sampleTimeIsValid() const {
    // Held as a single: a text beyond the largest one is no sample time.
    const std::optional<float> seconds = parseSingleText(sampleTime);
    // An unparsable text gives an empty optional, which is tested before the value is read.
    return seconds && *seconds >= 0;
}

bool ProjectSettingsModel::apply() {
    if (m_project == nullptr || m_compiler == nullptr) {
        return true;
    }
    if (!sampleTimeIsValid()) {
        showError(sampleTimeRefusal);
        return false;
    }
    // An empty name skips the lookup and is stored as it is.
    if (!simulatorTopLevel.empty() && m_compiler->findNode(simulatorTopLevel) == nullptr) {
        showError("Node " + simulatorTopLevel + " doesn't exist.");
        return false;
    }
    // A sample time left as shown keeps its value, whatever text showed it.
    m_project->setSimulatorSettings(simulatorTopLevel, sampleTime == m_shown.sampleTime
                                                           ? m_project->getSampleTime()
                                                           : *parseSingleText(sampleTime));
    const std::string generatorName = m_generatorItems.at(std::size_t(generatorIndex));
    if (generatorIndex != m_shown.generatorIndex) {
        m_project->setCodeGenerator(generatorName);
    }
    if (!codegenTopLevel.empty() && m_compiler->findNode(codegenTopLevel) == nullptr) {
        showError("Node " + codegenTopLevel + " doesn't exist.");
        return false;
    }
    m_project->setCodegenTopLevelNode(codegenTopLevel);
    if (CodeGenerator* generator = m_compiler->findCodeGenerator(generatorName)) {
        CodeGeneratorSettings settings;
        generator->storeSettings(settings);
        // The page as shown leaves the project's own map, keys it lacks included.
        if (generatorIndex != m_shown.generatorIndex || settings != m_shown.generatorSettings) {
            m_project->setCodegenSettings(settings);
        }
        m_shown.generatorSettings = settings;
    }
    // Reached only when no name was refused. After a refusal the old baseline stays, so the next
    // apply still sees the same changes and stores them.
    m_shown.sampleTime = sampleTime;
    m_shown.generatorIndex = generatorIndex;
    m_project->setPostGenerateCommand(command);
    return true;
}

void ProjectSettingsModel::browseCommand() {
    if (m_project == nullptr) {
        return;
    }
    const std::string folder = m_project->getDirectory();
    std::string file;
    if (!command.empty()) {
        // Joined without a separator, so the project's directory has to end with one.
        file = isAbsolutePath(command) ? command : folder + command;
    }
    if (!openFileDialog("Post-Generate Command", "Scripts|*.sh|All Files|*", file)) {
        return;
    }
    // Letter case is ignored and the prefix is cut by length: with folder /work/p/, the pick
    // /Work/p/gen.sh becomes gen.sh. A pick elsewhere keeps its full path.
    const bool below = toLowerCase(file.substr(0, folder.size())) == toLowerCase(folder);
    command = below ? file.substr(folder.size()) : file;
}
