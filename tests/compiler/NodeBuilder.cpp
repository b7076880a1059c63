/*
 * Turns listings, compiler messages and thrown errors into plain strings, so that a test can
 * compare a whole result with a literal in one expectation.
 */
#include "NodeBuilder.h"

#include "foundation/Log.h"

#include <sstream>

namespace testing_nodes {

std::string dumpText(const Node& node, const std::string& prefix) {
    std::ostringstream out;
    node.dump(out, prefix);
    return out.str();
}

std::string dumpText(const Equation& equation, const std::string& indent) {
    std::ostringstream out;
    equation.dump(out, indent);
    return out.str();
}

std::vector<std::string> messageTexts(const CompilerMessages& messages) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        texts.push_back(std::to_string(messages.get(i)->id) + " " + messages.get(i)->text);
    }
    return texts;
}

std::string thrownText(const std::function<void()>& action) {
    // An exception of another type is not caught here and reaches the test framework, so it cannot
    // pass for "(nothing thrown)".
    try {
        action();
    } catch (const ApplicationException& e) {
        return e.message;
    }
    return "(nothing thrown)";
}

} // namespace testing_nodes
