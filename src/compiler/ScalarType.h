#pragma once
/// The scalar types the simulator computes with, by the numbers the design
/// stores for them (a signal's type code): bool 1, int 2, real 3, and 0 for
/// none of them. Register files, data-file columns and operation operands
/// are named by it.

#include <cstdint>

enum class ScalarType : int32_t {
    None = 0,
    Bool = 1,
    Int = 2,
    Real = 3,
};
