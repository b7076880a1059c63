#pragma once
/// What the compiler does for arrays before the back end splits them
/// (Scalarize.h): the typing of concatenations and slices, and references to
/// single elements.
///
/// Typing (`Equation::resolveTypes` calls these rules):
///
///   o = i0 | i1    i0 : int^2, i1 : int (or int^1)   o := int^3
///   o = i0[index]  i0 : real^4                       o := real
///                  i0 : real^2^3                     o := real^3   (a row)
///
/// A concatenation waits until both operands have resolved types; operands
/// of different bases are a type mismatch (3017), a matrix operand is 3019. A
/// slice of a signal that is no array is 3021. The index is checked when the
/// node is scalarized.
///
/// Element references: a Lustre reference such as x[2] or m[1][2] reaches
/// the node as the text of an input binding. `lowerElementReferences` turns
/// each such text whose signal exists into slices read through hidden
/// signals, before the node's calls are bound and its types inferred:
///
///   y = x[2];    becomes    Slice1: Slice1_o = x[2];   Identity1: y = Slice1_o;
///
/// so the element is typed like any slice and becomes a copy of the element
/// signal x[2] when x is split. A range, whose last index is two plain
/// numbers, the first not above the second, is the array literal of its
/// elements:
///
///   y = v[1..2];   reads as   y = [v[1], v[2]];   (Slices, Arrays and a Concat)
///
/// A reference whose index is not a plain number (x[i+1], x[0..n-1]) or a
/// range that runs backwards (x[2..1]) stays as it is and is reported as an
/// unknown signal; an element index beyond the array is reported when x is
/// split. A range is checked against its signal's declared dimensions before
/// any of its elements is made: one that reaches beyond them is left as it
/// was written and refused (`Node::refuseReference`), so that the checks
/// report 2014 for it rather than an unknown signal, and a range of millions
/// over a short array costs nothing.

class Node;

/// Rewrites the element and range references read by the node's equations
/// into slices; each distinct reference is read through one hidden signal.
void lowerElementReferences(Node& node);
