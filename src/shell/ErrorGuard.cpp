/*
 * Runs an action and turns whatever it throws into one report and a false result. An exception
 * thrown by the report callback itself still reaches the caller.
 */
#include "shell/ErrorGuard.h"

#include "foundation/ApplicationException.h"

#include <exception>

bool runGuarded(const std::function<void()>& action, const std::function<void(const std::string&)>& report) {
    try {
        action();
        return true;
    } catch (const ApplicationException& e) {
        report(e.message);
    } catch (const std::exception& e) {
        report(std::string("C++ error: ") + e.what());
    } catch (...) {
        report("Unknown error.");
    }
    return false;
}
