#pragma once
/// The preparation that the simulator and the code generators share: a
/// flattened copy of the top-level node, with identities removed when asked,
/// split into scalars when asked, ordered, and its per-type table built.
///
/// The run stops at the first step that reports an error, so that a later
/// step never works on what an earlier one could not finish (an ordering of
/// a half-split node would add messages of its own). The messages of that
/// step stay in the list; the result is then null.

#include <memory>

class CompilerMessages;
class Node;

enum class IdentityRemoval { Keep, Remove };
enum class Scalarization { Skip, Split };

/// The prepared copy, owned by the caller, or null after errors.
std::unique_ptr<Node> prepareFlatNode(Node& top, CompilerMessages& messages, IdentityRemoval identities,
                                      Scalarization scalars);
