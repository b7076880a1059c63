// The preparation the simulator and the code generators share: flatten,
// remove identities, complete folds, scalarize and order a copy of the top-level node.

#include "compiler/BackEnd.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"

std::unique_ptr<Node> prepareFlatNode(Node& top, CompilerMessages& messages, IdentityRemoval identities,
                                      StartFolding folds, Scalarization scalars, PrepareFailure* failure) {
    PrepareFailure ignored = PrepareFailure::None;
    PrepareFailure& result = failure != nullptr ? *failure : ignored;
    result = PrepareFailure::Flatten;
    // A pass may report an error and still finish (a binding to a name that
    // is no signal): the callers go by the error count, so it stops here too.
    const std::size_t errorsBefore = messages.errorsMet();
    std::unique_ptr<Node> flat = top.flatten(messages);
    if (!flat) {
        return nullptr;
    }
    result = PrepareFailure::Passes;
    if (identities == IdentityRemoval::Remove) {
        flat->removeIdentities();
    }
    if (folds == StartFolding::Complete) {
        flat->foldStartValues();
    }
    if (scalars == Scalarization::Split) {
        if (!flat->scalarize(messages)) {
            return nullptr;
        }
    }
    if (!flat->causalitySort(messages) || messages.errorsMet() > errorsBefore) {
        return nullptr;
    }
    flat->computeTypeInfo();
    result = PrepareFailure::None;
    return flat;
}
