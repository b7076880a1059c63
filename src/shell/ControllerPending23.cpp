// Operations the command dispatcher calls whose definitions come with other
// parts of the shell; until then each says so.

#include "shell/Controller.h"

namespace {

[[noreturn]] void notYet() {
    throw ApplicationException("Not available yet.");
}

} // namespace

void Controller::tune() {
    notYet();
}
