#include "compiler/BackEnd.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"

namespace {

/// True when the step since `before` reported an error, or when the list is
/// full and could not hold one.
bool failed(const CompilerMessages& messages, uint32_t before) {
    return messages.errorCount() > before || messages.errorCount() >= CompilerMessages::errorLimit;
}

} // namespace

std::unique_ptr<Node> prepareFlatNode(Node& top, CompilerMessages& messages, IdentityRemoval identities,
                                      Scalarization scalars) {
    uint32_t before = messages.errorCount();
    std::unique_ptr<Node> flat = top.flatten(messages);
    if (!flat || failed(messages, before)) {
        return nullptr;
    }
    if (identities == IdentityRemoval::Remove) {
        flat->removeIdentities();
    }
    if (scalars == Scalarization::Split) {
        flat->scalarize(messages);
        if (failed(messages, before)) {
            return nullptr;
        }
    }
    flat->causalitySort(messages);
    if (failed(messages, before)) {
        return nullptr;
    }
    flat->computeTypeInfo();
    return flat;
}
