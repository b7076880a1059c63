// Type texts: taking them apart, whether they are resolved, and unification.

#include "compiler/Types.h"

#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <string_view>

void splitType(std::string text, std::string& base, std::vector<std::string>& dimensions) {
    dimensions.clear();
    std::size_t first = text.find('^');
    if (first == std::string::npos) {
        base = std::move(text);
        return;
    }
    std::size_t start = first + 1;
    for (;;) {
        std::size_t next = text.find('^', start);
        if (next == std::string::npos) {
            dimensions.push_back(text.substr(start));
            break;
        }
        dimensions.push_back(text.substr(start, next - start));
        start = next + 1;
    }
    text.resize(first);
    base = std::move(text);
}

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool isScalarBase(std::string_view base) {
    // By the size first: the type of nearly every signal is asked about.
    switch (base.size()) {
    case 3:
        return base == "int";
    case 4:
        return base == "bool" || base == "real";
    default:
        return false;
    }
}

/// Where the dimension part of a type text starts (its first "^"), or its end.
std::size_t dimensionStart(const std::string& text) {
    std::size_t at = text.find('^');
    return at == std::string::npos ? text.size() : at;
}

} // namespace

bool isResolvedType(const std::string& text) {
    // A scalar first: the commonest answer, and it starts with neither "any" nor "numeric".
    if (isScalarBase(text)) {
        return true;
    }
    if (startsWith(text, "any") || startsWith(text, "numeric")) {
        return false;
    }
    std::string base;
    std::vector<std::string> dimensions;
    splitType(text, base, dimensions);
    if (!isScalarBase(base) || dimensions.empty()) {
        return false;
    }
    // A dimension reads like a signed decimal long: leading white space, an
    // optional sign, the digits up to the first other character (none: 0).
    for (const std::string& dimension : dimensions) {
        if (parseLong(dimension) < 1) {
            return false;
        }
    }
    return true;
}

bool unifyTypes(const std::string& a, const std::string& b, std::string& result) {
    const std::size_t aSplit = dimensionStart(a);
    const std::size_t bSplit = dimensionStart(b);
    const bool aHasDimensions = aSplit < a.size();
    const bool bHasDimensions = bSplit < b.size();

    // Dimension parts compared as whole texts "^d1^d2..." are equal exactly
    // when they have the same number of dimensions with equal texts.
    std::string dimensionPart;
    if (!aHasDimensions) {
        dimensionPart = b.substr(bSplit);
    } else if (!bHasDimensions) {
        dimensionPart = a.substr(aSplit);
    } else if (a.compare(aSplit, std::string::npos, b, bSplit, std::string::npos) == 0) {
        dimensionPart = a.substr(aSplit);
    } else {
        return false;
    }

    const std::string aBase = a.substr(0, aSplit);
    const std::string bBase = b.substr(0, bSplit);
    std::string base;
    if (aBase == bBase) {
        base = aBase;
    } else if (aBase == "any") {
        base = bBase;
    } else if (bBase == "any") {
        base = aBase;
    } else if (aBase == "numeric" && (bBase == "int" || bBase == "real")) {
        base = bBase;
    } else if (bBase == "numeric" && (aBase == "int" || aBase == "real")) {
        base = aBase;
    } else {
        return false;
    }

    result = base + dimensionPart;
    return true;
}

const std::string* signedConstantType(std::string_view text) {
    static const std::string numeric = "numeric";
    static const std::string real = "real";
    if (text.empty() || text.front() != '-') {
        return nullptr;
    }
    return text.find_first_of(".eE") != std::string_view::npos ? &real : &numeric;
}
