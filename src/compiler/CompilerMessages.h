#pragma once
/// The numbered messages of the compiler, collected across all phases of one
/// command (readers, checks, passes, simulator start, code generation).
///
/// The list owns its messages and, through them, their detail lines; `get`
/// hands out borrowed pointers that stay valid until `clear`. It holds at most
/// `errorLimit` errors since the last clear (later ones are dropped silently),
/// drops a message equal in every field to a held one, and attaches each
/// detail line to the message added just before it, or drops it with that
/// message. A null node, equation or signal
/// given to an add operation records the matching context name instead.
///
/// The message numbers and what each stands for are listed in MessageIds.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class Node;
class Equation;
class Variable;

enum class MessageKind : int32_t { Error = 1, Warning = 2, Info = 3, Detail = 4 };

/// Where in a source file a message points: what a click on it opens.
struct MessagePlace {
    std::string fileName; ///< empty when the place is not known
    int32_t line = 0;
    int32_t column = 0;
    int32_t length = 0;
};

/// One message; plain fields that the shell reads to list it.
class CompilerMessage {
public:
    int32_t id = 0; ///< 0 for info and detail lines
    std::string text;
    std::string nodeName;
    std::string equationName;
    std::string variableName;
    std::string fileName; ///< set for positioned errors only
    int32_t line = 0;     ///< from 1 for positioned errors, else 0
    int32_t column = 0;   ///< from 1 for positioned errors, else 0
    int32_t length = 0;   ///< length of the offending token of a positioned error
    /// Detail lines in the order added; add them through `CompilerMessages::addDetail`.
    std::vector<std::unique_ptr<CompilerMessage>> details;
    MessageKind kind = MessageKind::Error;

    /// Every field equal, and the detail lists the same objects position by
    /// position (so a message that has detail lines equals no new message).
    bool operator==(const CompilerMessage& other) const;
};

class CompilerMessages {
public:
    static constexpr uint32_t errorLimit = 100;

    CompilerMessages() = default;
    ~CompilerMessages();
    CompilerMessages(const CompilerMessages&) = delete;
    CompilerMessages& operator=(const CompilerMessages&) = delete;

    void addError(int32_t id, const std::string& text, const Node* node = nullptr,
                  const Equation* equation = nullptr, const Variable* variable = nullptr);
    /// The signal name is recorded as given, even when empty.
    void addError(int32_t id, const std::string& text, const Node* node, const Equation* equation,
                  const std::string& variableName);
    /// An error about a node's equation or signal that also points at `place` in its file.
    void addError(int32_t id, const std::string& text, const Node* node, const Equation* equation,
                  const Variable* variable, const MessagePlace& place);
    /// Node, equation and signal names stay empty; the context names are not used.
    void addPositionedError(int32_t id, const std::string& text, const std::string& fileName, int32_t line,
                            int32_t column, int32_t length);
    void addWarning(int32_t id, const std::string& text, const Node* node = nullptr,
                    const Equation* equation = nullptr, const Variable* variable = nullptr);
    /// A warning about a node's equation that also points at `place` in its file.
    void addWarning(int32_t id, const std::string& text, const Node* node, const Equation* equation,
                    const MessagePlace& place);
    /// A warning that also points at `place` in its file.
    void addWarning(int32_t id, const std::string& text, const Node* node, const Equation* equation,
                    const Variable* variable, const MessagePlace& place);
    void addInfo(const std::string& text, const Node* node = nullptr, const Equation* equation = nullptr,
                 const Variable* variable = nullptr);
    /// Attached to the message added last, when it was held; dropped when
    /// that message was dropped (past the error limit, or as a duplicate), so
    /// that detail lines never join another message. A top-level line when
    /// nothing was added since the last clear.
    void addDetail(const std::string& text, const Node* node = nullptr, const Equation* equation = nullptr,
                   const Variable* variable = nullptr);
    /// A detail line that also points at `place` in its file (a call in a cycle of calls).
    void addDetail(const std::string& text, const Node* node, const Equation* equation,
                   const MessagePlace& place);
    /// Appends unless an equal message is held; true when appended.
    bool addUnique(std::unique_ptr<CompilerMessage> message);

    /// Errors added since the last clear (dropped duplicates not counted).
    uint32_t errorCount() const { return m_heldErrors; }
    /// Errors given since the last clear, also those dropped as equal to a
    /// held one or past the limit: whether a step met an error is told by
    /// this count, since a fault met again adds nothing to `errorCount()`.
    uint32_t errorsMet() const { return m_errorsMet; }
    /// Top-level messages; detail lines are not counted.
    std::size_t size() const { return m_messages.size(); }
    /// Top-level message `index` (below `size()`).
    const CompilerMessage* get(std::size_t index) const { return m_messages[index].get(); }

    /// Deletes the warnings from top-level message `from` on that `stale`
    /// picks: what a later step of the same compile showed to be no longer
    /// so. Errors stay, and so do their counts.
    void removeWarnings(std::size_t from, const std::function<bool(const CompilerMessage&)>& stale);

    /// Deletes every message, forgets the errors counted, empties the context names.
    void clear();
    void resetContext();
    /// Names the node that later messages without a node concern (code generators).
    void setNode(const Node* node);

private:
    std::unique_ptr<CompilerMessage> build(MessageKind kind, int32_t id, const std::string& text,
                                           const Node* node, const Equation* equation) const;
    /// Counts an error given; false when it is past the limit and dropped.
    bool takeError();
    void addErrorMessage(std::unique_ptr<CompilerMessage> message);
    static void setPlace(CompilerMessage& message, const MessagePlace& place);
    void attachDetail(std::unique_ptr<CompilerMessage> message);
    /// The signal's name, and in a flattened copy the node, as the user wrote them.
    void nameSignal(CompilerMessage& message, const Node* node, const Variable* variable) const;

    struct MessageHash {
        std::size_t operator()(const CompilerMessage* message) const;
    };
    struct MessageEqual {
        bool operator()(const CompilerMessage* a, const CompilerMessage* b) const { return *a == *b; }
    };

    std::vector<std::unique_ptr<CompilerMessage>> m_messages;
    /// The held messages without detail lines: only those can equal a new
    /// message, so the duplicate test is one hash look-up.
    std::unordered_set<const CompilerMessage*, MessageHash, MessageEqual> m_plainMessages;
    std::string m_contextNode;
    std::string m_contextEquation;
    std::string m_contextVariable;
    uint32_t m_heldErrors = 0;
    uint32_t m_errorsMet = 0;
    /// What detail lines join: the message added last, or nothing when it
    /// was dropped.
    enum class DetailTarget { None, Held, Dropped };
    DetailTarget m_detailTarget = DetailTarget::None;
};
