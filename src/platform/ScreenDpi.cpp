/*
 * Keeps one program-wide source function, asked afresh on each get, so a changed screen value
 * shows at the next call.
 */
#include "platform/ScreenDpi.h"

namespace {

std::function<int()>& source() {
    static std::function<int()> theSource;
    return theSource;
}

} // namespace

int ScreenDpi::get() {
    const int dpi = source() ? source()() : defaultDpi;
    return dpi > 0 ? dpi : defaultDpi;
}

void ScreenDpi::setSource(std::function<int()> newSource) {
    source() = std::move(newSource);
}

void ScreenDpi::setFixed(int dpi) {
    source() = [dpi] { return dpi; };
}
