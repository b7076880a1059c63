// Numbered names that nothing bears yet.

#include "foundation/UniqueNames.h"

#include "foundation/Text.h"

namespace {

/// The name without its trailing digits.
std::string_view baseOf(std::string_view name) {
    size_t end = name.size();
    while (end > 0 && isAsciiDigit(name[end - 1])) {
        --end;
    }
    return name.substr(0, end);
}

} // namespace

uint64_t& UniqueNames::startNumbering(const std::string& name, std::string& base) {
    std::size_t end = name.size();
    while (end > 0 && isAsciiDigit(name[end - 1])) {
        --end;
    }
    if (end == 0) {
        base = "Unnamed";
    } else {
        base.assign(name, 0, end);
    }
    // One slot per base, chosen by its length and outer characters.
    Recent& slot = m_recent[(base.size() * 31 + static_cast<unsigned char>(base.front()) * 7 +
                             static_cast<unsigned char>(base.back())) %
                            m_recent.size()];
    if (slot.bound && slot.base == base) {
        return *slot.bound;
    }
    uint64_t& bound = m_firstFree.try_emplace(base, 1).first->second;
    slot.base = base;
    slot.bound = &bound;
    return bound;
}

void UniqueNames::appendNumber(std::string& text, uint64_t number) {
    char digits[20];
    std::size_t first = sizeof(digits);
    do {
        digits[--first] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    text.append(digits + first, sizeof(digits) - first);
}

void UniqueNames::countAhead(std::string& name, uint64_t ahead) {
    std::size_t numberStart = name.size();
    while (numberStart > 0 && isAsciiDigit(name[numberStart - 1])) {
        --numberStart;
    }
    // A few steps of counting in the text cost less than reading and writing the number.
    for (; ahead > 0; --ahead) {
        countUp(name, numberStart);
    }
}

void UniqueNames::countUp(std::string& text, std::size_t numberStart) {
    for (std::size_t i = text.size(); i > numberStart; --i) {
        if (text[i - 1] != '9') {
            ++text[i - 1];
            return;
        }
        text[i - 1] = '0';
    }
    // All nines: one digit more.
    text.insert(numberStart, 1, '1');
}

UniqueNames& UniqueNames::operator=(const UniqueNames& other) {
    if (this != &other) {
        m_firstFree = other.m_firstFree;
        forgetRecent();
    }
    return *this;
}

UniqueNames& UniqueNames::operator=(UniqueNames&& other) noexcept {
    if (this != &other) {
        m_firstFree = std::move(other.m_firstFree);
        forgetRecent();
        other.clear();
    }
    return *this;
}

void UniqueNames::clear() {
    m_firstFree.clear();
    forgetRecent();
}

void UniqueNames::forgetRecent() {
    for (Recent& recent : m_recent) {
        recent.bound = nullptr;
    }
    m_handed = nullptr;
}

void UniqueNames::freed(std::string_view name) {
    // Passes free names by the million on flattened models; most never made one.
    if (m_firstFree.empty()) {
        return;
    }
    // A view until the name is known to be numbered: most names a pass
    // frees are not, and are longer than a string holds without a block.
    const std::string_view base = baseOf(name);
    const size_t digits = name.size() - base.size();
    // Only base + a number written without leading zeros is a name `make` gives.
    if (base.empty() || digits == 0 || digits > 18 || name[base.size()] == '0') {
        return;
    }
    const auto found = m_firstFree.find(std::string(base));
    if (found == m_firstFree.end()) {
        return;
    }
    uint64_t number = 0;
    for (size_t i = base.size(); i < name.size(); ++i) {
        number = number * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    if (number < found->second) {
        found->second = number;
    }
}
