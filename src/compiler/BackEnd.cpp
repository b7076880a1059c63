#include "compiler/BackEnd.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"

std::unique_ptr<Node> prepareFlatNode(Node& top, CompilerMessages& messages, IdentityRemoval identities,
                                      Scalarization scalars) {
    std::unique_ptr<Node> flat = top.flatten(messages);
    if (!flat) {
        return nullptr;
    }
    if (identities == IdentityRemoval::Remove) {
        flat->removeIdentities();
    }
    if (scalars == Scalarization::Split) {
        if (!flat->scalarize(messages)) {
            return nullptr;
        }
    }
    if (!flat->causalitySort(messages)) {
        return nullptr;
    }
    flat->computeTypeInfo();
    return flat;
}
