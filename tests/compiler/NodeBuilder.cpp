#include "NodeBuilder.h"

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

} // namespace testing_nodes
