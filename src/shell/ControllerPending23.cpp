// Operations the command dispatcher calls whose definitions come with other
// parts of the shell; until then each says so.

#include "shell/Controller.h"

namespace {

[[noreturn]] void notYet() {
    throw ApplicationException("Not available yet.");
}

} // namespace

bool Controller::compileSource(Source&) {
    notYet();
}
void Controller::simulate() {
    notYet();
}
bool Controller::generateCode() {
    notYet();
}
void Controller::findUsages(const std::string&) {
    notYet();
}
void Controller::findUnusedNodes() {
    notYet();
}
void Controller::addSelectedBlock() {
    notYet();
}
void Controller::updateSimulationValues(SignalsModel*, int) {
    notYet();
}
void Controller::tune() {
    notYet();
}
void Controller::editProjectSettings() {
    notYet();
}
void Controller::editOptions() {
    notYet();
}
