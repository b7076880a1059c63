// The list of numbered compiler messages: adding, dropping duplicates, the
// error limit and detail lines.

#include "compiler/CompilerMessages.h"

#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Text.h"

#include <functional>

// Builds numbered errors, warnings, infos and detail lines, and keeps them in reporting order
// without duplicates. A message is built from the node, equation and signal it is given or, where
// one is null, from the context names, and then passes through `addUnique`, which rejects one
// equal to a held message. Errors first pass `takeError`, which turns them away once the limit is
// reached. `m_detailTarget` links the calls: it records whether the last message was held or
// dropped, so detail lines must directly follow the message they explain. `m_plainMessages` points
// into `m_messages` at those messages without detail lines, the ones a new message can equal.
bool CompilerMessage::operator==(const CompilerMessage& other) const {
    if (id != other.id || kind != other.kind || line != other.line || column != other.column ||
        length != other.length || text != other.text || nodeName != other.nodeName ||
        equationName != other.equationName || variableName != other.variableName ||
        fileName != other.fileName || details.size() != other.details.size()) {
        return false;
    }
    // Detail lines are compared by address, and each is owned by one message, so a message that
    // has any equals only itself.
    for (std::size_t i = 0; i < details.size(); ++i) {
        if (details[i].get() != other.details[i].get()) {
            return false;
        }
    }
    return true;
}

// Mixes only fields that `operator==` compares, so equal messages hash alike. Length and details
// are left out: messages that differ just there collide and are told apart by the comparison.
std::size_t CompilerMessages::MessageHash::operator()(const CompilerMessage* message) const {
    std::hash<std::string> text;
    std::size_t h = text(message->text);
    // The shifts make the order of mixing count, so a name borne by the node hashes differently
    // from the same name borne by the equation.
    auto mix = [&h](std::size_t value) { h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(message->id));
    mix(static_cast<std::size_t>(message->kind));
    mix(text(message->nodeName));
    mix(text(message->equationName));
    mix(text(message->variableName));
    mix(text(message->fileName));
    mix(static_cast<std::size_t>(message->line));
    mix(static_cast<std::size_t>(message->column));
    return h;
}

CompilerMessages::~CompilerMessages() {
    clear();
}

// Names are copied as text, so a message does not depend on the node or equation afterwards. Each
// null argument falls back on its own: a node without an equation gives that node's name with the
// context's equation.
std::unique_ptr<CompilerMessage> CompilerMessages::build(MessageKind kind, int32_t id,
                                                         const std::string& text, const Node* node,
                                                         const Equation* equation) const {
    auto message = std::make_unique<CompilerMessage>();
    message->kind = kind;
    message->id = id;
    message->text = text;
    message->nodeName = node ? node->getName() : m_contextNode;
    message->equationName = equation ? equation->getName() : m_contextEquation;
    if (node && equation) {
        // In a flattened copy: the node and the name the user wrote.
        message->nodeName = node->writtenNodeName(equation->getName());
        message->equationName = node->writtenName(equation->getName());
    }
    return message;
}

// Runs after `build`, because with both a node and a variable it replaces the node name that was
// derived from the equation by the one derived from the signal.
void CompilerMessages::nameSignal(CompilerMessage& message, const Node* node, const Variable* variable) const {
    if (!variable) {
        message.variableName = m_contextVariable;
        return;
    }
    message.variableName = variable->getName();
    if (node) {
        message.nodeName = node->writtenNodeName(variable->getName());
        message.variableName = node->writtenName(variable->getName());
    }
}

// Counts every error reported, even one that is then dropped as a duplicate or over the limit. At
// the limit it also marks the target as dropped, so that the detail lines of the refused error do
// not join the last held message.
bool CompilerMessages::takeError() {
    ++m_errorsMet;
    if (m_heldErrors >= errorLimit) {
        m_detailTarget = DetailTarget::Dropped;
        return false;
    }
    return true;
}

// Only an error really added uses up the limit: the same error reported three times raises
// `m_errorsMet` by 3 but `m_heldErrors` by 1.
void CompilerMessages::addErrorMessage(std::unique_ptr<CompilerMessage> message) {
    if (addUnique(std::move(message))) {
        ++m_heldErrors;
    }
}

void CompilerMessages::addError(int32_t id, const std::string& text, const Node* node,
                                const Equation* equation, const Variable* variable) {
    if (!takeError()) {
        return;
    }
    auto message = build(MessageKind::Error, id, text, node, equation);
    nameSignal(*message, node, variable);
    addErrorMessage(std::move(message));
}

void CompilerMessages::addError(int32_t id, const std::string& text, const Node* node,
                                const Equation* equation, const Variable* variable, const MessagePlace& place) {
    if (!takeError()) {
        return;
    }
    auto message = build(MessageKind::Error, id, text, node, equation);
    nameSignal(*message, node, variable);
    setPlace(*message, place);
    addErrorMessage(std::move(message));
}

void CompilerMessages::setPlace(CompilerMessage& message, const MessagePlace& place) {
    message.fileName = place.fileName;
    message.line = place.line;
    message.column = place.column;
    message.length = place.length;
}

// The signal's name is taken as given: it is not translated through the node, and an empty one
// does not fall back on the context.
void CompilerMessages::addError(int32_t id, const std::string& text, const Node* node,
                                const Equation* equation, const std::string& variableName) {
    if (!takeError()) {
        return;
    }
    auto message = build(MessageKind::Error, id, text, node, equation);
    message->variableName = variableName;
    addErrorMessage(std::move(message));
}

// Bypasses `build`, so the node, equation and variable names stay empty even while a context is
// set.
void CompilerMessages::addPositionedError(int32_t id, const std::string& text, const std::string& fileName,
                                          int32_t line, int32_t column, int32_t length) {
    if (!takeError()) {
        return;
    }
    auto message = std::make_unique<CompilerMessage>();
    message->kind = MessageKind::Error;
    message->id = id;
    message->text = text;
    message->fileName = fileName;
    message->line = line;
    message->column = column;
    message->length = length;
    addErrorMessage(std::move(message));
}

// Warnings do not pass `takeError`: they are still added when the error limit is reached, and they
// use up none of it.
void CompilerMessages::addWarning(int32_t id, const std::string& text, const Node* node,
                                  const Equation* equation, const Variable* variable) {
    auto message = build(MessageKind::Warning, id, text, node, equation);
    nameSignal(*message, node, variable);
    addUnique(std::move(message));
}

void CompilerMessages::addWarning(int32_t id, const std::string& text, const Node* node,
                                  const Equation* equation, const MessagePlace& place) {
    addWarning(id, text, node, equation, nullptr, place);
}

void CompilerMessages::addWarning(int32_t id, const std::string& text, const Node* node,
                                  const Equation* equation, const Variable* variable, const MessagePlace& place) {
    auto message = build(MessageKind::Warning, id, text, node, equation);
    nameSignal(*message, node, variable);
    setPlace(*message, place);
    addUnique(std::move(message));
}

void CompilerMessages::addInfo(const std::string& text, const Node* node, const Equation* equation,
                               const Variable* variable) {
    auto message = build(MessageKind::Info, 0, text, node, equation);
    nameSignal(*message, node, variable);
    addUnique(std::move(message));
}

void CompilerMessages::addDetail(const std::string& text, const Node* node, const Equation* equation,
                                 const Variable* variable) {
    auto message = build(MessageKind::Detail, 0, text, node, equation);
    nameSignal(*message, node, variable);
    attachDetail(std::move(message));
}

void CompilerMessages::addDetail(const std::string& text, const Node* node, const Equation* equation,
                                 const MessagePlace& place) {
    auto message = build(MessageKind::Detail, 0, text, node, equation);
    nameSignal(*message, node, nullptr);
    setPlace(*message, place);
    attachDetail(std::move(message));
}

// With no message reported yet, the first detail line becomes a message of its own and those after
// it attach to it. The held state implies that `m_messages` is not empty, which the call of
// `back()` relies on.
void CompilerMessages::attachDetail(std::unique_ptr<CompilerMessage> message) {
    if (m_detailTarget == DetailTarget::Dropped) {
        return;
    }
    if (findInvalidUtf8(message->text) != std::string_view::npos) {
        message->text = escapeInvalidUtf8(message->text);
    }
    if (m_detailTarget == DetailTarget::None) {
        m_plainMessages.insert(message.get());
        m_messages.push_back(std::move(message));
        m_detailTarget = DetailTarget::Held;
        return;
    }
    CompilerMessage* last = m_messages.back().get();
    // With detail lines the message can no longer equal a new one.
    if (last->details.empty()) {
        // Must happen while `details` is still empty, as that marks the message as one still in
        // the set.
        m_plainMessages.erase(last);
    }
    last->details.push_back(std::move(message));
}

// Returns true only when the message was added. A duplicate is destroyed here, and the detail
// lines that follow it are dropped too.
bool CompilerMessages::addUnique(std::unique_ptr<CompilerMessage> message) {
    if (!message) {
        return false;
    }
    // A message quotes what the file holds, which may be no UTF-8: the byte
    // is named, never passed on raw.
    if (findInvalidUtf8(message->text) != std::string_view::npos) {
        // Done before the insertion below, since the set hashes the text and a held message's text
        // must not change.
        message->text = escapeInvalidUtf8(message->text);
    }
    // Detail lines of its own would make it unequal to every held message.
    if (message->details.empty() && !m_plainMessages.insert(message.get()).second) {
        m_detailTarget = DetailTarget::Dropped;
        return false;
    }
    m_messages.push_back(std::move(message));
    m_detailTarget = DetailTarget::Held;
    return true;
}

// Compacts the list in place from `from` on, keeping the order. With five messages, `from` 2 and
// number 3 stale, number 4 moves to slot 3 and the list shrinks to four. Only the owning pointers
// move, so the addresses in `m_plainMessages` stay valid.
void CompilerMessages::removeWarnings(std::size_t from,
                                      const std::function<bool(const CompilerMessage&)>& stale) {
    if (from >= m_messages.size()) {
        return;
    }
    std::size_t kept = from;
    for (std::size_t i = from; i < m_messages.size(); ++i) {
        std::unique_ptr<CompilerMessage>& message = m_messages[i];
        if (message->kind == MessageKind::Warning && stale(*message)) {
            // The set holds a bare pointer, so it has to let go before the message is destroyed by
            // a later move or by the final resize.
            m_plainMessages.erase(message.get());
            // Detail lines added later would join the message before it.
            if (i + 1 == m_messages.size()) {
                m_detailTarget = DetailTarget::Dropped;
            }
            continue;
        }
        if (kept != i) {
            m_messages[kept] = std::move(message);
        }
        ++kept;
    }
    m_messages.resize(kept);
}

// The set is emptied before the messages it points to are deleted. The detail target returns to
// none, as there is no last message left to attach to.
void CompilerMessages::clear() {
    m_plainMessages.clear();
    m_messages.clear();
    m_heldErrors = 0;
    m_errorsMet = 0;
    m_detailTarget = DetailTarget::None;
    resetContext();
}

void CompilerMessages::resetContext() {
    m_contextNode.clear();
    m_contextEquation.clear();
    m_contextVariable.clear();
}

// Keeps a copy of the name, not the node, so a later rename is not followed. Null empties the
// name; the equation and variable of the context stay as they were.
void CompilerMessages::setNode(const Node* node) {
    m_contextNode = node ? node->getName() : std::string();
}
