/*
 * Constructs the primitives source under the fixed name that Controller::editSymbolByName looks
 * for.
 */
#include "shell/DefaultSource.h"

DefaultSource::DefaultSource(const std::string& path) : Source(path) {
    setName("Primitive.xml");
    markSaved();
}
