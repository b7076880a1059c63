#pragma once
/// The clean-up and ordering passes, members of `Node`:
///
/// `removeUnusedEquations` deletes every primitive equation whose "o" names
/// no signal (node calls stay). A node that calls others keeps them aside
/// for `retypeFromDeclared`, outside its lists and its index of names.
///
/// `removeIdentities` merges the two signals of each identity `t = s;` and
/// deletes the identity. Only an internal signal (`Local`, `Hidden`) is
/// dropped: of two internal ones the one deeper in the call hierarchy (more
/// "/" in its name; t on a tie), else whichever is internal. Every binding
/// to the dropped signal names the kept one, and the kept one takes the
/// dropped one's declared type where its own is "any" or "numeric" (the two
/// declarations unified), so that typing it again from its declaration
/// gives what typing both gave.
///
///   Local c, Output y:   c = a + b;  y = c;    becomes   y = a + b;
///
/// An identity between two interface signals stays, and so does one whose
/// sides are declared with two different types the user wrote, or two that
/// clash (its typing reports them), and one whose
/// two sides are already the same signal (`x = x;`), which the sort then
/// reports as a loop. An identity whose "i0" or "o" names no signal (a name
/// the user mistyped, reported as 3003 by type inference) stays too. An
/// identity without an "i0" or "o" binding is a programming fault (internal
/// error).
///
/// `foldStartValues` completes the folds that the Lustre reader leaves as a
/// followed-by so that a signed or bool start is typed where it was written
/// (`5 -> (-2 -> pre(e))`): once the node is typed, a followed-by whose two
/// operands are the reader's intermediate results of a value and of a
/// previous value, each read by it alone, becomes that previous value with
/// the value as its start, as the reader folds an unsigned one. The value,
/// the followed-by and both intermediate signals go; the start they hid is
/// never seen, so every remaining signal keeps its values.
///
///   Value1_o = 1000;  pre1: pre1_o = -2 -> pre(e);  y = Value1_o -> pre1_o;
///                                              becomes   pre1: y = 1000 -> pre(e);
///
/// Nested ones fold from the inside out, whatever their order in the list
/// (`7 -> (5 -> (-2 -> pre(e)))` is one previous value starting at 7). Any
/// other followed-by stays as it is.
///
/// `causalitySort` orders a flattened, scalarized node so that every
/// equation comes after the equations that compute its inputs. Previous-value
/// equations (`OP_PRE`) need no input first and go to the front, in their
/// order; then passes over the rest place, in list order, every equation
/// whose inputs are known, each placed one swapped to the end of the placed
/// part. With the inputs a and the order `z = y + 1; y = a * 2; p = pre(z);`
/// the result is `p = pre(z); y = a * 2; z = y + 1;`.
///
/// When a pass places nothing, the last native call still waiting is placed
/// anyway with warning 2009. When nothing can be placed at all:
///   - a feedback loop without a previous value is error 2001 with one detail
///     line per signal of the loop (the path found may begin with signals that
///     lead into it), leaving out the hidden intermediate results of an
///     expression when the loop holds a signal the user named;
///   - a signal that some waiting equation reads but that nothing drives is
///     error 2013, once per signal;
/// and the waiting equations stay, in their order, after the placed ones. A
/// second source for a signal is error 3002.
///
/// Cost: a reverse index from signals to the equations that read them, a
/// counter of unknown inputs per equation and an ordered set of the places
/// of ready equations make the sort O(E log E) while it places equations in
/// exactly the order of the pass-by-pass description above. A node whose
/// equations already come in such an order (as readers write them), with no
/// previous value to move, is confirmed by one sweep and left as it is,
/// without that index. The loop search is a depth-first search with its own
/// stack that never expands an equation twice once it has failed from it.
