#pragma once
/// Reads the port lists of the entities in a VHDL text, each as a native
/// `Node`: a node with inputs and outputs and no equations, whose behaviour
/// lies outside the compiler and which other nodes call like any other.
///
/// Everything else (library clauses, generics, architectures) is skipped.
/// Keywords and types are matched in lower case; entity and port names keep
/// the case in which they were written. Each `parse` returns the next entity,
/// or null at the end of the text or after an error (1202, 1203, 1205, 1206;
/// an "inout" port becomes an output with warning 1204). The caller owns the
/// nodes returned.
///
///   entity x is port (a : in std_logic; v : out std_logic_vector(7 downto 0)); end x;
///
/// gives the native node x with the input a of type "bool" and the output v
/// of type bool^8.

#include "compiler/GenericScanner.h"

#include <memory>
#include <string>

class CompilerMessages;
class Node;

class VhdlParser {
public:
    VhdlParser();
    ~VhdlParser();

    /// Starts a new text (the reader keeps its own copy).
    void setText(const std::string& text);
    /// The next entity as a new native node, or null at the end or after an error.
    std::unique_ptr<Node> parse(CompilerMessages* messages);

    /// The signal type of a VHDL type text: std_logic -> bool, integer -> int,
    /// float32 -> real, std_logic_vector(N downto 0) -> bool^(N+1); anything
    /// else unchanged.
    static std::string translateType(const std::string& type);

private:
    GenericScanner m_scanner;
    std::string m_text;
};
