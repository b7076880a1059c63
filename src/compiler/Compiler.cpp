// The compiler object: compiling sources and open documents into checked
// nodes, and keeping the nodes, their units and their code generators.

#include "compiler/Compiler.h"

#include "compiler/Arrays.h"
#include "compiler/CodeGenerator.h"
#include "compiler/Equation.h"
#include "compiler/MessageIds.h"
#include "compiler/Node.h"
#include "compiler/SchematicTranslator.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Project.h"
#include "foundation/Source.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"

#include <algorithm>
#include <sstream>
#include <unordered_set>

// Turns schematic XML, Lustre text and VHDL text into nodes and keeps the results consistent while
// files are compiled again, renamed or removed. A compile reads its source, translates or parses
// it into nodes, gives each node the name check and (VHDL aside) the node checks, and registers it
// through `addNode`, which binds the waiting or outdated calls of other nodes to it. Nodes are
// owned by `m_nodes`, or by a unit's `leftOut` when their name is refused. The units, the caller
// index and the bound calls hold plain pointers, so these are cleared or rebound whenever a node
// is replaced or removed.
CompilationUnit::CompilationUnit() = default;
CompilationUnit::~CompilationUnit() = default;

Compiler::Compiler() = default;

// `clear` empties the nodes, units, indexes and messages but leaves the generators registered, so
// the destructor has to drop them in a step of its own.
Compiler::~Compiler() {
    clear();
    m_generators.clear();
}

// ---- Compiling ----

CompilationUnit* Compiler::compileFile(const std::string& path) {
    const std::string extension = Project::getExtension(path);
    if (extension == "tvs") {
        // Read whole and bounded, as every document is.
        const std::string text = readBinaryFile(path, FileLimit::document);
        const std::unique_ptr<XmlElement> root = parseXmlText(text, path);
        CompilationUnit* unit = compileSchematic(*root, path);
        // The fingerprint can be set only now, because `compileSchematic` creates the unit. It is
        // taken from the very text that was parsed, not from a second read of the file.
        unit->readText = textFingerprint(text, CompileForm::SchematicXml);
        return unit;
    }
    if (extension == "lus") {
        // Every byte reaches the reader, which takes any in comments (a file
        // written in another encoding included) and names each elsewhere.
        return compileLustre(readBinaryFile(path, FileLimit::source), path);
    }
    if (extension == "vhd") {
        return compileVhdl(readTextFile(path), path);
    }
    throw ApplicationException("Unknown source type: " + path + ".");
}

// Compiles the text a document holds now rather than what is on disk; the path names the unit and
// the places in messages. The compile form decides the route, and Lustre text must also carry the
// "lus" extension. Whatever fits neither route, a document without a compile form included,
// throws.
CompilationUnit* Compiler::compileSource(Source* source) {
    const std::string path = source->getFilename();
    const CompileForm form = source->getCompileForm();
    if (form == CompileForm::SchematicXml) {
        const std::string text = source->getCompileText();
        const std::unique_ptr<XmlElement> root = parseXmlText(text, path);
        CompilationUnit* unit = compileSchematic(*root, path);
        unit->readText = textFingerprint(text, form);
        return unit;
    }
    if (form == CompileForm::LustreText && Project::getExtension(path) == "lus") {
        CompilationUnit* unit = compileLustre(source->getCompileText(), path);
        for (Node* node : unit->nodes) {
            std::ostringstream listing;
            node->dump(listing, "");
            Log::note(listing.str());
        }
        return unit;
    }
    throw ApplicationException("Unknown source type: " + path + ".");
}

CompilationUnit* Compiler::compileXmlStream(std::istream& stream, const std::string& path) {
    const std::unique_ptr<XmlElement> root = parseXmlDocument(stream, path);
    return compileSchematic(*root, path);
}

// Translation alone: the node is handed to the caller and registered nowhere, though messages
// about it do go to the compiler's list. The constant defaults are passed as a pointer, null when
// none are set.
std::unique_ptr<Node> Compiler::schematicToNode(const XmlElement& root, const std::string& path) {
    return SchematicTranslator(m_messages, m_constantDefaults ? &m_constantDefaults : nullptr)
        .translate(root, path);
}

std::string Compiler::ioBlockType(const XmlElement& instance) {
    return SchematicTranslator::ioBlockType(instance);
}

// An existing unit stays in place with its nodes, which remain compiled, and is only marked as
// failed. A path not seen before gets an empty unit, so that the failure has somewhere to be
// recorded. The zero fingerprint is the value `textFingerprint` gives a source without a compile
// form.
void Compiler::noteUnreadable(const std::string& path) {
    CompilationUnit* unit = findUnit(path);
    if (unit == nullptr) {
        auto empty = std::make_unique<CompilationUnit>();
        empty->path = path;
        unit = addUnit(std::move(empty));
    }
    unit->failed = true;
    unit->readText = 0;
}

uint64_t Compiler::textFingerprint(std::string_view text, CompileForm form) {
    // FNV-1a over the bytes as the compile reads them.
    uint64_t hash = 14695981039346656037ull;
    const auto take = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    // Only Lustre text is normalised below; other forms are hashed byte for byte, so a change of
    // line ends alone changes their fingerprint.
    if (form != CompileForm::LustreText) {
        for (const char c : text) {
            take(static_cast<unsigned char>(c));
        }
        return hash;
    }
    text.remove_prefix(byteOrderMarkLength(text));
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Line ends are folded to a single line feed. In "a\r\nb" the carriage return is skipped
        // because the line feed after it is taken on the next turn; in "a\rb" it is hashed as a
        // line feed itself. Both give the hash of "a\nb", and a carriage return that ends the text
        // counts as a line feed too.
        if (text[i] != '\r') {
            take(static_cast<unsigned char>(text[i]));
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            take('\n');
        }
    }
    return hash;
}

uint64_t Compiler::textFingerprint(const Source& source) {
    const CompileForm form = source.getCompileForm();
    return form == CompileForm::None ? 0 : textFingerprint(source.getCompileText(), form);
}

CompilationUnit* Compiler::compileSchematic(const XmlElement& root, const std::string& path) {
    // The error count is read before translation, so that errors met while reading the schematic
    // count towards the unit's failure as well as those of the checks.
    const uint32_t errorsBefore = failingErrorsMet();
    std::unique_ptr<Node> node = schematicToNode(root, path);
    const bool refused = nameTakenElsewhere(*node, path);
    if (!refused) {
        checkNode(*node);
    }

    // Must be read before `addUnit` below replaces this path's unit, since the list of what the
    // file defined last time goes with it.
    const std::vector<std::string> previousNames = namesListedFor(path);
    Node* added = node.get();
    auto unit = std::make_unique<CompilationUnit>();
    unit->path = path;
    if (refused) {
        unit->leftOut.push_back(std::move(node));
    } else {
        // The warning has to come before `addNode`, which destroys an older node of the same name:
        // the place of that older definition is read from it.
        noteRedefinition(*node, path, nullptr);
        addNode(std::move(node));
    }
    CompilationUnit* registered = addUnit(std::move(unit));
    if (!refused) {
        listInUnit(registered, added);
    }
    // A schematic that defined A and now defines B leaves A listed by no unit once the new unit is
    // in place, so A is removed here. Running this before `addUnit` would find A still listed by
    // the old unit and keep it.
    dropUndefinedNodes(previousNames);
    registered->failed = failingErrorsMet() != errorsBefore;
    return registered;
}

bool Compiler::checkNode(Node& node) {
    // A node that passes the first checks, as most do, is walked once for
    // them all; a node with findings runs them again one by one to report.
    bool unused = true;
    // The callback binds each call during the walk, with its findings going to the list the walk
    // passes in. Calls bound here stay bound, so when `bindCalls` runs after a failure it looks up
    // only those that still have no node.
    bool passed = node.passesFirstChecks(
        [this](Equation& equation, CompilerMessages& findings) { return bindCall(equation, findings); }, &unused);
    if (!passed) {
        // All five run, whatever the others find, and report in this order.
        const bool bound = bindCalls(node);
        const bool inputs = node.checkInputsBound(m_messages);
        const bool constants = node.checkConstants(m_messages);
        const bool targets = node.checkTargetsDeclared(m_messages);
        const bool outputs = node.checkOutputs(m_messages, true);
        passed = bound && inputs && constants && targets && outputs;
    }
    // An output that the node reads and never writes: said of this node, at
    // its compile (a caller's simulation would only meet it flattened).
    passed = node.checkOutputsWritten(m_messages) && passed;
    // Typing runs even for a node that failed the checks, and its errors do not enter the returned
    // value. The compile methods therefore take a unit's failure from the error count, not from
    // this result.
    node.resolveTypes(m_messages);
    // Typing changes no binding: what the walk saw still holds.
    if (unused) {
        node.removeUnusedEquations();
    }
    return passed;
}

// Asks the optional name holder whether another definition keeps this node's name. Without a
// holder function nothing is refused. When it returns true the error has already been reported,
// and the caller must put the node in `leftOut` instead of registering it.
bool Compiler::nameTakenElsewhere(const Node& node, const std::string& path) {
    if (!m_nameHolder) {
        return false;
    }
    const std::optional<std::string> holder = m_nameHolder(node.getName(), path);
    if (!holder) {
        return false;
    }
    // Positioned on the node left out, in its file: the node part of a
    // location would lead to the other definition, which is the one the name
    // stays with.
    const MessagePlace place = node.placeOfDefinition(path);
    // The file's other nodes compile as usual: the file has not failed.
    ++m_leftOutMet;
    m_messages.addPositionedError(MessageId::NodeNameTaken,
                                  "Node " + node.getName() + " of " + path + " is left out: block " +
                                      node.getName() + " of " + *holder +
                                      " bears that name. Give the node another name.",
                                  path, place.line, place.column, place.length);
    return true;
}

namespace {

/// "line 3, column 6" of a place, or nothing for a place without a line.
std::string lineAndColumn(const MessagePlace& place) {
    return place.line > 0 ? "line " + std::to_string(place.line) + ", column " + std::to_string(place.column)
                          : std::string();
}

/// "in F at line 3, column 6", or "in F" for a place without a line.
std::string fileAndPlace(const MessagePlace& place) {
    const std::string at = lineAndColumn(place);
    return "in " + place.fileName + (at.empty() ? std::string() : " at " + at);
}

} // namespace

// Warns when a node is about to replace one of another file, or an earlier one of the same file.
// `current` is the unit being filled, or null for a schematic, whose new unit is not registered
// yet. In that case the old node may still be listed by the path's previous unit, which the path
// comparison recognises as an ordinary recompile.
void Compiler::noteRedefinition(const Node& node, const std::string& path, const CompilationUnit* current) {
    const Node* old = findNode(node.getName());
    const CompilationUnit* unit = old != nullptr ? findUnitOf(old) : nullptr;
    // A node no file lists any more is one this path defined before its
    // compile began (a file compiled again replaces its own nodes), or one
    // given without a file.
    if (unit == nullptr || (unit != current && unit->path == path)) {
        return;
    }
    const MessagePlace earlier = old->placeOfDefinition(unit->path);
    const MessagePlace later = node.placeOfDefinition(path);
    std::string text = "Node " + node.getName() + " is defined twice";
    if (unit == current) {
        const std::string first = lineAndColumn(earlier);
        const std::string second = lineAndColumn(later);
        text += " in " + path +
                (first.empty() || second.empty() ? std::string(", and the later definition replaces the earlier.")
                                                 : ": at " + first + " and at " + second + ", which replaces it.");
    } else {
        text += ": " + fileAndPlace(earlier) + " and " + fileAndPlace(later) + ", which is compiled later and replaces it.";
    }
    // Placed on the definition that is used; no node in the location, which
    // would name the replaced one as much as this.
    m_messages.addWarning(MessageId::NodeDefinedTwice, text + " Give one of them another name.", nullptr, nullptr,
                          nullptr, later);
}

// Copies names rather than node pointers, because the nodes may be replaced and destroyed before
// `dropUndefinedNodes` goes through the list.
std::vector<std::string> Compiler::namesListedFor(const std::string& path) const {
    std::vector<std::string> names;
    if (const CompilationUnit* unit = findUnit(path)) {
        for (const Node* node : unit->nodes) {
            names.push_back(node->getName());
        }
    }
    return names;
}

// Registers an empty unit before the first node is parsed, so that nodes can be listed in it one
// at a time. From here on the path's former nodes belong to no unit but stay compiled, until a new
// definition replaces them or `dropUndefinedNodes` removes them.
CompilationUnit* Compiler::beginUnit(const std::string& path, std::vector<std::string>& previousNames) {
    previousNames = namesListedFor(path);
    auto unit = std::make_unique<CompilationUnit>();
    unit->path = path;
    return addUnit(std::move(unit));
}

namespace {

/// Names the unit of a compile under way for as long as the compile lasts.
class CompilingGuard {
public:
    CompilingGuard(const CompilationUnit*& slot, const CompilationUnit* unit) : m_slot(slot) { m_slot = unit; }
    // Runs on an exception from the parser too, so the slot cannot go on naming a unit whose
    // compile has ended. It goes back to null, not to an earlier value, so two guards on one slot
    // must not overlap.
    ~CompilingGuard() { m_slot = nullptr; }
    CompilingGuard(const CompilingGuard&) = delete;
    CompilingGuard& operator=(const CompilingGuard&) = delete;

private:
    const CompilationUnit*& m_slot;
};

} // namespace

CompilationUnit* Compiler::compileLustre(const std::string& text, const std::string& path) {
    const std::size_t messagesBefore = m_messages.size();
    const uint32_t errorsBefore = failingErrorsMet();
    std::vector<std::string> previousNames;
    CompilationUnit* unit = beginUnit(path, previousNames);
    unit->readText = textFingerprint(text, CompileForm::LustreText);
    const CompilingGuard compiling(m_compiling, unit);
    m_lustreParser.setText(text, path, &m_messages);
    // Each node is registered before the next is parsed. A call to a node defined further up is
    // thus bound in `checkNode`, while a call to one further down stays unbound until `addNode`
    // registers that node and rebinds its callers.
    while (std::unique_ptr<Node> node = m_lustreParser.parseNode()) {
        if (nameTakenElsewhere(*node, path)) {
            unit->leftOut.push_back(std::move(node));
            continue;
        }
        // Element references have to become slices before `checkNode`, which binds the inputs by
        // name and infers the types; after that the text "x[2]" would already have been looked up
        // as a signal.
        if (m_lustreParser.namedOperandsByText()) {
            lowerElementReferences(*node);
        }
        if (checkNode(*node)) {
            node->removeIdentities();
        }
        noteRedefinition(*node, path, unit);
        Node* added = node.get();
        addNode(std::move(node));
        listInUnit(unit, added);
    }
    dropUndefinedNodes(previousNames);
    // Only messages added by this compile are looked at; warnings from before `messagesBefore` are
    // kept whatever has become of their calls.
    dropStaleOutputWarnings(messagesBefore);
    unit->failed = failingErrorsMet() != errorsBefore;
    return unit;
}

void Compiler::dropStaleOutputWarnings(std::size_t from) {
    // A call said to drop outputs may be bound again later in the same file,
    // to a node of that name defined again: what it drops is said as bound last.
    m_messages.removeWarnings(from, [this](const CompilerMessage& message) {
        if (message.id != MessageId::OutputsDropped) {
            return false;
        }
        // A warning stays only while its caller and equation can still be found and the call, as
        // bound now, gives the same text. If the callee was defined again with other outputs the
        // texts differ, and the outdated warning goes.
        const Node* caller = findNode(message.nodeName);
        const Equation* call = caller != nullptr ? caller->findEquation(message.equationName) : nullptr;
        return call == nullptr || call->outputsDroppedText() != message.text;
    });
}

CompilationUnit* Compiler::compileVhdl(const std::string& text, const std::string& path) {
    const uint32_t errorsBefore = failingErrorsMet();
    std::vector<std::string> previousNames;
    CompilationUnit* unit = beginUnit(path, previousNames);
    // The form `None` makes the fingerprint cover the bytes as they stand, without the folding of
    // line ends done for Lustre text.
    unit->readText = textFingerprint(text, CompileForm::None);
    const CompilingGuard compiling(m_compiling, unit);
    m_vhdlParser.setText(text);
    while (std::unique_ptr<Node> node = m_vhdlParser.parse(&m_messages)) {
        if (nameTakenElsewhere(*node, path)) {
            unit->leftOut.push_back(std::move(node));
            continue;
        }
        // VHDL nodes are registered as the parser delivers them: neither `checkNode` nor the
        // lowering of element references runs on them here.
        noteRedefinition(*node, path, unit);
        Node* added = node.get();
        addNode(std::move(node));
        listInUnit(unit, added);
    }
    dropUndefinedNodes(previousNames);
    unit->failed = failingErrorsMet() != errorsBefore;
    return unit;
}

void Compiler::dropUndefinedNodes(const std::vector<std::string>& previousNames) {
    // A node the file used to define is now listed by no unit, unless this
    // compile or another file defined it again.
    for (const std::string& name : previousNames) {
        const Node* node = findNode(name);
        // Suppose a file defined A and B and now defines only A. The name A leads to the new node,
        // which has a unit, and is kept; B leads to the old node without one and is removed. A
        // name that is already gone, or that another file has taken over, is passed over.
        if (node != nullptr && findUnitOf(node) == nullptr) {
            removeNode(name);
        }
    }
}

// ---- Nodes and units ----

Node* Compiler::findNode(const std::string& name) const {
    const auto found = m_nodeIndex.find(name);
    return found != m_nodeIndex.end() ? m_nodes[found->second].get() : nullptr;
}

CompilationUnit* Compiler::findUnit(const std::string& path) const {
    for (const std::unique_ptr<CompilationUnit>& unit : m_units) {
        if (unit->path == path) {
            return unit.get();
        }
    }
    return nullptr;
}

CompilationUnit* Compiler::findUnitOf(const Node* node) const {
    const auto found = m_unitOf.find(node);
    return found != m_unitOf.end() ? found->second : nullptr;
}

// The unit's list and `m_unitOf` are two sides of one relation and have to change together: a node
// is in a unit's `nodes` exactly when the map leads from it to that unit.
void Compiler::listInUnit(CompilationUnit* unit, Node* node) {
    unit->nodes.push_back(node);
    m_unitOf[node] = unit;
}

void Compiler::unlistFromUnit(Node* node) {
    const auto found = m_unitOf.find(node);
    if (found == m_unitOf.end()) {
        return;
    }
    std::vector<Node*>& listed = found->second->nodes;
    listed.erase(std::remove(listed.begin(), listed.end(), node), listed.end());
    m_unitOf.erase(found);
}

void Compiler::indexCalls(Node* node) {
    std::vector<std::string>& callees = m_calleesOf[node];
    if (node->getCallCount() == 0) {
        return;
    }
    // Each callee is recorded once however often it is called. A node that calls F twice and G
    // once is listed once under F and once under G; a second entry would make it be rebound twice
    // and its calls be reported twice by `findUsages`.
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < node->getEquationCount(); ++i) {
        const Equation* equation = node->getEquation(i);
        if (equation->getOperation() == OP_NODE && seen.insert(equation->getCalleeName()).second) {
            m_callers[equation->getCalleeName()].push_back(node);
            callees.push_back(equation->getCalleeName());
        }
    }
}

void Compiler::unindexCalls(Node* node) {
    // The names recorded when the node was indexed, whatever its equations are now.
    const auto recorded = m_calleesOf.find(node);
    if (recorded == m_calleesOf.end()) {
        return;
    }
    for (const std::string& callee : recorded->second) {
        const auto found = m_callers.find(callee);
        if (found == m_callers.end()) {
            continue;
        }
        std::vector<Node*>& callers = found->second;
        callers.erase(std::remove(callers.begin(), callers.end(), node), callers.end());
        if (callers.empty()) {
            m_callers.erase(found);
        }
    }
    m_calleesOf.erase(recorded);
}

std::vector<Node*> Compiler::callersOf(const std::string& nodeName) const {
    std::vector<Node*> callers;
    const auto found = m_callers.find(nodeName);
    if (found == m_callers.end()) {
        return callers;
    }
    // A copy is returned, so a loop over the callers does not depend on the index staying
    // unchanged. It is sorted by position in `m_nodes`, which makes the order of rebinding and of
    // messages independent of the order in which calls were indexed.
    callers = found->second;
    auto position = [this](const Node* node) {
        const auto found = m_nodeIndex.find(node->getName());
        return found != m_nodeIndex.end() ? found->second : m_nodes.size();
    };
    std::sort(callers.begin(), callers.end(),
              [&position](const Node* a, const Node* b) { return position(a) < position(b); });
    return callers;
}

// Repairs the name index after an erase has moved the later nodes down. With A, B, C at 0, 1, 2,
// removing B puts C at 1 while the index still says 2; entries before the erased position remain
// right.
void Compiler::reindexNodesFrom(std::size_t position) {
    for (std::size_t i = position; i < m_nodes.size(); ++i) {
        m_nodeIndex[m_nodes[i]->getName()] = i;
    }
}

void Compiler::addNode(std::unique_ptr<Node> node) {
    const std::string name = node->getName();
    Node* added = node.get();
    std::vector<std::string> formerNames;
    const auto found = m_nodeIndex.find(name);
    if (found != m_nodeIndex.end()) {
        // The new node takes the old one's place, so the order of nodes and the index entry stay
        // as they are. Assigning to the slot destroys the old node, which is why it first has to
        // leave its unit, the caller index and the calls made under its former names.
        std::unique_ptr<Node>& slot = m_nodes[found->second];
        // No unit may keep the old node, including the unit being compiled
        // when a file defines the same name twice.
        unlistFromUnit(slot.get());
        unindexCalls(slot.get());
        formerNames = releaseRenamedCallers(slot.get());
        slot = std::move(node);
    } else {
        m_nodeIndex.emplace(name, m_nodes.size());
        m_nodes.push_back(std::move(node));
    }
    indexCalls(added);
    // Calls that were bound to the replaced node still point to it until this step, so nothing may
    // follow them in between. It also binds calls that were waiting for a node of this name. The
    // new node is indexed before it, so that a call to itself is included.
    rebindCallers(name);
    for (const std::string& former : formerNames) {
        rebindCallers(former);
    }
}

// After A is renamed to B, a call written as A may still be bound to that node. Rebinding the
// callers of B would miss it, so such calls are unbound here before the node goes, and the former
// names are returned to be rebound afterwards.
std::vector<std::string> Compiler::releaseRenamedCallers(const Node* node) {
    const auto found = m_formerNames.find(node);
    if (found == m_formerNames.end()) {
        return {};
    }
    std::vector<std::string> names = std::move(found->second);
    m_formerNames.erase(found);
    for (const std::string& name : names) {
        for (Node* caller : callersOf(name)) {
            std::vector<Equation*> calls;
            caller->collectCalls(name, calls);
            for (Equation* call : calls) {
                // Another node may have taken the former name since, and calls bound to that one
                // are left alone.
                if (call->getCalledNode() == node) {
                    call->unbind();
                }
            }
        }
    }
    return names;
}

// Keeps one unit per path: a unit for a known path takes the old one's position, otherwise it goes
// to the end. Replacing destroys the old unit together with its left-out nodes, so `m_unitOf` must
// first forget the nodes it listed.
CompilationUnit* Compiler::addUnit(std::unique_ptr<CompilationUnit> unit) {
    CompilationUnit* added = unit.get();
    for (std::unique_ptr<CompilationUnit>& slot : m_units) {
        if (slot->path != unit->path) {
            continue;
        }
        // Its nodes stay compiled, without a unit.
        for (Node* node : slot->nodes) {
            m_unitOf.erase(node);
        }
        slot = std::move(unit);
        for (Node* node : added->nodes) {
            m_unitOf[node] = added;
        }
        return added;
    }
    m_units.push_back(std::move(unit));
    for (Node* node : added->nodes) {
        m_unitOf[node] = added;
    }
    return added;
}

bool Compiler::bindCalls(Node& node) {
    bool all = true;
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        // The call stands before `&& all`, so that each equation is bound and reports its own
        // messages even after an earlier one has failed.
        all = bindCall(*node.getEquation(i), m_messages) && all;
    }
    return all;
}

bool Compiler::bindCall(Equation& equation, CompilerMessages& messages) {
    if (equation.getOperation() == OP_NODE) {
        // A call that already has a node keeps it. To make a call meet a new definition of its
        // callee, it has to be unbound first, as `rebindCallersOnce` does.
        if (equation.getCalledNode() == nullptr) {
            equation.setCalledNode(findNode(equation.getCalleeName()));
        }
        // An unbound call is reported later, by the recursion check.
        if (equation.getCalledNode() == nullptr) {
            return false;
        }
    }
    if (equation.resolveBindings(messages)) {
        return true;
    }
    // The node exists: the binding said why the call does not fit it.
    equation.refuseCall();
    return false;
}

namespace {

/// The port types of a node, in port order, to tell whether they changed.
std::vector<std::string> portTypes(const Node& node) {
    std::vector<std::string> types;
    types.reserve(node.getInputCount() + node.getOutputCount());
    for (std::size_t i = 0; i < node.getInputCount(); ++i) {
        types.push_back(node.getInput(i)->getType());
    }
    for (std::size_t i = 0; i < node.getOutputCount(); ++i) {
        types.push_back(node.getOutput(i)->getType());
    }
    return types;
}

} // namespace

// Binds the calls to one node afresh, then infers the types of their callers again. Callers whose
// port types changed by this are added to `changed`, since their own callers were typed against
// the old ports.
void Compiler::rebindCallersOnce(const std::string& nodeName, std::vector<std::string>& changed) {
    for (Node* caller : callersOf(nodeName)) {
        std::vector<Equation*> calls;
        caller->collectCalls(nodeName, calls);
        if (calls.empty()) {
            continue;
        }
        // A caller earlier in the file being compiled has had its compile:
        // what its call meets now is the file's own.
        CompilationUnit* unit = findUnitOf(caller);
        const bool own = unit != nullptr && unit == m_compiling;
        for (Equation* call : calls) {
            // The errors of the binding of another file's caller wait for
            // that file's own compile; a warning (outputs the call drops) is
            // said now, since the call may first be bound here, by a node
            // defined after its caller.
            CompilerMessages discarded;
            call->unbind();
            // For a caller in the file being compiled the messages go straight to the compiler's
            // list and `discarded` stays empty. For any other caller they go to `discarded`, from
            // which only the warnings are kept.
            bindCall(*call, own ? m_messages : discarded);
            keepWarnings(discarded);
        }
        // A caller with a call still unbound is not typed yet; it gets its turn when the missing
        // callee is added and its callers are rebound.
        if (!caller->isResolved()) {
            continue;
        }
        // Inference only narrows types, so the types the old callee imposed
        // would stay and clash with the new ones: infer afresh from the
        // declared types, as a new compile of the caller would.
        const std::vector<std::string> before = portTypes(*caller);
        // Counted after the binding, so that the difference holds typing errors only. Those of
        // another file's caller do stay in the message list, but they are added up in
        // `m_callerErrorsMet` and mark the caller's unit, not the one being compiled, as failed.
        const uint32_t errorsBefore = m_messages.errorsMet();
        caller->retypeFromDeclared(m_messages);
        if (const uint32_t met = m_messages.errorsMet() - errorsBefore; met > 0 && !own) {
            // The caller's file, compiled before, fails now.
            m_callerErrorsMet += met;
            if (unit != nullptr) {
                unit->failed = true;
            }
        }
        if (portTypes(*caller) != before) {
            changed.push_back(caller->getName());
        }
    }
}

void Compiler::keepWarnings(const CompilerMessages& messages) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const CompilerMessage& found = *messages.get(i);
        if (found.kind != MessageKind::Warning) {
            continue;
        }
        // Each warning is copied field by field, because the list it comes from lasts only as long
        // as one call's rebinding.
        auto warning = std::make_unique<CompilerMessage>();
        warning->id = found.id;
        warning->kind = found.kind;
        warning->text = found.text;
        warning->nodeName = found.nodeName;
        warning->equationName = found.equationName;
        warning->variableName = found.variableName;
        warning->fileName = found.fileName;
        warning->line = found.line;
        warning->column = found.column;
        warning->length = found.length;
        m_messages.addUnique(std::move(warning));
    }
}

void Compiler::rebindCallers(const std::string& nodeName) {
    // Port types travel up the call hierarchy, each node rebound once, so a
    // recursion cannot loop.
    std::unordered_set<std::string> visited{nodeName};
    std::vector<std::string> pending{nodeName};
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        std::vector<std::string> changed;
        rebindCallersOnce(name, changed);
        // If F changes and its caller G gets other port types, G is queued and G's callers are
        // rebound in turn. If G's ports stay the same, the walk ends there. The starting name
        // counts as visited, so a node that calls itself is not queued again.
        for (std::string& caller : changed) {
            if (visited.insert(caller).second) {
                pending.push_back(std::move(caller));
            }
        }
    }
}

// All or nothing: one node with an unbound call is enough to return every unit, in registration
// order, and otherwise nothing is added. Left-out nodes do not count, since they are not in
// `m_nodes`.
void Compiler::getUnitsToRecompile(std::vector<const CompilationUnit*>& units) const {
    const bool unbound = std::any_of(m_nodes.begin(), m_nodes.end(),
                                     [](const std::unique_ptr<Node>& node) { return !node->isResolved(); });
    if (!unbound) {
        return;
    }
    for (const std::unique_ptr<CompilationUnit>& unit : m_units) {
        units.push_back(unit.get());
    }
}

void Compiler::getUnitsToRecompile(std::vector<std::string>& paths) const {
    std::vector<const CompilationUnit*> units;
    getUnitsToRecompile(units);
    for (const CompilationUnit* unit : units) {
        paths.push_back(unit->path);
    }
}

void Compiler::findUsages(const std::string& nodeName, std::vector<const Equation*>& calls) const {
    for (const Node* caller : callersOf(nodeName)) {
        std::vector<Equation*> found;
        caller->collectCalls(nodeName, found);
        calls.insert(calls.end(), found.begin(), found.end());
    }
}

// Left-out nodes never pass through `addNode`, so the caller index does not know them and each one
// has to be searched. The unit is returned with the call because `findUnitOf` has no entry for
// such a node.
void Compiler::findLeftOutUsages(const std::string& nodeName,
                                 std::vector<std::pair<const CompilationUnit*, const Equation*>>& calls) const {
    for (const std::unique_ptr<CompilationUnit>& unit : m_units) {
        for (const std::unique_ptr<Node>& node : unit->leftOut) {
            std::vector<Equation*> found;
            node->collectCalls(nodeName, found);
            for (const Equation* call : found) {
                calls.emplace_back(unit.get(), call);
            }
        }
    }
}

void Compiler::findUnitsUsing(const std::string& nodeName, std::vector<const CompilationUnit*>& units) const {
    std::unordered_set<const CompilationUnit*> using_;
    for (const Node* caller : callersOf(nodeName)) {
        if (const CompilationUnit* unit = findUnitOf(caller)) {
            using_.insert(unit);
        }
    }
    std::vector<std::pair<const CompilationUnit*, const Equation*>> leftOut;
    findLeftOutUsages(nodeName, leftOut);
    for (const auto& [unit, call] : leftOut) {
        using_.insert(unit);
    }
    // Going through the units, rather than through the set, gives them in registration order and
    // each one once, even when a unit has several callers.
    for (const std::unique_ptr<CompilationUnit>& unit : m_units) {
        if (using_.count(unit.get()) != 0) {
            units.push_back(unit.get());
        }
    }
}

// Changes the node and its index entry only; calls keep the old callee name until `renameCalls` is
// run. An unknown or unchanged name does nothing, while a new name that is already taken throws
// before anything has changed.
void Compiler::renameNode(const std::string& oldName, const std::string& newName) {
    const auto found = m_nodeIndex.find(oldName);
    if (found == m_nodeIndex.end() || oldName == newName) {
        return;
    }
    if (m_nodeIndex.count(newName) != 0) {
        throw ApplicationException("Node " + newName + " already exists.");
    }
    const std::size_t position = found->second;
    m_nodeIndex.erase(found);
    m_nodes[position]->setName(newName);
    m_nodeIndex.emplace(newName, position);
    // Remembered so that `releaseRenamedCallers` can find calls still written with the old name
    // when this node is replaced or removed.
    m_formerNames[m_nodes[position].get()].push_back(oldName);
}

void Compiler::renameCalls(const std::string& oldName, const std::string& newName) {
    if (oldName == newName) {
        return;
    }
    for (const std::unique_ptr<CompilationUnit>& unit : m_units) {
        for (const std::unique_ptr<Node>& node : unit->leftOut) {
            std::vector<Equation*> calls;
            node->collectCalls(oldName, calls);
            for (Equation* call : calls) {
                call->setCalleeName(newName);
            }
        }
    }
    const auto found = m_callers.find(oldName);
    if (found == m_callers.end()) {
        return;
    }
    // The list is moved out before its entry is erased and before the entry for the new name is
    // looked up or created, so the loop does not depend on the map.
    const std::vector<Node*> callers = std::move(found->second);
    m_callers.erase(found);
    std::vector<Node*>& renamed = m_callers[newName];
    for (Node* caller : callers) {
        std::vector<Equation*> calls;
        caller->collectCalls(oldName, calls);
        for (Equation* call : calls) {
            call->setCalleeName(newName);
        }
        // Each caller and each callee name stays listed once.
        std::vector<std::string>& callees = m_calleesOf[caller];
        std::erase(callees, oldName);
        // A caller may already call the new name. If M calls F and G and F becomes G, M's callees
        // shrink from F, G to G alone, and M is not added to the callers of G a second time.
        if (std::find(callees.begin(), callees.end(), newName) == callees.end()) {
            callees.push_back(newName);
            renamed.push_back(caller);
        }
    }
    // Looking up the new name created an entry if there was none; one that received no caller is
    // taken out again, so that the index holds no empty lists.
    if (renamed.empty()) {
        m_callers.erase(newName);
    }
}

void Compiler::renamePort(const std::string& nodeName, const std::string& oldSignal,
                          const std::string& newSignal) {
    Node* node = findNode(nodeName);
    if (node == nullptr) {
        return;
    }
    if (Variable* signal = node->findVariable(oldSignal)) {
        node->renameVariable(signal, newSignal);
    }
    // The callers are bound again even if the node has no signal of the old name, so that their
    // calls are matched against its ports as they are now.
    rebindCallers(nodeName);
}

void Compiler::removeNode(const std::string& name) {
    const auto found = m_nodeIndex.find(name);
    if (found == m_nodeIndex.end()) {
        return;
    }
    const std::size_t position = found->second;
    Node* node = m_nodes[position].get();
    // These three steps need the node alive and must come before the erase below, which destroys
    // it.
    unlistFromUnit(node);
    unindexCalls(node);
    const std::vector<std::string> formerNames = releaseRenamedCallers(node);
    m_nodeIndex.erase(found);
    m_nodes.erase(m_nodes.begin() + static_cast<std::ptrdiff_t>(position));
    reindexNodesFrom(position);
    // The name has left the index, so `bindCall` finds no node and the calls stay unbound instead
    // of pointing to the destroyed one. A later `addNode` under the same name binds them again.
    rebindCallers(name);
    for (const std::string& former : formerNames) {
        rebindCallers(former);
    }
}

// The nodes the unit listed stay compiled and merely lose their unit, whereas its left-out nodes
// are destroyed with it. The search can stop at the first match because `addUnit` keeps one unit
// per path.
void Compiler::removeUnit(const std::string& path) {
    for (auto it = m_units.begin(); it != m_units.end(); ++it) {
        if ((*it)->path != path) {
            continue;
        }
        for (Node* node : (*it)->nodes) {
            m_unitOf.erase(node);
        }
        m_units.erase(it);
        return;
    }
}

void Compiler::renameUnit(const std::string& oldPath, const std::string& newPath) {
    CompilationUnit* unit = findUnit(oldPath);
    if (unit == nullptr || oldPath == newPath) {
        return;
    }
    // A unit already registered under the new path gives way, to keep paths unique. The pointer
    // `unit` survives this removal, since the vector moves only the owning pointers and not the
    // units themselves.
    removeUnit(newPath);
    unit->path = newPath;
}

void Compiler::clear() {
    // The containers that refer to nodes by pointer or position are emptied before the nodes are
    // destroyed.
    m_unitOf.clear();
    m_units.clear();
    m_callers.clear();
    m_calleesOf.clear();
    m_formerNames.clear();
    m_nodeIndex.clear();
    m_nodes.clear();
    m_messages.clear();
}

// Replaces a path through nested calls by the innermost node and the rest of the path. From node
// Main with path "A1/B2/x", where A1 calls F and B2 in F calls G, the result is node G with path
// "x". A path without a slash stays as it is. If a step cannot be followed it throws, and both
// arguments keep the steps already taken.
void Compiler::simplifyLocation(std::string& nodeName, std::string& path) const {
    std::size_t slash;
    while ((slash = path.find('/')) != std::string::npos) {
        const Node* node = findNode(nodeName);
        if (node == nullptr) {
            throw internalError("Compiler::simplifyLocation()", "Node " + nodeName + " not found.");
        }
        const std::string first = path.substr(0, slash);
        const Equation* equation = node->findEquation(first);
        if (equation == nullptr) {
            throw internalError("Compiler::simplifyLocation()", "Equation " + first + " not found.");
        }
        if (equation->getCalledNode() == nullptr) {
            throw internalError("Compiler::simplifyLocation()",
                                "Equation " + first + " is primitive or unresolved.");
        }
        nodeName = equation->getCalledNode()->getName();
        path = path.substr(slash + 1);
    }
}

void Compiler::dumpNodes(std::ostream& out) const {
    for (const std::unique_ptr<Node>& node : m_nodes) {
        node->dump(out, "");
    }
}

// ---- Code generators ----

void Compiler::addCodeGenerator(std::unique_ptr<CodeGenerator> generator) {
    m_generators.push_back(std::move(generator));
}

// The name must match exactly. Should two generators share a name, the one registered first is
// found; null means that there is none.
CodeGenerator* Compiler::findCodeGenerator(const std::string& name) const {
    for (const std::unique_ptr<CodeGenerator>& generator : m_generators) {
        if (generator->getName() == name) {
            return generator.get();
        }
    }
    return nullptr;
}

// Reaches the generators registered so far; `addCodeGenerator` does not pass the folder on to one
// that is added later.
void Compiler::setProjectFolder(const std::string& folder) {
    for (const std::unique_ptr<CodeGenerator>& generator : m_generators) {
        generator->setProjectFolder(folder);
    }
}
