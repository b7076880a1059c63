// How messages name what a flattened copy holds: each signal and equation
// as its own node's text writes it, with the calls that lead to it.

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/MessageIds.h"
#include "compiler/Node.h"

#include <algorithm>
#include <unordered_set>

/// A node's notes keyed by the names of what they describe, sorted by name
/// (of a name noted twice, the later note): they stay true of the node as it
/// was when they were taken, whatever becomes of it.
struct Node::NotesByName {
    using Notes = std::vector<std::pair<std::string, ExpressionNote>>;
    std::string nodeName;
    std::string fileName;
    // `quoteNote` takes the words of a note out of this text, so the notes share ownership of it.
    // It is null when the node had no source text, and then the three lists stay empty.
    std::shared_ptr<const std::string> text;
    Notes signals;
    /// The equations noted as a whole, and the calls by the expression their result carries.
    Notes equations;
    /// The declared locals, where their declarations name them.
    Notes declarations;

    static void sort(Notes& notes) {
        // The sort has to be stable: entries of one name keep the order in which they were noted,
        // and the loop below tells the later note by its position alone.
        std::stable_sort(notes.begin(), notes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // The last of equal names is the later note: keep it alone.
        Notes kept;
        kept.reserve(notes.size());
        // An entry is kept when its right neighbour has another name. From a, b, b, c the first b
        // is passed over and a, b, c remain. Only `notes[i]` is moved from, and the loop goes on
        // to the right, so each comparison still reads intact names.
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (i + 1 == notes.size() || notes[i + 1].first != notes[i].first) {
                kept.push_back(std::move(notes[i]));
            }
        }
        notes = std::move(kept);
    }
    const ExpressionNote* find(const Notes& notes, std::string_view name) const {
        // Callers rely on this test: a note that is found implies a text, so they dereference
        // `text` without checking it again.
        if (!text) {
            return nullptr;
        }
        // Searching by halves needs the order made by `sort`. The entry reached is the first one
        // not below the name and may be a larger name, hence the test for equality.
        const auto at = std::lower_bound(notes.begin(), notes.end(), name,
                                         [](const auto& entry, std::string_view key) { return entry.first < key; });
        return at != notes.end() && at->first == name ? &at->second : nullptr;
    }
};

// The notes are built on the first call and shared from then on, so every frame that copies this
// node while they are held points at one object.
std::shared_ptr<const Node::NotesByName> Node::notesByName() const {
    if (m_notesByName) {
        return m_notesByName;
    }
    auto notes = std::make_shared<NotesByName>();
    notes->nodeName = m_name;
    notes->fileName = m_sourceFile;
    if (m_sourceText) {
        notes->text = m_sourceText;
        notes->signals.reserve(m_expressionNotes.size());
        for (const ExpressionNote& note : m_expressionNotes) {
            notes->signals.emplace_back(std::string(note.variable->getName()), note);
        }
        for (const EquationNote& note : m_equationNotes) {
            if (!note.start) {
                notes->equations.emplace_back(std::string(note.equation->getName()), note.place);
            }
        }
        // A call's text is the expression its first result carries, when
        // that is an intermediate result (`y = f(x) + 1`).
        for (std::size_t i = 0; m_callCount > 0 && i < m_equations.size(); ++i) {
            const Equation& call = *m_equations[i];
            if (call.getOperation() != OP_NODE) {
                continue;
            }
            // The search ends at the first output that is a hidden signal, whether or not a note
            // names it. In `y = f(x) + 1` the result of f is such a signal, so the call's equation
            // is listed with the note of `f(x)`. A call whose outputs are all declared signals
            // adds nothing here.
            for (std::size_t b = 0; b < call.getBindingCount(); ++b) {
                const Variable* result = call.getBinding(b).variable();
                if (call.getBinding(b).kind != BindingKind::Output || !result ||
                    result->getDeclaredKind() != VariableKind::Hidden) {
                    continue;
                }
                for (const ExpressionNote& note : m_expressionNotes) {
                    if (note.variable == result) {
                        // Added behind the notes of whole equations, so when an equation has both,
                        // `sort` keeps this one.
                        notes->equations.emplace_back(std::string(call.getName()), note);
                        break;
                    }
                }
                break;
            }
        }
        notes->declarations = m_declarationNotes;
        NotesByName::sort(notes->signals);
        NotesByName::sort(notes->equations);
        NotesByName::sort(notes->declarations);
    }
    m_notesByName = notes;
    return notes;
}

// The frame of the top node has to be added first, because `frameOf` falls back to entry 0. The
// frame shares the source's notes and so needs nothing from the source node afterwards.
void Node::addCopiedFrame(const Node& source, NameScopeRef scope) {
    m_copiedFrames.push_back({std::move(scope), source.notesByName()});
    // `frameOf` fills the index only when it is empty, so clearing it is what makes the new frame
    // findable. Pointers handed out by `frameOf` before this call may no longer be valid, since
    // the list may have moved.
    m_frameIndex.clear();
}

namespace {

/// The prefix of a copied name: up to its last "/" before an element's index.
std::string_view prefixOf(std::string_view name) {
    // The index is cut off first, so only slashes of the name itself count: `a/b/x[3]` gives
    // `a/b/`, while `x[3]` gives an empty prefix.
    const std::string_view base = name.substr(0, name.find('['));
    const std::size_t slash = base.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

} // namespace

// Null means that the node holds no copied frames and its names are its own. Otherwise there is
// always an answer, which callers use without a test once they know that the node is a flattened
// copy.
const Node::CopiedFrame* Node::frameOf(std::string_view name) const {
    if (m_copiedFrames.empty()) {
        return nullptr;
    }
    // Built at the first look-up after a frame was added, so each name then costs one hash probe
    // instead of a walk over all frames.
    if (m_frameIndex.empty()) {
        m_frameIndex.reserve(m_copiedFrames.size());
        for (std::size_t i = 0; i < m_copiedFrames.size(); ++i) {
            m_frameIndex.emplace(NameKey(m_copiedFrames[i].scope.get(), {}), i);
        }
    }
    const auto found = m_frameIndex.find(NameKey(prefixOf(name)));
    // A name under no expanded call's prefix is the top node's.
    return &m_copiedFrames[found == m_frameIndex.end() ? 0 : found->second];
}

const std::string& Node::writtenNodeName(std::string_view name) const {
    const CopiedFrame* frame = frameOf(name);
    return frame ? frame->notes->nodeName : m_name;
}

// With a frame for `a/b/`, the name `a/b/x[3]` becomes `x[3]`; the element's index stays. The
// result is a view into the argument and must not outlive it.
std::string_view Node::writtenName(std::string_view name) const {
    const CopiedFrame* frame = frameOf(name);
    // A frame is found by its prefix, and the top's is empty: the name begins with it.
    return frame ? name.substr(frame->prefixSize()) : name;
}

// Needs a node that holds copied frames, as the frame is used without a null test. The answer is
// the quoted expression when the name has a note, else `equation` or `signal` followed by the name
// without its prefix.
std::string Node::describeCopied(std::string_view name, bool equation) const {
    const CopiedFrame* frame = frameOf(name);
    const std::string_view leaf = writtenName(name);
    // An element of a split array is described by its array's expression.
    const std::string_view base = leaf.substr(0, leaf.find('['));
    const NotesByName& notes = *frame->notes;
    if (const ExpressionNote* note = notes.find(equation ? notes.equations : notes.signals, base)) {
        return quoteNote(*notes.text, *note);
    }
    return (equation ? "equation " : "signal ") + std::string(leaf);
}

std::string Node::describeCalls(std::string_view name) const {
    const CopiedFrame* frame = frameOf(name);
    std::string calls;
    // The path written out once: each caller's prefix, the beginning of the
    // call's own path up to its last "/" (or the top's, empty), is a beginning of it.
    const std::string path = frame && frame->scope ? frame->scope->text() : std::string();
    std::string_view prefix = path;
    // Goes from the innermost call outwards. For the path `a/b/` the first round names call `b` in
    // the node framed by `a/`, the second names call `a` in the top node, and the empty prefix
    // then ends the loop. A name of the top node gives an empty string.
    while (!prefix.empty()) {
        const std::string_view callPath = prefix.substr(0, prefix.size() - 1);
        const std::string_view callerPrefix = prefixOf(callPath);
        const std::string_view call = callPath.substr(callerPrefix.size());
        const CopiedFrame* caller = frameOf(callPath);
        const NotesByName& notes = *caller->notes;
        const ExpressionNote* note = notes.find(notes.equations, call);
        calls += ", called in " + (note ? quoteNote(*notes.text, *note) : "equation " + std::string(call)) +
                 " of node " + notes.nodeName;
        // Each round must shorten the prefix. A caller whose prefix is as long as the call's own
        // path would keep the loop running, so the chain ends there.
        if (caller->prefixSize() >= callPath.size()) {
            break;
        }
        prefix = std::string_view(path).substr(0, caller->prefixSize());
    }
    return calls;
}

// Follows an expression to the declared signal it ends in. In `y = (a + b) * c` the sum writes a
// hidden signal, the product reads it and writes `y`, so the sum's equation yields `y`. Null when
// the chain breaks off before it reaches a declared signal.
const Variable* Node::fedSignal(const Equation& equation) const {
    // The first reader of each signal, found in one walk: the chain of an
    // expression's intermediate results is then followed without another.
    std::vector<const Equation*> readerOf;
    const CopiedFrame* home = frameOf(equation.getName());
    const Equation* at = &equation;
    // The bound on the steps ends the walk when hidden signals feed each other in a circle: a
    // chain longer than the number of equations must have repeated one.
    for (std::size_t step = 0; step <= m_equations.size(); ++step) {
        const Variable* result = nullptr;
        for (std::size_t b = 0; b < at->getBindingCount() && !result; ++b) {
            const Binding& binding = at->getBinding(b);
            if (binding.kind == BindingKind::Output) {
                result = binding.variable() ? binding.variable() : findVariable(binding.actual());
            }
        }
        if (!result || result->getOwner() != this) {
            return nullptr;
        }
        if (result->getDeclaredKind() != VariableKind::Hidden) {
            // A signal of another frame was written in another node's text, so it is no answer for
            // this equation.
            return frameOf(result->getName()) == home ? result : nullptr;
        }
        if (readerOf.empty()) {
            readerOf.assign(m_variables.size(), nullptr);
            for (const std::unique_ptr<Equation>& reader : m_equations) {
                for (std::size_t b = 0; b < reader->getBindingCount(); ++b) {
                    const Binding& binding = reader->getBinding(b);
                    if (binding.kind != BindingKind::Input) {
                        continue;
                    }
                    const Variable* read = binding.variable() ? binding.variable() : findVariable(binding.actual());
                    // Only the first reader in equation order is kept, so a hidden signal read
                    // twice is followed along one path. The owner test comes before the index is
                    // used, because an index counts only within its own node.
                    if (read && read->getOwner() == this && !readerOf[read->getIndex()]) {
                        readerOf[read->getIndex()] = reader.get();
                    }
                }
            }
        }
        at = readerOf[result->getIndex()];
        if (!at) {
            return nullptr;
        }
    }
    return nullptr;
}

// The note of a hidden result is tried first, since it marks the expression itself; the note of
// the equation is the second choice. An empty place means that neither is known. Needs a node with
// copied frames.
MessagePlace Node::placeOfCopy(const Equation& equation) const {
    const CopiedFrame* frame = frameOf(equation.getName());
    const NotesByName& notes = *frame->notes;
    for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
        const Binding& binding = equation.getBinding(i);
        const Variable* result = binding.variable();
        if (binding.kind == BindingKind::Output && result && result->getOwner() == this &&
            result->getDeclaredKind() == VariableKind::Hidden) {
            const std::string_view leaf = writtenName(result->getName());
            if (const ExpressionNote* note = notes.find(notes.signals, leaf.substr(0, leaf.find('[')))) {
                return placeOfNote(notes.fileName, *note);
            }
        }
    }
    const std::string_view leaf = writtenName(equation.getName());
    if (const ExpressionNote* note = notes.find(notes.equations, leaf.substr(0, leaf.find('[')))) {
        return placeOfNote(notes.fileName, *note);
    }
    return {};
}

MessagePlace Node::placeOfDeclaration(std::string_view name) const {
    const std::string_view base = name.substr(0, name.find('['));
    // In a flattened copy the place lies in the file of the node that declared the signal, so both
    // the notes and the file name come from the frame. Any other node looks through its own
    // declaration notes.
    if (const CopiedFrame* frame = frameOf(name)) {
        const NotesByName& notes = *frame->notes;
        const std::string_view leaf = writtenName(base);
        const ExpressionNote* note = notes.find(notes.declarations, leaf);
        return note ? placeOfNote(notes.fileName, *note) : MessagePlace{};
    }
    for (const auto& [declared, note] : m_declarationNotes) {
        if (declared == base) {
            return placeOfNote(m_sourceFile, note);
        }
    }
    return {};
}

std::vector<const Variable*> Node::undrivenSignals() const {
    // A native node's outputs come from its own code.
    if (m_native) {
        return {};
    }
    std::vector<uint8_t> driven(m_variables.size(), 0);
    for (const Variable* input : m_inputs) {
        driven[input->m_index] = 1;
    }
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        for (const Binding& binding : equation->m_bindings) {
            // An unresolved binding may still turn out to be an output, so it counts as a driver
            // and its signal is not reported too early.
            if (binding.kind != BindingKind::Output && binding.kind != BindingKind::Unresolved) {
                continue;
            }
            const Variable* signal = binding.variable() ? binding.variable() : findVariable(binding.actual());
            if (signal && signal->getOwner() == this) {
                driven[signal->m_index] = 1;
            }
        }
    }
    std::vector<const Variable*> undriven;
    for (const std::unique_ptr<Variable>& variable : m_variables) {
        // Constants and inputs need no equation to drive them. Elements of a split array are
        // judged one by one, so an array driven only in part yields its missing elements.
        if (!driven[variable->m_index] && variable->getKind() != VariableKind::Constant &&
            variable->getKind() != VariableKind::Input) {
            undriven.push_back(variable.get());
        }
    }
    return undriven;
}

void Node::reportUndriven(CompilerMessages& messages, int32_t id, MessageKind kind,
                          const std::vector<const Variable*>& signals) const {
    // The elements of a split array are said once, by their array.
    std::unordered_set<std::string_view> said;
    for (const Variable* signal : signals) {
        const std::string_view name = signal->getName();
        const std::string_view base = name.substr(0, name.find('['));
        // For `x[0]`, `x[1]` and `x[2]` the base is `x` each time, so the first element makes the
        // message and the others are skipped. The set holds views into the signals' names, which
        // have to stay unchanged during the loop.
        if (!said.insert(base).second) {
            continue;
        }
        const MessagePlace place = placeOfDeclaration(base);
        const std::string declared =
            place.line > 0 ? " is declared at line " + std::to_string(place.line) + ", column " +
                                 std::to_string(place.column)
                           : " is declared";
        const std::string text = "Signal " + std::string(writtenName(base)) + declared +
                                 " but never driven in node " + writtenNodeName(base) + describeCalls(base) + ".";
        // Every kind other than Error ends up as a warning.
        if (kind == MessageKind::Error) {
            messages.addError(id, text, this, nullptr, signal, place);
        } else {
            messages.addWarning(id, text, this, nullptr, signal, place);
        }
    }
}

void Node::reportNotDriven(CompilerMessages& messages, const Variable& signal, const Equation& reader) const {
    const std::string described = describeEquation(reader);
    // Only a description that quotes source text is worth adding. The fallback form names an
    // equation, so the message then says no more than that the signal is read.
    const std::string read = described.starts_with("expression ") ? " in " + described : std::string();
    messages.addError(MessageId::SignalNotDriven,
                      "Signal " + std::string(writtenName(signal.getName())) + " is read" + read +
                          " but never driven in node " + writtenNodeName(signal.getName()) +
                          describeCalls(signal.getName()) + ".",
                      this, &reader, &signal, placeOf(reader));
}
