#pragma once
// A node as wide as it is long: `s1 = x + 1.0; s2 = s1 + 1.0; ...; y = ... + 1.0;`,
// two reals an equation with its constant, for models too wide for the
// history's first rows.

#include <string>

inline std::string wideChain(int equations) {
    std::string text = "node chain(x : real) returns (y : real);\nvar ";
    for (int k = 1; k < equations; ++k) {
        text += "s" + std::to_string(k) + (k + 1 < equations ? ", " : " : real;\n");
    }
    text += "let\n";
    std::string previous = "x";
    for (int k = 1; k < equations; ++k) {
        const std::string name = "s" + std::to_string(k);
        text += name + " = " + previous + " + 1.0;\n";
        previous = name;
    }
    return text + "y = " + previous + " + 1.0;\ntel\n";
}
