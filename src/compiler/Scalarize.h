#pragma once
/// Scalarization: `Node::scalarize` replaces, in a flattened node, every
/// signal with one or two dimensions by one scalar signal per element, and
/// each equation that drives such a signal by one equation per element. The
/// simulator and the C-family generator run it after flattening and before
/// ordering; the VHDL generator does not.
///
/// Element names are the signal's name with "[row]" for one dimension and
/// "[row][column]" for two, rows first: x : real^3 becomes x[0], x[1], x[2];
/// m : int^2^3 becomes m[0][0] .. m[0][2], m[1][0] .. m[1][2]. An element
/// keeps the kind of its signal, takes its base type, and is declared "any".
///
///   c = a + b;   (a, c : real^2, b : real)
///
/// becomes
///
///   Equation Primitive1[0]: c[0] = a[0] + b;
///   Equation Primitive1[1]: c[1] = a[1] + b;
///
/// Array operands take the element of the same place, scalar operands and
/// constants are shared. The array operations become copies of elements:
///
///   y = [a]            Equation Array1[0]: y[0] = a;
///   y = p | q          (p : int^2, q : int)  y[0] = p[0]; y[1] = p[1]; y[2] = q;
///   y = v[index]       (v : int^3, y : int)  Equation Slice1: y = v[1];  (index 1)
///   r = m[index]       (m : int^2^3, r : int^3)  r[k] = m[index][k]
///
/// A reference to one element written with its index, such as x[2] in
/// `y = x[2];`, names the element signal once x is split.
///
/// The pass also lowers the one scalar operation the simulator has no code
/// for: equality of two bools becomes an exclusive or into a hidden signal
/// (named after the equation, "_xor") and a negation, both named like the
/// equation.
///
/// Bad input: a type with more than two dimensions (2012), an illegal width
/// (2010) or height (2011), and an array use that cannot be split element by
/// element (2014: nested array literals, concatenation of matrices, lengths
/// that do not add up, a slice index that is no whole number or lies outside
/// its array, an equation with a scalar output that reads an array, a native
/// equation connected to an array, more elements than `maxFlattenedSize`, an
/// element name that another signal already has, such as a connection x[1]) are
/// all reported first; when any is found the node is left exactly as it was,
/// so that nothing after this pass works on a half-split node.

#include <cstddef>
#include <string>
#include <vector>

/// Splits an element reference "name[3]" or "name[1][2]" into the signal
/// name and its indices; false for any other text (no index, an index that is
/// not a plain decimal number, text after the last "]").
bool parseElementReference(std::string_view text, std::string& name, std::vector<std::size_t>& indices);
