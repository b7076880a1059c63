/*
 * Copies edited settings into an experiment and marks it modified only if a value differs.
 */
#include "target/Experiment.h"

namespace {

// Sets `modified` but never clears it, so an earlier change survives later fields that are equal.
template <typename T> void copyChanged(T& field, const T& edited, bool& modified) {
    if (field != edited) {
        field = edited;
        modified = true;
    }
}

} // namespace

void Experiment::applySettings(const ExperimentSettings& edited) {
    copyChanged(name, edited.name, modified);
    copyChanged(inputLogSuffix, edited.inputLogSuffix, modified);
    copyChanged(outputLogSuffix, edited.outputLogSuffix, modified);
    copyChanged(inputMsSuffix, edited.inputMsSuffix, modified);
    copyChanged(outputMsSuffix, edited.outputMsSuffix, modified);
    copyChanged(skipDownloadDialog, edited.skipDownloadDialog, modified);
}
