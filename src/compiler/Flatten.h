#pragma once
/// Flattening: `Node::flatten` copies a node's whole call hierarchy into one
/// new node without calls, which the simulator and the code generators then
/// scalarize and order (Scalarize.h, Ordering.h). The caller owns the copy;
/// the source node is not changed.
///
/// Signals of called nodes become `Local` signals named by the path of calls
/// that leads to them (their declared kind is kept); such a name is a leaf in
/// the scope of its path, which the names in it share and which is written
/// out only when the name is read as text (NameScope.h), so that a chain of
/// calls D deep takes room and time in proportion to D. Every call is replaced by
/// glue for its inputs, the callee's equations and glue for its outputs. With
/// top node `t` calling `f` as `c1`:
///
///   node f(a : int) returns (b : int);   Value1: Value1_o = 1;  Primitive1: b = a + Value1_o;
///   node t(x : int) returns (y : int);   c1: y = f(x);
///
/// flattens to
///
///   Input x, Output y, Local c1/a (declared Input), Local c1/b (declared Output),
///   Local c1/Value1_o (declared Hidden)
///   BindingIdentity: c1/a = x;
///   c1/Value1: c1/Value1_o = 1;
///   c1/Primitive1: c1/b = c1/a + c1/Value1_o;
///   BindingIdentity: y = c1/b;
///
/// A constant argument becomes a "BindingConstant" value equation. Calls of
/// native nodes (VHDL entities) stay calls, renamed with their prefix.
///
/// Bad input: a recursive hierarchy is message 2006 and gives no copy; a
/// hierarchy that would expand beyond `maxFlattenedSize` equations or signals
/// is message 2015 and gives no copy. An unbound call or an unresolved
/// binding is a programming fault (internal error). The walk keeps its own
/// stack, so a deep hierarchy cannot exhaust the thread's stack.

#include <cstddef>

class Node;

/// The most equations, and the most signals, that a flattened node may hold.
constexpr std::size_t maxFlattenedSize = 2000000;

/// The equations of the node's flattened copy, counted without building it
/// (a call of a node being counted adds nothing); a count above
/// `maxFlattenedSize` stops at `maxFlattenedSize + 1`.
std::size_t flattenedEquationCount(const Node& top);
