#pragma once
/// Translation of a schematic document (a saved .tvs file, or the text an
/// open schematic writes of itself) into one dataflow node, and the reading
/// of the file's instance and port references that the schematic reader
/// shares, so that both read the same file the same way.
///
/// Connections become `Local` signals, block instances equations bound by the
/// connections that touch them, interface blocks the node's inputs and
/// outputs. For example an IntInput "x" wired by connection "c" to Gain1.i0,
/// and Gain1.o wired by "y" to Output "y", give Local c, Input x : int,
/// Output y, the equation Gain1 (i0 <- c, o <- y, gain <- its constant) and
/// InputIdentity c = x. An instance element without a value for a constant
/// of its block binds the block's value (`ConstantDefaults`), as the sheet
/// shows it; a constant the block lacks binds what the element says.
///
/// A document without schematic, or a schematic without name, throws
/// "PATH: No schematic found." or "PATH: Schematic has no name.". Every other
/// fault is a numbered message and the node is returned all the same: 1001 a
/// port attribute without "."; 1002 a second instance of one name (skipped);
/// 1003 an instance or connection name with "/", which would clash with the
/// call paths of a flattened node; 1004 a port wired to two differently named
/// connections; 1005 a wire to a port that a primitive or interface block
/// does not have; 1006 an instance or connection without name, or an
/// instance without block (skipped); 1008 a port wired and given a value by
/// a constant of its name (the block's, or one the instance's element keeps
/// though the block lacks it): the wire is bound and the value left out, so
/// that the clash is reported once, and never as a value taken for a signal.
///
/// The connections are parsed once and indexed by the instance each end
/// names, so a schematic of n instances and m connections translates in
/// O(n + m).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CompilerMessages;
class Node;
class XmlElement;

class SchematicTranslator {
public:
    /// The constants (name, value) of a block, for the instances whose
    /// element holds no value of one of them.
    using ConstantDefaults =
        std::function<std::vector<std::pair<std::string, std::string>>(const std::string& block)>;

    /// Reports to `messages`, which must outlive the translator, as must
    /// `defaults` when given.
    explicit SchematicTranslator(CompilerMessages& messages, const ConstantDefaults* defaults = nullptr)
        : m_messages(messages), m_defaults(defaults) {}

    /// The node of the document's `schematic` element, owned by the caller.
    std::unique_ptr<Node> translate(const XmlElement& root, const std::string& path);

    /// The instance elements of a `schematic` element in order: the
    /// `binstance` elements, or the older `cinstance` ones when there is no
    /// `binstance`.
    static std::vector<const XmlElement*> instancesOf(const XmlElement& schematic);
    /// Whether the element is an instance of either form or a connection.
    static bool isElementTag(const std::string& tag);
    /// The block an instance element names: "block", or the older "component".
    static std::string blockNameOf(const XmlElement& instance);
    /// Splits a connection end "instance.port" at its last "."; false when
    /// there is none. A port's name is an identifier, which holds no ".",
    /// while an instance read from a file may: "a.b.i" is port i of a.b.
    static bool splitPortReference(const std::string& reference, std::string& instance, std::string& port);
    /// The connection end form of a port of an instance: "instance.port".
    static std::string portReference(const std::string& instance, const std::string& port);
    /// The type an interface block instance gives its signal: "bool", "int"
    /// or "real" for the typed blocks, else the type of its first port
    /// instance ("any" without one).
    static std::string ioBlockType(const XmlElement& instance);

private:
    CompilerMessages& m_messages;
    const ConstantDefaults* m_defaults;
};
