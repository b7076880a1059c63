#pragma once
/// The preparation that the simulator and the code generators share: a
/// flattened copy of the top-level node, with identities removed when asked,
/// the reader's kept folds completed when asked, split into scalars when
/// asked, ordered, and its per-type table built.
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
/// `Complete` for the code generators, which write no followed-by: one that
/// the reader kept over a previous value's signed or bool start becomes that
/// previous value with the outer start (`Node::foldStartValues`). The
/// simulator computes the followed-by itself.
enum class StartFolding { Keep, Complete };

/// Which step gave no prepared copy.
enum class PrepareFailure {
    None,    ///< the copy was prepared
    Flatten, ///< the hierarchy could not be flattened: there is no copy at all
    Passes,  ///< a copy was flattened, but splitting or ordering it reported errors
};

/// The prepared copy, owned by the caller, or null after errors; `failure`,
/// when given, says which step stopped the run.
std::unique_ptr<Node> prepareFlatNode(Node& top, CompilerMessages& messages, IdentityRemoval identities,
                                      StartFolding folds, Scalarization scalars,
                                      PrepareFailure* failure = nullptr);
