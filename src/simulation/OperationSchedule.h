#pragma once
/// An order in which to run an instant's operations so that the same kinds
/// of operation follow each other, without changing any value.
///
/// An interpreter loses most of its time where the processor cannot guess
/// the next operation's code. The table's own order comes from sorting the
/// equations by their data dependencies, which interleaves unrelated kinds
/// almost at random. Any order in which every operation still runs after the
/// operations that write the registers it reads in the same instant computes
/// the same values; among those this picks, whenever it can, an operation of
/// the kind just run, else one of the kind that followed it last time, else
/// one of the kind with the most operations ready. Previous-value, value and
/// reference operations read nothing of the instant and may go anywhere.
///
/// Example, registers as type and number:
///
///     0: i1 = i0 + i0     (add)          order: 0, 2, 1, 3
///     1: b0 = i1 < i0     (less)         the two adds run together,
///     2: i2 = i0 + i0     (add)          then the two compares.
///     3: b1 = i2 < i0     (less)
///
/// Operands outside their register file, or a cycle (which a sorted table
/// never has), give the table's own order back.

#include "compiler/ScalarType.h"
#include "simulation/SimulatorModel.h"

#include <cstdint>
#include <span>
#include <vector>

/// The register file an operand of `code` reads in the same instant (None
/// for none); `operand` 0, 1, 2 is `src1`, `src2`, `condition`.
ScalarType operandType(int32_t code, int operand);

/// The register file an operation of `code` writes; None for an invalid code.
ScalarType resultType(int32_t code);

/// A permutation of the operation indices; `counts` are the register
/// counts of the files, by `typeIndex` (bool, int, real).
std::vector<uint32_t> scheduleOperations(std::span<const SimulatorOperation> operations,
                                         const uint32_t (&counts)[scalarTypeCount]);
