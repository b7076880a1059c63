#pragma once
/// The one object that turns source files and open documents into checked
/// `Node`s and keeps them for the rest of the program.
///
/// The compiler owns every compiled node, one `CompilationUnit` per compiled
/// source path, the code generators, the message list every compile reports
/// to, and one Lustre and one VHDL reader. Node names are unique among the
/// compiled nodes: a node compiled under an existing name replaces the old
/// one in place, and every call of that name anywhere is bound to the new
/// node, unless the name holder (`setNameHolder`) gives the name to another
/// file. A replaced node that another file, or the same file earlier in the
/// same compile, defined is said (2017); a file compiled again replaces its
/// own nodes without a word. Units only list their nodes; a node belongs to
/// at most one unit, and a unit never lists a node that has been deleted.
///
/// Look-ups go through hash indexes: nodes by name, callers by the name they
/// call, units by node; so compiling one file costs time in proportion to it
/// and to the nodes that call what it defines, not to everything compiled
/// (units are found by path with a walk over the few units of a project).
///
/// Problems in the user's sources are numbered messages (`getMessages`),
/// never exceptions; exceptions are reserved for files that cannot be read,
/// unknown source kinds and schematic documents without schematic or name.

#include "compiler/CompilerMessages.h"
#include "compiler/LustreParser.h"
#include "compiler/VhdlParser.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CodeGenerator;
enum class CompileForm;
class Equation;
class Node;
class Source;
class XmlElement;

/// The nodes compiled from one source path, in reading order. The nodes are
/// owned by the `Compiler`, not by the unit.
struct CompilationUnit {
    CompilationUnit();
    ~CompilationUnit();
    std::string path;
    std::vector<Node*> nodes;
    /// The file's nodes whose names another file's block bears (2016): never
    /// bound or registered, owned here so that their calls are found (a
    /// rename of a block they call reaches the file, Find Usages counts them).
    std::vector<std::unique_ptr<Node>> leftOut;
    /// The file's last compile met an error of its own (`Compiler::ownErrorsMet`)
    /// other than a node left out, or could not read it, or a caller of its
    /// was checked again with an error since: a command that needs the whole
    /// project compiled waits until a compile of the file passes.
    bool failed = false;
    /// What the compile read: `Compiler::textFingerprint` of its text; 0
    /// when it is not known (a schematic given as elements).
    uint64_t readText = 0;
};

class Compiler {
public:
    /// The file of a definition that already bears `name` and is not the
    /// file `path` being compiled; nothing when the name is free to it.
    using NameHolder =
        std::function<std::optional<std::string>(const std::string& name, const std::string& path)>;

    Compiler();
    ~Compiler();
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    /// Once set, a node read from a file whose name another file's
    /// definition bears is reported (2016) and left out: the node of that
    /// name and its callers stay as they were, and the file's other nodes
    /// compile as usual. Without it a node replaces the node of its name
    /// wherever that came from.
    void setNameHolder(NameHolder holder) { m_nameHolder = std::move(holder); }
    /// The constants (name, value) that a placed block of the named block
    /// takes when its instance element holds no value of its own.
    using ConstantDefaults =
        std::function<std::vector<std::pair<std::string, std::string>>(const std::string& block)>;
    /// Once set, a schematic instance that lacks a constant of its block
    /// (written before the block had it) binds the block's value, which the
    /// open sheet shows for it: its file, its tab and Compile agree.
    void setConstantDefaults(ConstantDefaults defaults) { m_constantDefaults = std::move(defaults); }

    // ---- Compiling: each returns the unit it registered (owned by the compiler) ----
    /// By the lower-cased extension: "tvs" schematic, "lus" Lustre, "vhd" VHDL;
    /// any other throws "Unknown source type: PATH.".
    CompilationUnit* compileFile(const std::string& path);
    /// An open document, from what it gives the compiler to read
    /// (`Source::getCompileInput`): a schematic's text or a Lustre text.
    CompilationUnit* compileSource(Source* source);
    CompilationUnit* compileXmlStream(std::istream& stream, const std::string& path);
    CompilationUnit* compileSchematic(const XmlElement& root, const std::string& path);
    CompilationUnit* compileLustre(const std::string& text, const std::string& path);
    CompilationUnit* compileVhdl(const std::string& text, const std::string& path);
    /// The compile of `path` could not read it (the error said why): its
    /// unit, an empty one when it has none, stands as failed.
    void noteUnreadable(const std::string& path);

    /// What a compile of the text reads, as a number that tells texts apart.
    /// A Lustre text's byte-order mark and line ends do not count: the tab
    /// that shows the file holds neither, and the compile reads the same.
    static uint64_t textFingerprint(std::string_view text, CompileForm form);
    /// The fingerprint of what a compile of the open document would read;
    /// 0 for one the compiler cannot read.
    static uint64_t textFingerprint(const Source& source);

    /// Translates the `schematic` element of a document into one node that
    /// the caller owns, reporting to the compiler's messages (see
    /// SchematicTranslator for the translation and its messages).
    std::unique_ptr<Node> schematicToNode(const XmlElement& root, const std::string& path);
    /// The type an interface block instance gives its signal (SchematicTranslator::ioBlockType).
    static std::string ioBlockType(const XmlElement& instance);

    // ---- Nodes and units ----
    Node* findNode(const std::string& name) const;
    std::size_t getNodeCount() const { return m_nodes.size(); }
    Node* getNode(std::size_t i) const { return m_nodes[i].get(); }
    std::size_t getUnitCount() const { return m_units.size(); }
    CompilationUnit* getUnit(std::size_t i) const { return m_units[i].get(); }
    CompilationUnit* findUnit(const std::string& path) const;
    /// The unit that lists the node, or null.
    CompilationUnit* findUnitOf(const Node* node) const;

    /// Takes the node; replaces the node of the same name in place (deleting
    /// it and dropping it from the unit that listed it) or appends; then
    /// `rebindCallers`.
    void addNode(std::unique_ptr<Node> node);
    /// Takes the unit; a unit of the same path is deleted (its nodes stay) and
    /// the new one takes its place in the list. Returns the unit.
    CompilationUnit* addUnit(std::unique_ptr<CompilationUnit> unit);
    /// `bindCall` for every equation with the compiler's messages; true when all succeeded.
    bool bindCalls(Node& node);
    /// Finds the called node of an unbound call by name, then resolves the
    /// bindings; when they do not fit the node found, the call is left
    /// unbound as refused (`Equation::refuseCall`).
    bool bindCall(Equation& equation, CompilerMessages& messages);
    /// Unbinds and binds again every call of `nodeName`, then infers the
    /// types of each caller whose calls are all bound afresh from their
    /// declared types. When that changes a caller's port types, the callers
    /// of that caller are rebound in turn (each node once).
    void rebindCallers(const std::string& nodeName);

    /// Every unit, in order, when some node has an unbound call; else none.
    void getUnitsToRecompile(std::vector<const CompilationUnit*>& units) const;
    /// The same as source paths.
    void getUnitsToRecompile(std::vector<std::string>& paths) const;
    /// Every call of `nodeName`, in node order, then equation order.
    void findUsages(const std::string& nodeName, std::vector<const Equation*>& calls) const;
    /// Every call of `nodeName` in the nodes the units left out, in unit order, with its unit.
    void findLeftOutUsages(const std::string& nodeName,
                           std::vector<std::pair<const CompilationUnit*, const Equation*>>& calls) const;
    /// Each unit, once and in unit order, one of whose nodes calls
    /// `nodeName`, the nodes it left out included.
    void findUnitsUsing(const std::string& nodeName, std::vector<const CompilationUnit*>& units) const;
    /// The node's name changes; its callers keep their callee names and
    /// bound node. A name another node carries throws "Node NAME already exists.".
    void renameNode(const std::string& oldName, const std::string& newName);
    /// Every call of `oldName` calls `newName` instead and stays bound as it
    /// was (in the nodes the units left out too): the callers' texts were
    /// rewritten to call the new name, so that a later rename or search
    /// finds them under it.
    void renameCalls(const std::string& oldName, const std::string& newName);
    /// Renames the node's signal (when present and the new name is free), then rebinds its callers.
    void renamePort(const std::string& nodeName, const std::string& oldSignal, const std::string& newSignal);
    /// Deletes the node (nothing when none); its callers are left unbound.
    void removeNode(const std::string& name);
    /// Forgets the unit of the path; its nodes stay.
    void removeUnit(const std::string& path);
    /// The unit of `oldPath` becomes the unit of `newPath` (its file was saved
    /// under that name); a unit `newPath` had before is forgotten, its nodes stay.
    void renameUnit(const std::string& oldPath, const std::string& newPath);
    /// Deletes every node and unit and clears the messages; the generators stay.
    void clear();

    CompilerMessages& getMessages() { return m_messages; }
    /// Errors met by the compiles themselves: those that a compile meets in
    /// the callers of its nodes in other files, checked again against them,
    /// belong to the callers' files and are not counted (they fail those
    /// files' units instead). A caller in the file being compiled, placed
    /// before the node it calls, is the file's own. Only the difference of
    /// two readings means anything (it counts on across a clear).
    uint32_t ownErrorsMet() const { return m_messages.errorsMet() - m_callerErrorsMet; }
    /// Of those, the nodes left out as another file's block bears their
    /// name (2016); as `ownErrorsMet`, only a difference means anything.
    uint32_t leftOutMet() const { return m_leftOutMet; }
    void clearMessages() { m_messages.clear(); }

    /// Walks a location inside a flattened node down to the innermost node:
    /// with nodeName "Top" and path "c1/c2/e", where c1 calls A and c2 in A
    /// calls B, gives nodeName "B" and path "e". A path without "/" stays.
    /// A node or call equation that does not exist throws an internal error.
    void simplifyLocation(std::string& nodeName, std::string& path) const;
    /// The listing of every node, in order.
    void dumpNodes(std::ostream& out) const;

    // ---- Code generators ----
    void addCodeGenerator(std::unique_ptr<CodeGenerator> generator);
    std::size_t getCodeGeneratorCount() const { return m_generators.size(); }
    CodeGenerator* getCodeGenerator(std::size_t i) const { return m_generators[i].get(); }
    CodeGenerator* findCodeGenerator(const std::string& name) const;
    void setProjectFolder(const std::string& folder);

private:
    /// What every schematic and Lustre node gets after reading: its calls
    /// bound, the input, constant and output checks, type inference and the
    /// removal of unused equations. True when the binding and the checks passed.
    bool checkNode(Node& node);
    /// True, with 2016, when the name holder gives the node's name to
    /// another file than `path`.
    bool nameTakenElsewhere(const Node& node, const std::string& path);
    /// 2017 when `node`, about to be added from `path`, replaces a node of
    /// its name that another file lists, or that `current` (the unit of this
    /// compile, null before it is registered) lists already: a file that
    /// defines it twice.
    void noteRedefinition(const Node& node, const std::string& path, const CompilationUnit* current);
    /// Deletes the 3024 warnings from message `from` on whose call, bound
    /// again since, no longer drops what they say.
    void dropStaleOutputWarnings(std::size_t from);
    /// The names of the nodes that the unit of `path` lists now.
    std::vector<std::string> namesListedFor(const std::string& path) const;
    /// Registers a new, empty unit of `path`; the names of the nodes that the
    /// path's previous unit listed go to `previousNames`.
    CompilationUnit* beginUnit(const std::string& path, std::vector<std::string>& previousNames);
    /// Deletes the nodes a recompiled unit used to define and defines no more.
    void dropUndefinedNodes(const std::vector<std::string>& previousNames);
    /// Appends the node to the unit's list and records the unit as its owner.
    void listInUnit(CompilationUnit* unit, Node* node);
    void unlistFromUnit(Node* node);
    void indexCalls(Node* node);
    void unindexCalls(Node* node);
    /// Callers of `nodeName` in node order.
    std::vector<Node*> callersOf(const std::string& nodeName) const;
    void reindexNodesFrom(std::size_t position);
    /// Before `node` is deleted: the calls bound to it under a name it had
    /// before `renameNode` (callers keep the name they were bound under) are
    /// unbound. Returns those names, whose callers are rebound once it is gone.
    std::vector<std::string> releaseRenamedCallers(const Node* node);
    /// Copies the warnings of `messages` (a list of its own) to the compiler's messages.
    void keepWarnings(const CompilerMessages& messages);
    /// One round of `rebindCallers`: the callers whose port types changed are appended to `changed`.
    void rebindCallersOnce(const std::string& nodeName, std::vector<std::string>& changed);

    std::vector<std::unique_ptr<Node>> m_nodes;
    std::unordered_map<std::string, std::size_t> m_nodeIndex;
    /// Callee name -> the nodes that call it (each once).
    std::unordered_map<std::string, std::vector<Node*>> m_callers;
    /// Node -> the names it calls, as indexed (each once).
    std::unordered_map<const Node*, std::vector<std::string>> m_calleesOf;
    /// Node -> the names it had before `renameNode` gave it its current one.
    std::unordered_map<const Node*, std::vector<std::string>> m_formerNames;
    std::vector<std::unique_ptr<CompilationUnit>> m_units;
    std::unordered_map<const Node*, CompilationUnit*> m_unitOf;
    std::vector<std::unique_ptr<CodeGenerator>> m_generators;
    CompilerMessages m_messages;
    /// The own errors that fail a file: all but a node left out (2016), as
    /// the file's other nodes compile as usual (`CompilationUnit::failed`).
    uint32_t failingErrorsMet() const { return ownErrorsMet() - m_leftOutMet; }

    /// Errors met that are no compile's own: see `ownErrorsMet`.
    uint32_t m_callerErrorsMet = 0;
    /// Nodes left out (2016): see `leftOutMet`.
    uint32_t m_leftOutMet = 0;
    /// The unit of the Lustre or VHDL compile under way, whose callers' errors are its own.
    const CompilationUnit* m_compiling = nullptr;
    NameHolder m_nameHolder;
    ConstantDefaults m_constantDefaults;
    LustreParser m_lustreParser;
    VhdlParser m_vhdlParser;
};
