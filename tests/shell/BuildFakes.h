#pragma once
// Doubles of the process runner and the settings dialogs, recording what the
// controller asks of them and answering from a script.

#include "shell/ProcessRunner.h"
#include "shell/SettingsDialogs.h"

#include <functional>
#include <string>
#include <vector>

class FakeProcessRunner : public ProcessRunner {
public:
    struct Call {
        std::string command;
        std::string workingFolder;
    };
    ProcessResult run(const std::string& command, const std::string& workingFolder,
                      ProcessListener* listener = nullptr) override {
        calls.push_back({command, workingFolder});
        ProcessResult result = answer;
        if (listener != nullptr) {
            listener->output(answer.output);
            for (int i = 0; i < waits; ++i) {
                controls.push_back(listener->waiting());
                result.stopped = result.stopped || controls.back() != ProcessControl::Continue;
            }
        }
        return result;
    }
    std::vector<Call> calls;
    /// How often a run tells its listener of the wait, and what it answered.
    int waits = 0;
    std::vector<ProcessControl> controls;
    ProcessResult answer{true, 0, ""};
};

/// Each run records its page, lets `edit` play the user, and answers `ok`.
class ScriptedSettingsDialogs : public SettingsDialogs {
public:
    bool runProjectSettings(Project& project, Compiler&, Library&, int page) override {
        projectPages.push_back(page);
        if (editProject) {
            editProject(project);
        }
        return ok;
    }
    bool runOptions(Options&) override {
        ++optionsRuns;
        return ok;
    }
    std::vector<int> projectPages;
    std::function<void(Project&)> editProject;
    int optionsRuns = 0;
    bool ok = true;
};
