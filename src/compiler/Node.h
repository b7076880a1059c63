#pragma once
/// The compiled form of one schematic, Lustre node or VHDL entity: a named
/// set of typed signals (`Variable`) and of equations (`Equation`) that
/// compute them.
///
/// A node owns its signals and equations. `inputs` lists the signals of kind
/// `Input` and `Constant`, `outputs` those of kind `Output`, both in order of
/// addition; no two signals share a name. Signals and equations share one
/// name space (`hasName`, `makeUniqueName`); equation names may repeat.
///
/// Look-ups by name go through hash indexes that every operation here keeps
/// in step with the lists, so readers and passes on nodes of 100,000 signals
/// stay linear. Change names, kinds and membership only through the node.
///
/// The per-type table (`TypeInfo`) is a cache that the simulator and the
/// code generators read: the signals of one type text are numbered densely,
/// inputs first, then outputs, locals, hidden, constants and auxiliaries,
/// each kind in signal order. A node with a (Input, int), b (Local, real),
/// c (Output, int), d (Input, int) has "int" {2,1,0,0,0,0} with the slots
/// a 0, d 1, c 2, and "real" {0,0,1,0,0,0} with b 0.

#include "compiler/NameIndex.h"
#include "compiler/NodeArena.h"
#include "compiler/Operation.h"
#include "compiler/Variable.h"
#include "foundation/UniqueNames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CompilerMessages;
class Equation;
struct MessagePlace;
enum class MessageKind : int32_t;

/// For one type text of a node, its number of signals of each kind.
struct TypeInfo {
    std::string typeName;
    std::array<int32_t, 6> counts{}; ///< indexed by `VariableKind`
};

class Node {
public:
    Node();
    explicit Node(const std::string& name);
    /// `native`: an entity read from VHDL, whose behaviour lies outside the compiler.
    Node(const std::string& name, bool native);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    bool isNative() const { return m_native; }

    std::size_t getEquationCount() const { return m_equations.size(); }
    /// How many of the equations are calls, and how many identities: the
    /// passes that look for nothing else pass over a node without them.
    std::size_t getCallCount() const { return m_callCount; }
    std::size_t getIdentityCount() const { return m_identityCount; }
    Equation* getEquation(std::size_t i) const { return m_equations[i].get(); }
    std::size_t getVariableCount() const { return m_variables.size(); }
    Variable* getVariable(std::size_t i) const { return m_variables[i].get(); }
    std::size_t getInputCount() const { return m_inputs.size(); }
    Variable* getInput(std::size_t i) const { return m_inputs[i]; }
    std::size_t getOutputCount() const { return m_outputs.size(); }
    Variable* getOutput(std::size_t i) const { return m_outputs[i]; }

    /// Room for that many more equations and signals without growing the
    /// lists and the index, for passes that know how many they will add.
    void reserve(std::size_t equations, std::size_t signalCount);

    // ---- Equations ----
    /// A primitive for this node, to be added: in the room for copies while
    /// there is some left (a flattened copy reserves it), else on the heap.
    std::unique_ptr<Equation> createEquation(Operation operation, std::string_view name);
    std::unique_ptr<Equation> createEquation(Operation operation, CompactText name);
    /// Appends an equation built for this node; one of another node throws an internal error.
    Equation* addEquation(std::unique_ptr<Equation> equation);
    /// Appends a new equation of the operation named `makeUniqueName(base,
    /// true)`: the name is sought and placed with one search of the index
    /// (a reader makes one at every operator of an expression).
    Equation* addNumberedEquation(Operation operation, const std::string& base);

    /// While a reader builds the node: the names of the equations that
    /// `addNumberedEquation` and of the signals that `addVariableNamedAfter`
    /// add are held, and go into the index together, where one by one each
    /// would wait for a search of an index far larger than the caches.
    /// Whatever else reads or changes the index or the lists takes the held
    /// names in first, so that nothing can tell them from names added at
    /// once. Searches that only read still show that a name is new: nothing
    /// in the index has it, and no held name can be it (a numbered name is
    /// new by its number; `freed`, which would give one back, takes the held
    /// names in first).
    /// With `searchSignals` false the caller knows that nothing in the node
    /// can bear a name `addVariableNamedAfter` will be given: those are held
    /// without a search.
    ///
    /// What the caller must keep to, so that the node behaves as one that
    /// holds nothing: while names are held, each name given to
    /// `addVariableNamedAfter` ends in no digit (the held equations' names
    /// are numbered) and is not given again; with `searchSignals` false,
    /// moreover nothing in the node carries it. A reader keeps to it by
    /// naming each hidden signal after its equation's new numbered name with
    /// a suffix no declared name ends in, and by never dropping an equation
    /// once it has given its hidden signal: dropping gives the name back, the
    /// next equation is given it again, and so would its hidden signal be.
    /// Held without a search, that signal would lie beside the first, and
    /// taking them in would end in "The name carries a signal already.".
    /// Builds with `QUENTA_CHECK_INVARIANTS` report such a name where it is
    /// given, and check the index against the held names after every change.
    void holdNewNames(bool searchSignals);
    /// Holds no new names. Those held go in when something first needs
    /// them, as the type table is made when first asked for: most nodes
    /// read are checked and copied for simulation without a search that
    /// could miss, and a node is used by one thread at a time.
    void endHoldingNames();
    void swapEquations(std::size_t i, std::size_t j);
    /// Takes the equation out of the list and hands it back; null when it is
    /// not here. It must not outlive the node: deleting it asks the node
    /// whether it lies in the room for copies (`m_equationRoom`).
    std::unique_ptr<Equation> removeEquation(Equation* equation);
    /// Deletes, in one sweep, every equation the predicate selects; the others keep their order.
    void deleteEquations(const std::function<bool(Equation&)>& selected);
    /// How far the equations, the signals and the notes of a node being
    /// built reach, so that what a reader builds after it can be taken back.
    struct BuildMark {
        std::size_t equations = 0;
        std::size_t variables = 0;
        std::size_t expressionNotes = 0;
        std::size_t equationNotes = 0;
    };
    BuildMark buildMark() const;
    /// Deletes every equation and signal listed after the mark and what was
    /// noted of them, at the cost of what it deletes: the parts of a right
    /// side that a reader refused. They must be read by nothing listed before
    /// the mark.
    void dropBuiltSince(const BuildMark& mark);

    // ---- Signals ----
    /// Creates the signal, or converts or returns an existing one of that
    /// name: an `Input` or `Output` request turns an existing `Local` or
    /// `Hidden` signal into that kind; `Local` and `Hidden` requests return any
    /// existing signal; other clashes throw an internal error.
    Variable* addVariable(std::string_view name, VariableKind kind) {
        return addVariable(NameKey(name), kind);
    }
    /// The same for a name that may be scoped: a new signal keeps it so.
    Variable* addVariable(const NameKey& name, VariableKind kind);
    Variable* addInput(std::string_view name) { return addVariable(name, VariableKind::Input); }
    Variable* addOutput(std::string_view name) { return addVariable(name, VariableKind::Output); }
    Variable* addLocal(std::string_view name) { return addVariable(name, VariableKind::Local); }
    Variable* addConstant(std::string_view name) { return addVariable(name, VariableKind::Constant); }
    Variable* addAuxiliary(std::string_view name) { return addVariable(name, VariableKind::Auxiliary); }
    /// A new signal of that name, or null when a signal has the name (an
    /// equation of that name is no clash): a declaration, with one search.
    Variable* addVariableIfNew(std::string_view name, VariableKind kind);
    /// A new signal named `makeUniqueName(name, false)`: the name itself
    /// when nothing carries it, as with a reader's hidden signals.
    Variable* addVariableNamedAfter(const std::string& name, VariableKind kind);
    /// Gives a signal a new name; false (and no change) when another signal has it.
    bool renameVariable(Variable* variable, const std::string& name);
    /// Deletes, in one sweep, every signal the predicate selects, from all
    /// lists. Bindings that name them are the caller's business.
    void deleteVariables(const std::function<bool(Variable&)>& selected);

    /// A hint that the name is about to be searched for or added: its place
    /// in the index is fetched from memory meanwhile.
    void prefetchName(const NameKey& name) const { m_names.prefetch(name); }
    void prefetchName(std::string_view name) const { m_names.prefetch(NameKey(name)); }
    /// The next step for a name whose place `prefetchName` fetched a while before.
    void prefetchNamed(std::string_view name) const { m_names.prefetchCarrier(name); }

    // ---- Finding (whole, case-sensitive names) ----
    Variable* findVariable(std::string_view name) const;
    /// The first equation in the current order with that name, or null.
    Equation* findEquation(std::string_view name) const;
    /// True when a signal or an equation has the name.
    bool hasName(std::string_view name) const;
    /// Position in the signal list; `getVariableCount()` when no signal has the name.
    std::size_t getVariableIndex(std::string_view name) const;
    /// The first equation with a binding of any kind whose actual is the signal's name.
    Equation* findEquationUsing(const Variable* variable) const;
    bool callsNode(const std::string& nodeName) const;
    /// Appends every call of `nodeName`, in equation order.
    void collectCalls(const std::string& nodeName, std::vector<Equation*>& calls) const;
    /// True when every node call has its called node.
    bool isResolved() const;

    /// A name no signal or equation carries. Without `force` a free name is
    /// returned as it is. Otherwise trailing digits are stripped ("Unnamed"
    /// when nothing is left) and the first free number is appended: x gives
    /// x1, x1 gives x2 when x1 is taken, 12 with `force` gives Unnamed1.
    std::string makeUniqueName(const std::string& name, bool force) const;

    // ---- Per-type table ----
    std::size_t getTypeInfoCount() const;
    /// An index at or above the count throws an internal error.
    const TypeInfo& getTypeInfo(std::size_t i) const;
    /// Signals of that type and kind (`allVariableKinds` for every kind); 0 for an unused type.
    int32_t countVariables(const std::string& typeName, int kind) const;
    int32_t countVariables(std::size_t typeIndex, int kind) const;
    /// The first slot of `kind` in the storage of the type; 0 for an unused type.
    int32_t getVariableOffset(const std::string& typeName, int kind) const;
    int32_t getVariableOffset(std::size_t typeIndex, int kind) const;
    /// Rebuilds the table and every signal's type index and slot when stale.
    void computeTypeInfo() const;
    bool isTypeInfoValid() const { return m_typeInfoValid; }
    void invalidateTypeInfo() { m_typeInfoValid = false; }

    /// Writes the node, its signals and its equations as text, each line begun with `prefix`.
    void dump(std::ostream& out, const std::string& prefix) const;

    // ---- Node checks: each reports to `messages` and returns true when it found nothing ----
    bool checkInputsBound(CompilerMessages& messages);
    bool checkConstants(CompilerMessages& messages);
    bool checkTargetsDeclared(CompilerMessages& messages);
    bool checkPortTypes(CompilerMessages& messages);
    /// The first output that no equation mentions (2002). With
    /// `refusedAreSourced`, the targets of the equations a reader refused
    /// (`noteRefusedTarget`) count as mentioned: the reader's message is
    /// the one to read, and this one would follow from it.
    bool checkOutputs(CompilerMessages& messages, bool refusedAreSourced = false);
    /// A target of an equation whose right side the reader refused.
    void noteRefusedTarget(std::string_view target) { m_refusedTargets.emplace_back(target); }
    /// For each equation `bind` (the caller's binding, which reports to the
    /// list given), then its part of `checkInputsBound`, `checkConstants` and
    /// `checkTargetsDeclared`,
    /// and at the end `checkOutputs` (with the refused targets as sourced),
    /// all in one walk over the equations:
    /// true when they all passed and nothing was reported. False at the
    /// first finding, reported nowhere; the caller then runs them one after
    /// the other over the whole node, which reports in their order. What the
    /// walk did before it stopped, they do again to the same effect.
    /// With `unused`, when the walk went over every equation: whether it met
    /// one whose output is not wired (`removeUnusedEquations`), so that
    /// the removal need not walk the equations again.
    bool passesFirstChecks(const std::function<bool(Equation&, CompilerMessages&)>& bind,
                           bool* unused = nullptr);
    /// Node calls without called node (2007): a call the reader noted is
    /// named by its callee and the expression as written, with the place of
    /// the message at that expression, so that a click leads there. A call
    /// whose bindings the node of its name refused fails the check without
    /// a message of its own: its binding said why (3014 to 3016).
    bool checkEquationsResolved(CompilerMessages& messages);
    /// Outputs that some equation reads and none writes (2013), named with
    /// the expression of their first read; an output no equation mentions is
    /// `checkOutputs`' to report, and a target of a refused equation is not
    /// reported (the reader's message is the one to read).
    bool checkOutputsWritten(CompilerMessages& messages);
    /// Signals whose type is not resolved (2008).
    bool checkTypesResolved(CompilerMessages& messages);
    /// Primitive bindings that found no formal port (3014, 3015, 3016).
    bool checkBindingsResolved(CompilerMessages& messages);
    /// Type inference to its fixed point. Passes over the equations repeat
    /// until one changes no type; only the equations that read or write a
    /// changed signal are applied again, with the types and messages that
    /// applying every equation in every pass gives. With x0 : int and the
    /// equations x2 = x1 + x1; x1 = x0 + x0 (in that order), pass 1 types x1,
    /// pass 2 types x2 and pass 3 changes nothing. Types only narrow, so it
    /// ends. An integer constant of the reader that no rule typed (31 = 32,
    /// real(3)) is then an int, as the simulator reads it, and inference
    /// runs again from there. Marks the node when a typing rule reported an
    /// error (`hasTypeErrors`). Returns the number of passes.
    int resolveTypes(CompilerMessages& messages);
    /// Type inference from the declared types, with the types and messages a
    /// new compile of the node would give: a caller is typed again this way
    /// when a node it calls changed. The equations `removeUnusedEquations`
    /// took out of a caller typed signals that remain (a Sqrt whose output
    /// is unwired makes its input real), so a caller keeps them aside and
    /// they take part here, in their old places, and nowhere else.
    int retypeFromDeclared(CompilerMessages& messages);
    /// The text a reader read the node from, shared by the nodes of that
    /// text, for `noteExpression`.
    void setSourceText(std::shared_ptr<const std::string> text) { m_sourceText = std::move(text); }
    /// The file that text came from, for messages that point into it.
    void setSourceFile(std::string path) { m_sourceFile = std::move(path); }
    const std::string& getSourceFile() const { return m_sourceFile; }
    /// Where the reader read the node's name in its file, for a message
    /// about the definition as a whole (a node defined twice).
    void setDefinitionPlace(int32_t line, int32_t column, int32_t length) {
        m_definitionLine = line;
        m_definitionColumn = column;
        m_definitionLength = length;
    }
    /// That place in the file `path` (the file the node was compiled from);
    /// line 0 when the node was not read from a text (a schematic).
    MessagePlace placeOfDefinition(const std::string& path) const;
    /// Notes where the declared signal `name` is written in its declaration.
    void noteDeclaration(std::string_view name, int line, int column, int length);
    /// Where the signal `name` was declared, as noted, also in a flattened
    /// copy (by the name its node gives it); an empty file name when it was not noted.
    MessagePlace placeOfDeclaration(std::string_view name) const;
    /// The signals that no equation drives, the inputs and constants aside,
    /// in signal order: what a simulation cannot compute.
    std::vector<const Variable*> undrivenSignals() const;
    /// Says of each of `signals` (from `undrivenSignals`; the elements of a
    /// split array once, by their array) that it is declared and never
    /// driven, as its node writes it, at its declaration: "Signal m is
    /// declared at line 2, column 5 but never driven in node f, called in
    /// expression 'f(x)' at line 7, column 7 of node t.". An error where the
    /// caller cannot go on, otherwise a warning.
    void reportUndriven(CompilerMessages& messages, int32_t id, MessageKind kind,
                        const std::vector<const Variable*>& signals) const;
    /// Where the expression of a noted equation begins (as `describeEquation`
    /// finds it), also in a flattened copy; an empty file name when it was not noted.
    MessagePlace placeOf(const Equation& equation) const;
    /// 2013 for `signal`, which `reader` reads and no equation drives: named
    /// as written, with the expression that reads it and its place.
    void reportNotDriven(CompilerMessages& messages, const Variable& signal, const Equation& reader) const;
    /// Notes where the expression that `hidden`, a hidden signal of this
    /// node, carries is written: from its first token to just after its last.
    void noteExpression(const Variable* hidden, int line, int column, int endLine, int endColumn);
    /// Notes where a reference kept as its text (an element or a range) is
    /// written, for the hidden signal that later reads it (`noteReadAs`).
    void noteReference(std::string_view text, int line, int column, int endLine, int endColumn);
    /// Notes `hidden` as carrying the reference `text` noted before, if it
    /// was, and `driver` (the equation that computes it, when given) as
    /// computing it: the note outlives `hidden` when a copy merges it away.
    void noteReadAs(const Variable* hidden, std::string_view text, const Equation* driver = nullptr);
    /// Where the expression that the hidden signal `variable` carries is
    /// written; an empty file name when it was not noted (or in a copy).
    MessagePlace placeOfSignal(const Variable& variable) const;
    /// How messages name a signal: "signal y", or for a hidden signal whose
    /// expression is noted, that expression as written with where it
    /// begins: "expression 'a + 1' at line 3, column 7" (long ones shortened).
    std::string describeSignal(const Variable& variable) const;
    /// Notes where the whole right side that `equation` computes is
    /// written, for an equation whose result no hidden signal carries.
    void noteEquation(const Equation* equation, int line, int column, int endLine, int endColumn);
    /// Notes where the target `name` of `equation` is written (the `y` of
    /// `y = x + 1;`); the reader notes only the targets that name no
    /// declared signal, for the message that says so.
    void noteTarget(const Equation* equation, std::string_view name, int line, int column, int endLine,
                    int endColumn);
    /// Where the target `name` of `equation` is written; an empty file name when it was not noted.
    MessagePlace placeOfTarget(const Equation& equation, std::string_view name) const;
    /// Notes where the constant that a previous value `pre` starts from is
    /// written (0 in 0 -> pre(x)), which the reader folded into it.
    void noteStart(const Equation* pre, int line, int column, int endLine, int endColumn);
    /// How messages name an equation: the expression it computes as
    /// written, as `describeSignal` words it, when the reader noted it;
    /// otherwise "equation E".
    std::string describeEquation(const Equation& equation) const;
    /// The start value of `pre` as written ("expression '0' at line 3,
    /// column 7"), or empty when it was not noted.
    std::string describeStart(const Equation& pre) const;

    // ---- Names of a flattened copy ----
    // A copy made by `flatten` remembers, for the prefix of each call it
    // expanded ("c1/", "c1/g2/"; the top node's is empty), which node that
    // call copied and what its reader noted, so that a message about a
    // copied signal or equation names it as it stands in its node's text,
    // after that node's source is gone. In any other node these give the
    // node's own names.
    /// The name of the node whose text wrote `name`, a signal or equation
    /// name of this node: "f" for "c1/b" when c1 calls f.
    const std::string& writtenNodeName(std::string_view name) const;
    /// `name` as that node writes it: "b" for "c1/b".
    std::string_view writtenName(std::string_view name) const;
    /// For a name inside an expanded call: ", called in expression 'f(x)'
    /// at line 9, column 7 of node t", one such part for each call from the
    /// inside out; empty for a name of the top node.
    std::string describeCalls(std::string_view name) const;
    /// The signal the user wrote that the result of `equation` feeds: its
    /// output, or, for an intermediate result of an expression, the first
    /// signal the user named that it flows into within the same node
    /// (through the equations that read it). Null when there is none.
    const Variable* fedSignal(const Equation& equation) const;
    /// A reference text that names no signal for a reason the reader found
    /// (a range beyond its array): the look-ups report `reason` for it
    /// instead of an unknown signal, with the equation that reads it.
    void refuseReference(std::string text, std::string reason);
    /// The reason given for `text`, or null.
    const std::string* refusalOf(std::string_view text) const;
    /// A fault of the sheet the node was translated from that left the
    /// node whole (1008: a port that a wire and a constant of its name both
    /// give a value, the wire bound), with the equation and signal its
    /// message names. The translator reports it; `checkRecursive` reports it
    /// again, so that Simulate and Generate Code stop at it also when the
    /// sheet is not compiled again.
    void keepSheetFault(int32_t id, std::string text, std::string equation, std::string signal);
    /// True when the latest type inference reported a type error (3017,
    /// 3019 to 3023): the node must not be simulated or generated.
    bool hasTypeErrors() const { return m_typeErrors; }
    void markTypeErrors() { m_typeErrors = true; }
    /// Recursion (2006) and every check above, for this node and every node
    /// it calls, each node examined once. When A calls B and B calls A, the
    /// check of A reports "Recursion in node A." with the detail lines
    /// "called by B in E" and "called by A in F", E and F the calls as
    /// `describeEquation` names them, each line at its call. The checks of a node with an unbound
    /// call are skipped (2007), but its bound calls are still examined; a
    /// node marked with type errors reports them again, and so does a node
    /// with faults kept from its sheet.
    bool checkRecursive(CompilerMessages& messages);
    /// Recursion only.
    bool checkRecursiveShallow(CompilerMessages& messages);

    // ---- Back-end passes, defined by the pass units ----
    /// A new node without calls holding the whole call hierarchy; null after
    /// an error (2006, or a hierarchy too large to copy).
    [[nodiscard]] std::unique_ptr<Node> flatten(CompilerMessages& messages);
    static void addSubNodesRecursive(Node* source, Node* flat);
    /// True when it reported no error.
    [[nodiscard]] bool scalarize(CompilerMessages& messages);
    /// Takes out the equations other than calls whose output is not wired
    /// (a schematic block's unconnected output); one whose target names no
    /// signal stays, as the fault that the checks report.
    void removeUnusedEquations();
    void removeIdentities();
    void foldStartValues();
    /// True when every equation found its place and every signal it drives;
    /// false after a loop, an undriven signal or an unknown one.
    [[nodiscard]] bool causalitySort(CompilerMessages& messages);
    bool findCausalityLoop(std::size_t start, Equation* equation, std::vector<Variable*>& path);

private:
    friend class Variable;
    friend class Equation;
    friend struct std::default_delete<Equation>;

    void typeChanged(Variable* variable);
    /// One type inference to its fixed point (`resolveTypes`); the passes.
    int inferTypes(CompilerMessages& messages);
    /// Types as int the reader's integer constants that inference left
    /// untyped; true when it typed one.
    bool settleConstantTypes();
    /// The text "any", which every signal starts with.
    static const std::string& anyType();
    /// This node's one copy of a text that many of its signals or equations
    /// carry (types, callee names), for them to share.
    const std::string& internText(const std::string& text);
    /// The same for an owner that may be missing.
    static const std::string& internedText(Node* owner, const std::string& text);
    void nameFreed(const NameKey& name) const;
    /// Tells the numbering that a name was given (`UniqueNames::claimed`),
    /// writing out a scoped one only when the numbering waits for a claim.
    void nameClaimed(const NameKey& name);
    /// `addVariable` and `addEquation` for names known to be new and
    /// distinct, as a node's own are when it is flattened: no search, the
    /// name noted in `batch` for the index to take in (`NameIndex::add`).
    /// `name` is the new name, read where the caller has it at hand. The
    /// signal and its long name lie in the node's arena; it takes the type
    /// texts of `sameTypes`, a signal of this node, or "any" without one.
    Variable* addNewVariable(std::string_view name, VariableKind kind, const Variable* sameTypes,
                             NameBatch& batch);
    /// A new signal in the lists, its name not yet in the index.
    Variable* listVariable(const NameKey& name, VariableKind kind);
    /// Lists a signal just created for this node.
    Variable* listCreated(std::unique_ptr<Variable>&& created);
    Equation* addNewEquation(std::unique_ptr<Equation> equation, std::string_view name, NameBatch& batch);
    void addEquationName(Equation* equation);
    void removeEquationName(Equation* equation);
    /// Drops what `noteEquation` and `noteStart` noted of the equations
    /// about to go, which `going` tells.
    void forgetNotes(const std::function<bool(const Equation*)>& going);
    void removeVariableName(Variable* variable);
    /// True when removing that many names is faster in one sweep of the index.
    bool isBulkRemoval(std::size_t count) const;
    /// `deleteEquations` and `deleteVariables` in that order, their names
    /// leaving the index together (one sweep for both). Either selection may be empty.
    void deleteEquationsAndVariables(const std::function<bool(Equation&)>& equations,
                                     const std::function<bool(Variable&)>& variables,
                                     std::vector<std::unique_ptr<Equation>>* setAside = nullptr);
    /// Takes the selected equations out of the list, marked as unlisted; their names stay indexed.
    std::vector<std::unique_ptr<Equation>> unlistEquations(const std::function<bool(Equation&)>& selected);
    /// The same for signals, which also leave the input and output lists;
    /// bindings that knew them keep their names as text.
    std::vector<std::unique_ptr<Variable>> unlistVariables(const std::function<bool(Variable&)>& selected);
    /// Appends an equation, numbered and counted by its kind.
    Equation* listEquation(std::unique_ptr<Equation> equation);
    void countKind(const Equation& equation, int step);
    /// An equation other than a call without a binding of its output.
    static bool drivesNothing(Equation& equation);
    /// Takes out of `unmentioned` the outputs the equation's bindings name:
    /// the one test of `checkOutputs` and of the walk of `passesFirstChecks`.
    void eraseMentionedOutputs(const Equation& equation, std::unordered_set<std::string_view>& unmentioned) const;
    void renumberEquations(std::size_t from);
    void renumberVariables(std::size_t from);
    bool checkCallHierarchy(CompilerMessages& messages, bool deep);
    bool runDeepChecks(CompilerMessages& messages);
    const TypeInfo* findTypeInfo(const std::string& typeName) const;

    std::string m_name;
    bool m_native = false;
    std::vector<std::unique_ptr<Equation>> m_equations;
    /// A caller's unused equations (`retypeFromDeclared`), each with its
    /// place in the list as it was typed, in that order. Unlisted, unnamed.
    std::vector<std::pair<std::size_t, std::unique_ptr<Equation>>> m_setAside;
    std::vector<std::unique_ptr<Variable>> m_variables;
    std::vector<Variable*> m_inputs;
    std::vector<Variable*> m_outputs;
    std::size_t m_callCount = 0;
    std::size_t m_identityCount = 0;

    /// Brought up to date with the held names when it is read.
    mutable NameIndex m_names;
    /// While names are held: the first equation and the first signal of the
    /// lists whose names are not in the index yet (all after them are held).
    static constexpr std::size_t notHolding = SIZE_MAX;
    bool m_holdingNames = false;
    bool m_searchHeldSignals = true;
    mutable std::size_t m_firstHeldEquation = notHolding;
    mutable std::size_t m_firstHeldVariable = notHolding;
    bool holdsNames() const {
        return m_firstHeldEquation < m_equations.size() || m_firstHeldVariable < m_variables.size();
    }
    /// Takes the held names into the index (holding goes on).
    void indexHeldNames() const {
        if (holdsNames()) {
            takeInHeldNames();
        }
    }
    void takeInHeldNames() const;
    /// After an equation or signal was listed, or some unlisted, with its
    /// name in the index at once: what comes next is held again.
    void holdFromHere() {
        m_firstHeldEquation = m_holdingNames ? m_equations.size() : notHolding;
        m_firstHeldVariable = m_holdingNames ? m_variables.size() : notHolding;
    }
    /// The frame of every change that reads or changes the whole index, or
    /// moves what the lists hold: the held names go in before it, and what
    /// is listed after it is held again. Only the two held ways of adding
    /// (`addNumberedEquation` and `addVariableNamedAfter` while holding) and
    /// the look-ups, which take the held names in when they must, go without.
    class IndexedChange {
    public:
        explicit IndexedChange(Node& node) : m_node(node) { node.indexHeldNames(); }
        IndexedChange(const IndexedChange&) = delete;
        IndexedChange& operator=(const IndexedChange&) = delete;
        /// Holds again what comes next; builds that check invariants then
        /// check the index (and so may throw).
        ~IndexedChange() noexcept(false);

    private:
        Node& m_node;
    };
    // The checks below do their work only in builds that define
    // QUENTA_CHECK_INVARIANTS; they are declared, and the node's members
    // are the same, in every build, so that code built either way links.

    /// Throws an internal error unless the index holds exactly the names of
    /// the equations and signals before the held ones, each held signal's
    /// name is carried by no other signal, and the held ranges lie in the
    /// lists. After every change of a small node; for a large one, once its
    /// changes since the last check come to an eighth of its size, so that
    /// reading a large node stays linear.
    void checkNamesAfterChange() const;
    void checkNames() const;
    /// A name `addVariableNamedAfter` is about to hold: it must end in no
    /// digit, and without a search nothing in the index may carry it.
    void checkNameToHold(std::string_view name) const;
    mutable std::size_t m_changesUnchecked = 0;
    /// Where the signals made by `addNewVariable` lie; it outlives them
    /// (the destructor deletes every signal first).
    NodeArena m_arena;
    /// Where the equations of a flattened copy lie, sized once for all of
    /// them: an allocation each cost as much as the rest of copying one.
    ObjectRoom m_equationRoom;
    /// The numbers `makeUniqueName` hands out.
    mutable UniqueNames m_uniqueNames;

    /// The shared texts, each once (their addresses stay put).
    std::unordered_set<std::string> m_sharedTexts;
    /// The shared text handed out last: texts come in runs (the signals of a
    /// copied node share a type), and one comparison then saves a look-up.
    const std::string* m_lastShared = nullptr;
    mutable std::vector<TypeInfo> m_typeInfos;
    mutable std::unordered_map<std::string, std::size_t> m_typeInfoIndex;
    mutable bool m_typeInfoValid = true;

    bool m_typeErrors = false;
    /// See `keepSheetFault`.
    struct SheetFault {
        int32_t id;
        std::string text;
        std::string equation;
        std::string signal;
    };
    std::vector<SheetFault> m_sheetFaults;
    /// See `noteExpression`: looked at only to word a message.
    struct ExpressionNote {
        const Variable* variable;
        int32_t line;
        int32_t column;
        int32_t endLine;
        int32_t endColumn;
    };
    std::shared_ptr<const std::string> m_sourceText;
    std::string m_sourceFile;
    int32_t m_definitionLine = 0;
    int32_t m_definitionColumn = 0;
    int32_t m_definitionLength = 0;
    /// See `noteDeclaration`: the declared locals, by name; looked at only to word a message.
    std::vector<std::pair<std::string, ExpressionNote>> m_declarationNotes;
    std::vector<ExpressionNote> m_expressionNotes;
    /// What a copy keeps of a node's notes: by name, since the node may go
    /// while the copy lives (CopiedNames in Node.cpp). Made when a copy first
    /// asks, and again after the notes changed.
    struct NotesByName;
    /// The place of a note of this node's text (or of a copied node's).
    static MessagePlace placeOfNote(const std::string& file, const ExpressionNote& note);
    mutable std::shared_ptr<const NotesByName> m_notesByName;
    std::shared_ptr<const NotesByName> notesByName() const;
    /// The nodes a flattened copy expanded, one per prefix (see `writtenNodeName`).
    struct CopiedFrame {
        /// The path of calls to the node, the prefix of its copies' names; none for the top node.
        NameScopeRef scope;
        std::shared_ptr<const NotesByName> notes;
        std::size_t prefixSize() const { return scope ? scope->size() : 0; }
    };
    std::vector<CopiedFrame> m_copiedFrames;
    /// The frames by their paths, searched for by text without writing the paths out.
    mutable std::unordered_map<NameKey, std::size_t, NameKeyHash> m_frameIndex;
    /// Called by the flattening for each node it copies, the top one first.
    void addCopiedFrame(const Node& source, NameScopeRef scope);
    /// The frame of a copied name; null in a node that is no copy.
    const CopiedFrame* frameOf(std::string_view name) const;
    MessagePlace placeOfCopy(const Equation& equation) const;
    /// `describeSignal` and `describeEquation` for a name of a copy.
    std::string describeCopied(std::string_view name, bool equation) const;
    /// See `noteRefusedTarget`; few.
    std::vector<std::string> m_refusedTargets;
    /// See `noteEquation` and `noteStart` (`variable` null), in the order
    /// noted; an equation deleted takes its notes along. One is noted for
    /// each equation a reader reads: a vector takes them at the cost of
    /// storing them, and the index by equation is made only when a message
    /// asks (`m_noteIndex`, made again after a change).
    struct EquationNote {
        const Equation* equation;
        bool start;
        ExpressionNote place;
    };
    std::vector<EquationNote> m_equationNotes;
    /// See `noteTarget`; few.
    struct TargetNote {
        const Equation* equation;
        std::string name;
        ExpressionNote place;
    };
    std::vector<TargetNote> m_targetNotes;
    mutable std::unordered_map<const Equation*, std::pair<int64_t, int64_t>> m_noteIndex;
    mutable bool m_noteIndexValid = false;
    /// The note of `equation`'s expression or start, or null.
    const ExpressionNote* findNote(const Equation& equation, bool start) const;
    /// The notes' expression as written, with where it begins.
    std::string quoteNote(const ExpressionNote& note) const;
    static std::string quoteNote(const std::string& sourceText, const ExpressionNote& note);
    /// Forgets the notes by name made from the notes before a change.
    void notesChanged() { m_notesByName.reset(); }
    /// The references kept as texts, with their places (`variable` null).
    std::vector<std::pair<std::string, ExpressionNote>> m_referenceNotes;
    /// See `refuseReference`; few, and looked at only for a text that names no signal.
    std::vector<std::pair<std::string, std::string>> m_refusedReferences;
    /// The list given to the latest `Equation::resolveTypes` of an equation
    /// here, for the look-ups that follow it (one per node, not per equation).
    CompilerMessages* m_typeMessages = nullptr;
    /// While type inference runs: the signals whose type changed, in order.
    std::vector<Variable*>* m_typeChanges = nullptr;
};
