/*
 * Joins place and finding into an exception that the caller throws.
 */
#include "foundation/ApplicationException.h"

ApplicationException internalError(const std::string& where, const std::string& finding) {
    return ApplicationException("Internal error in " + where + ": " + finding);
}
