#pragma once
// A Lustre node of every kind of equation a large model has, for the large
// generated-code tests and the build benchmarks: arrays, previous values,
// selections and calls of a node, about two and a half signals an equation
// once flattened.

#include <string>

/// Node `name` (x : real, n : int, p : bool) returns (y : real, k : int,
/// q : bool) of `equations` equations in groups of five: an int^3 array of
/// the latest int, its elements through a call of a clipping node, a
/// previous value, a bool selection and a real one. Every value stays
/// finite, and the ints within the clipping bounds.
inline std::string mixedProgram(const std::string& name, int equations) {
    std::string vars;
    std::string body;
    std::string real = "x";
    std::string integer = "n";
    std::string boolean = "p";
    std::string array;
    for (int e = 1; e <= equations; ++e) {
        const std::string v = "v" + std::to_string(e);
        switch (e % 5) {
        case 1:
            vars += "var " + v + " : int^3;\n";
            body += "  " + v + " = [" + integer + " + n, " + integer + " * 3, n - " + integer + "];\n";
            array = v;
            break;
        case 2:
            vars += "var " + v + " : int;\n";
            body += "  " + v + " = " + name + "_clip(" +
                    (array.empty() ? "n" : array + "[0] + " + array + "[1] - " + array + "[2]") +
                    ", 0 - 100000, 100000);\n";
            integer = v;
            break;
        case 3:
            vars += "var " + v + " : real;\n";
            body += "  " + v + " = 0.5 -> pre(" + real + " * 0.999 + x);\n";
            real = v;
            break;
        case 4:
            vars += "var " + v + " : bool;\n";
            body +=
                "  " + v + " = if " + integer + " > n then " + boolean + " xor p else not " + boolean + ";\n";
            boolean = v;
            break;
        default:
            vars += "var " + v + " : real;\n";
            body += "  " + v + " = if " + boolean + " then " + real + " + x else " + real + " * 0.5;\n";
            real = v;
            break;
        }
    }
    return "node " + name +
           "_clip(a, lo, hi : int) returns (y : int);\nlet\n"
           "  y = if a < lo then lo else if a > hi then hi else a;\ntel\n"
           "node " +
           name + "(x : real, n : int, p : bool) returns (y : real, k : int, q : bool);\n" + vars + "let\n" +
           body + "  y = " + real + ";\n  k = " + integer + ";\n  q = " + boolean + ";\ntel\n";
}
