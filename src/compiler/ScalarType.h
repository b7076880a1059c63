#pragma once
/// The scalar types the simulator computes with, by the numbers the design
/// gives them (a signal's type code): bool 1, int 2, real 3, and 0 for none
/// of them. Register files, data-file columns, operation operands, the
/// signals models and the code generators' choices are named by it; the type
/// texts of sources ("int", "real^3", "numeric") stay texts, and a text
/// becomes a scalar type only through `scalarTypeOf`.
///
/// Arrays kept one per type (register files, their counts) are indexed by
/// `typeIndex` alone, so that the numbering lives in one place.

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class ScalarType : int32_t {
    None = 0,
    Bool = 1,
    Int = 2,
    Real = 3,
};

/// Bool, Int and Real: the number of arrays kept one per type.
inline constexpr std::size_t scalarTypeCount = 3;

/// The place of a type among arrays kept one per type: bool 0, int 1, real 2.
/// Only for Bool, Int and Real.
constexpr std::size_t typeIndex(ScalarType type) {
    return std::size_t(type) - std::size_t(ScalarType::Bool);
}

/// The name sources, messages and views use: "bool", "int", "real"; empty for None.
constexpr std::string_view scalarTypeName(ScalarType type) {
    switch (type) {
    case ScalarType::Bool:
        return "bool";
    case ScalarType::Int:
        return "int";
    case ScalarType::Real:
        return "real";
    case ScalarType::None:
        break;
    }
    return {};
}

/// The scalar type a type text names exactly; None for every other text
/// (an array such as "int^3", "numeric", "any", the empty text).
constexpr ScalarType scalarTypeOf(std::string_view type) {
    for (ScalarType t : {ScalarType::Bool, ScalarType::Int, ScalarType::Real}) {
        if (type == scalarTypeName(t)) {
            return t;
        }
    }
    return ScalarType::None;
}
