#pragma once
/// The hash of signal and equation names for the name index.
///
/// A multiply-and-fold hash in the manner of wyhash (Wang Yi's public-domain
/// hash): each step multiplies two 64-bit words into 128 bits and folds the
/// halves together with an exclusive or. It reads a name of up to 16
/// characters in two possibly overlapping loads: most names are short, and a
/// general byte hash spends more on its set-up than on them. Longer names go
/// 16 bytes a step. The two seeds are wyhash's first two constants, odd
/// 64-bit numbers with about half their bits set, which that hash chose so
/// that a product with them mixes every input bit into both halves.
///
/// Its top bits (the index's tags) and its low bits (the home slots) both
/// spread as evenly as `std::hash` on the names of large models. It depends
/// on every character of the name and on nothing around it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace name_hash {

constexpr uint64_t seed0 = 0xa0761d6478bd642full;
constexpr uint64_t seed1 = 0xe7037ed1a0b428dbull;

inline uint64_t load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint64_t load4(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

/// The 128-bit product of the two, its halves folded together.
inline uint64_t fold(uint64_t x, uint64_t y) {
    const unsigned __int128 product = static_cast<unsigned __int128>(x) * y;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

/// The end of the hash of a name of `n` characters, more than 16: `seed`
/// has taken in the name's 16-character steps before `p`, from which `left`
/// characters remain. The last loads may reach up to 16 characters back
/// before `p`, which must be the name's.
inline uint64_t hashRest(uint64_t seed, const char* p, std::size_t left, std::size_t n) {
    for (; left > 16; left -= 16, p += 16) {
        seed = fold(load8(p) ^ seed1, load8(p + 8) ^ seed);
    }
    return fold(seed1 ^ n, fold(load8(p + left - 16) ^ seed1, load8(p + left - 8) ^ seed));
}

} // namespace name_hash

inline uint64_t hashName(std::string_view name) {
    using namespace name_hash;
    const char* p = name.data();
    const std::size_t n = name.size();
    if (n > 16) {
        return hashRest(seed0, p, n, n);
    }
    uint64_t a = 0;
    uint64_t b = 0;
    if (n >= 8) {
        a = load8(p);
        b = load8(p + n - 8);
    } else if (n >= 4) {
        a = load4(p);
        b = load4(p + n - 4);
    } else if (n > 0) {
        a = uint64_t(uint8_t(p[0])) << 16 | uint64_t(uint8_t(p[n / 2])) << 8 | uint8_t(p[n - 1]);
    }
    return fold(seed1 ^ n, fold(a ^ seed1, b ^ seed0));
}
