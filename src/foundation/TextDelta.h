#pragma once
/// What differs between two versions of a text, line by line: the runs of
/// lines one version has in place of the other's, with where they stand.
/// Either version is made again, exactly, from the other and the delta, so
/// one delta serves both ways, and it holds only the lines that differ:
///
///     older  "a\nb\nc\nd\n"      delta  at line 1: "b\n" <-> "B\nb2\n"
///     newer  "a\nB\nb2\nc\nd\n"         (a, c and d are not held)
///
/// A delta also remembers the size and hash of both versions, so that it is
/// applied only to the text it was made from: applied to another text it
/// throws an internal error rather than give a wrong one.
///
/// The lines are matched by the shortest edit script (Myers' O(ND) search)
/// inside what the two texts do not share at their start and end; when the
/// texts differ in more than `searchLimit` lines the search stops and the
/// whole differing middle is held as one run, which is larger but as exact.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextDelta {
public:
    /// Lines the search for the shortest edit script may add or remove at most.
    static constexpr size_t searchLimit = 1000;

    TextDelta() = default;
    static TextDelta between(std::string_view older, std::string_view newer);

    /// The older version, made from the newer one (the newer from the older).
    std::string olderFrom(std::string_view newer) const;
    std::string newerFrom(std::string_view older) const;
    /// The text is the older (newer) version the delta was made with.
    bool isOlder(std::string_view text) const;
    bool isNewer(std::string_view text) const;
    /// The versions are the same text.
    bool isEmpty() const { return m_hunks.empty(); }
    /// The bytes the delta holds besides its own size: the lines and where they stand.
    size_t bytes() const;

    /// The hash a delta keeps of each version.
    static uint64_t hashOf(std::string_view text);

private:
    /// One run of differing lines: where it starts in each version (byte
    /// offsets) and how long it is there; its text lies in `m_pieces`, the
    /// older side then the newer side, after those of the runs before it.
    struct Hunk {
        size_t olderAt;
        size_t newerAt;
        size_t olderLength;
        size_t newerLength;
    };
    enum class Side { Older, Newer };

    std::string rebuilt(std::string_view from, Side fromSide) const;

    std::vector<Hunk> m_hunks;
    std::string m_pieces;
    size_t m_olderSize = 0;
    size_t m_newerSize = 0;
    uint64_t m_olderHash = hashOf({});
    uint64_t m_newerHash = hashOf({});
};
