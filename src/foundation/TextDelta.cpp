// Line deltas between two versions of a text.

#include "foundation/TextDelta.h"

#include "foundation/ApplicationException.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

/// A text cut into lines, each with its line end: where each line starts
/// (and, last, the text's size) and each line's hash.
struct Lines {
    std::vector<size_t> starts;
    std::vector<uint64_t> hashes;

    /// The lines of text[from, to).
    Lines(std::string_view text, size_t from, size_t to) {
        size_t at = from;
        while (at < to) {
            const size_t end = text.find('\n', at);
            const size_t next = end == std::string_view::npos || end >= to ? to : end + 1;
            starts.push_back(at);
            hashes.push_back(std::hash<std::string_view>{}(text.substr(at, next - at)));
            at = next;
        }
        starts.push_back(to);
    }
    size_t count() const { return hashes.size(); }
    std::string_view line(std::string_view text, size_t i) const {
        return text.substr(starts[i], starts[i + 1] - starts[i]);
    }
};

/// Myers' greedy search for the shortest edit script that turns a[0, n)
/// into b[0, m), stopped after `limit` edits: marks the lines of a it
/// removes and those of b it adds; false (nothing marked) when the texts
/// differ in more lines than that. Time O((n + m) D), room O(D^2) for an
/// edit script of D lines.
template <class Equal>
bool shortestEdit(size_t n, size_t m, size_t limit, const Equal& equal, std::vector<char>& removed,
                  std::vector<char>& added) {
    const long maxEdits = static_cast<long>(std::min(n + m, limit));
    const long offset = maxEdits + 1;
    std::vector<long> furthest(static_cast<size_t>(2 * maxEdits + 3), 0);
    // For each d, the furthest x of the diagonals -d-1 .. d+1 as they stood
    // before the d-th edit, for the walk back.
    std::vector<long> trace;
    std::vector<size_t> traceAt;
    const long ln = static_cast<long>(n);
    const long lm = static_cast<long>(m);
    for (long d = 0; d <= maxEdits; ++d) {
        traceAt.push_back(trace.size());
        trace.insert(trace.end(), furthest.begin() + (offset - d - 1), furthest.begin() + (offset + d + 2));
        for (long k = -d; k <= d; k += 2) {
            const bool down = k == -d || (k != d && furthest[offset + k - 1] < furthest[offset + k + 1]);
            long x = down ? furthest[offset + k + 1] : furthest[offset + k - 1] + 1;
            long y = x - k;
            while (x < ln && y < lm && equal(size_t(x), size_t(y))) {
                ++x;
                ++y;
            }
            furthest[offset + k] = x;
            if (x < ln || y < lm) {
                continue;
            }
            for (long back = d; back > 0; --back) {
                const long* before = trace.data() + traceAt[size_t(back)] + back + 1; // index by diagonal
                const long diagonal = x - y;
                const bool cameDown = diagonal == -back ||
                                      (diagonal != back && before[diagonal - 1] < before[diagonal + 1]);
                const long fromDiagonal = cameDown ? diagonal + 1 : diagonal - 1;
                const long fromX = before[fromDiagonal];
                const long fromY = fromX - fromDiagonal;
                if (cameDown) {
                    added[size_t(fromY)] = 1;
                } else {
                    removed[size_t(fromX)] = 1;
                }
                x = fromX;
                y = fromY;
            }
            return true;
        }
    }
    return false;
}

} // namespace

uint64_t TextDelta::hashOf(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

TextDelta TextDelta::between(std::string_view older, std::string_view newer) {
    TextDelta delta;
    delta.m_olderSize = older.size();
    delta.m_newerSize = newer.size();
    delta.m_olderHash = hashOf(older);
    delta.m_newerHash = hashOf(newer);
    if (older == newer) {
        return delta;
    }
    // The lines both texts share at their start and end, found bytewise,
    // are no part of the search: most edits change a few lines of a long
    // text.
    // Compared a block at a time first: the texts are megabytes long for a
    // large sheet, and an edit changes a few lines of them.
    constexpr size_t block = 256;
    const size_t shortest = std::min(older.size(), newer.size());
    size_t start = 0;
    while (start + block <= shortest && std::memcmp(older.data() + start, newer.data() + start, block) == 0) {
        start += block;
    }
    while (start < shortest && older[start] == newer[start]) {
        ++start;
    }
    start = start == 0 ? 0 : older.rfind('\n', start - 1) + 1; // npos + 1 is 0
    size_t end = 0;
    while (end + block <= shortest - start &&
           std::memcmp(older.data() + older.size() - end - block, newer.data() + newer.size() - end - block,
                       block) == 0) {
        end += block;
    }
    while (end < shortest - start && older[older.size() - 1 - end] == newer[newer.size() - 1 - end]) {
        ++end;
    }
    size_t olderEnd = older.size() - end;
    while (olderEnd < older.size() && olderEnd > start && older[olderEnd - 1] != '\n') {
        ++olderEnd;
    }
    const size_t newerEnd = newer.size() - (older.size() - olderEnd);
    const Lines a(older, start, olderEnd);
    const Lines b(newer, start, newerEnd);
    const auto same = [&](size_t i, size_t j) {
        return a.hashes[i] == b.hashes[j] && a.line(older, i) == b.line(newer, j);
    };
    // What both share at the start and at the end is no part of the search.
    size_t head = 0;
    while (head < a.count() && head < b.count() && same(head, head)) {
        ++head;
    }
    size_t tail = 0;
    while (tail < a.count() - head && tail < b.count() - head &&
           same(a.count() - 1 - tail, b.count() - 1 - tail)) {
        ++tail;
    }
    const size_t n = a.count() - head - tail;
    const size_t m = b.count() - head - tail;
    std::vector<char> removed(n, 0);
    std::vector<char> added(m, 0);
    if (!shortestEdit(n, m, searchLimit, [&](size_t i, size_t j) { return same(head + i, head + j); }, removed,
                      added)) {
        std::fill(removed.begin(), removed.end(), 1);
        std::fill(added.begin(), added.end(), 1);
    }
    // Runs of removed and added lines side by side are one hunk.
    size_t i = 0;
    size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && removed[i] == 0 && added[j] == 0) {
            ++i;
            ++j;
            continue;
        }
        const size_t firstI = i;
        const size_t firstJ = j;
        while (i < n && removed[i] != 0) {
            ++i;
        }
        while (j < m && added[j] != 0) {
            ++j;
        }
        const Hunk hunk{a.starts[head + firstI], b.starts[head + firstJ],
                        a.starts[head + i] - a.starts[head + firstI], b.starts[head + j] - b.starts[head + firstJ]};
        delta.m_pieces.append(older.substr(hunk.olderAt, hunk.olderLength));
        delta.m_pieces.append(newer.substr(hunk.newerAt, hunk.newerLength));
        delta.m_hunks.push_back(hunk);
    }
    delta.m_pieces.shrink_to_fit();
    delta.m_hunks.shrink_to_fit();
    return delta;
}

bool TextDelta::isOlder(std::string_view text) const {
    return text.size() == m_olderSize && hashOf(text) == m_olderHash;
}

bool TextDelta::isNewer(std::string_view text) const {
    return text.size() == m_newerSize && hashOf(text) == m_newerHash;
}

std::string TextDelta::olderFrom(std::string_view newer) const {
    if (!isNewer(newer)) {
        throw internalError("TextDelta::olderFrom()", "The text is not the one the delta was made with.");
    }
    return rebuilt(newer, Side::Newer);
}

std::string TextDelta::newerFrom(std::string_view older) const {
    if (!isOlder(older)) {
        throw internalError("TextDelta::newerFrom()", "The text is not the one the delta was made with.");
    }
    return rebuilt(older, Side::Older);
}

std::string TextDelta::rebuilt(std::string_view from, Side fromSide) const {
    const bool fromOlder = fromSide == Side::Older;
    std::string result;
    result.reserve(fromOlder ? m_newerSize : m_olderSize);
    size_t at = 0;
    size_t pieceAt = 0;
    for (const Hunk& hunk : m_hunks) {
        const size_t fromAt = fromOlder ? hunk.olderAt : hunk.newerAt;
        result.append(from.substr(at, fromAt - at));
        if (fromOlder) {
            result.append(m_pieces, pieceAt + hunk.olderLength, hunk.newerLength);
        } else {
            result.append(m_pieces, pieceAt, hunk.olderLength);
        }
        at = fromAt + (fromOlder ? hunk.olderLength : hunk.newerLength);
        pieceAt += hunk.olderLength + hunk.newerLength;
    }
    result.append(from.substr(at));
    return result;
}

size_t TextDelta::bytes() const {
    return m_pieces.size() + m_hunks.capacity() * sizeof(Hunk);
}
