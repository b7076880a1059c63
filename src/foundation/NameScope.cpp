// Names that share a beginning: scopes and the keys made of them.

#include "foundation/NameScope.h"

#include "foundation/NameHash.h"

#include <algorithm>
#include <cstring>

NameScopeRef::NameScopeRef(const NameScopeRef& other) : m_scope(other.m_scope) {
    if (m_scope) {
        m_scope->m_references.fetch_add(1, std::memory_order_relaxed);
    }
}

NameScopeRef::~NameScopeRef() {
    // A long chain of scopes goes in a loop, not in nested destructors: a
    // hierarchy may be thousands of calls deep.
    const NameScope* scope = m_scope;
    while (scope && scope->m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const NameScope* parent = scope->m_parent.m_scope;
        const_cast<NameScope*>(scope)->m_parent.m_scope = nullptr;
        delete scope;
        scope = parent;
    }
}

NameScopeRef NameScopeRef::to(const NameScope* scope) {
    NameScopeRef reference;
    reference.m_scope = scope;
    if (scope) {
        scope->m_references.fetch_add(1, std::memory_order_relaxed);
    }
    return reference;
}

NameScopeRef NameScope::make(const NameScope* parent, std::string_view segment) {
    NameScopeRef reference;
    reference.m_scope = new NameScope(parent, segment);
    return reference;
}

NameScope::NameScope(const NameScope* parent, std::string_view segment)
    : m_parent(NameScopeRef::to(parent)), m_segment(segment) {
    using namespace name_hash;
    const std::size_t parentSize = parent ? parent->m_size : 0;
    m_size = parentSize + segment.size();
    // The parent's kept end and the segment: the text from the parent's
    // tail start on, which holds every step the parent has not taken.
    const std::size_t from = tailStart(parentSize);
    std::string text(parent ? std::string_view(parent->m_tail, parentSize - from) : std::string_view());
    text.append(segment);
    m_seed = parent ? parent->m_seed : seed0;
    for (std::size_t step = stepsBefore(parentSize); step < stepsBefore(m_size); ++step) {
        const char* p = text.data() + 16 * step - from;
        m_seed = fold(load8(p) ^ seed1, load8(p + 8) ^ m_seed);
    }
    const std::size_t start = tailStart(m_size);
    std::memcpy(m_tail, text.data() + (start - from), m_size - start);
}

std::string NameScope::text() const {
    std::string text(m_size, '\0');
    std::size_t end = m_size;
    for (const NameScope* scope = this; scope; scope = scope->parent()) {
        end -= scope->m_segment.size();
        std::memcpy(text.data() + end, scope->m_segment.data(), scope->m_segment.size());
    }
    return text;
}

uint64_t NameScope::hashWith(std::string_view leaf) const {
    const std::size_t size = m_size + leaf.size();
    const std::size_t from = tailStart(m_size);
    const std::size_t kept = m_size - from;
    // The kept end and the leaf side by side; leaves are mostly short.
    char local[96];
    std::string longer;
    char* text = local;
    if (kept + leaf.size() > sizeof local) {
        longer.resize(kept + leaf.size());
        text = longer.data();
    }
    std::memcpy(text, m_tail, kept);
    // An empty leaf may point nowhere, which memcpy must not be given.
    if (!leaf.empty()) {
        std::memcpy(text + kept, leaf.data(), leaf.size());
    }
    if (size <= 16) {
        // The whole text is at hand (`from` is 0).
        return hashName(std::string_view(text, size));
    }
    const std::size_t steps = stepsBefore(m_size);
    return name_hash::hashRest(m_seed, text + (16 * steps - from), size - 16 * steps, size);
}

std::string NameKey::text() const {
    std::string text = scope ? scope->text() : std::string();
    text.append(leaf);
    return text;
}

namespace {

/// A key's text read from its end: the piece at hand, then the segments of
/// the scopes up the chain.
struct PiecesFromEnd {
    std::string_view piece;
    const NameScope* next;

    explicit PiecesFromEnd(const NameKey& key) : piece(key.leaf), next(key.scope) { skipEmpty(); }
    void skipEmpty() {
        while (piece.empty() && next) {
            piece = next->segment();
            next = next->parent();
        }
    }
    void drop(std::size_t count) {
        piece.remove_suffix(count);
        skipEmpty();
    }
};

} // namespace

bool NameKey::sameText(const NameKey& a, const NameKey& b) {
    if (a.size() != b.size()) {
        return false;
    }
    PiecesFromEnd left(a);
    PiecesFromEnd right(b);
    while (!left.piece.empty()) {
        // What is left is one scope on both sides: the same text.
        if (left.piece.data() == right.piece.data() && left.piece.size() == right.piece.size() &&
            left.next == right.next) {
            return true;
        }
        const std::size_t count = std::min(left.piece.size(), right.piece.size());
        if (left.piece.substr(left.piece.size() - count) != right.piece.substr(right.piece.size() - count)) {
            return false;
        }
        left.drop(count);
        right.drop(count);
    }
    return true;
}
