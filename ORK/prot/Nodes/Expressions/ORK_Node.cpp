/*
 * Copies trees of nodes so that a node shared by several parents stays shared in the copy. The
 * outermost CopyOf sets up a map for the thread, and the Child members' copy constructors call
 * back into CopyOf while it is set.
 */
#include "ORK/prot/Nodes/Expressions/ORK_Node.h"

#include <unordered_map>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {
namespace {

using Copies = std::unordered_map<const Node*, smart_ptr<Node>>;

thread_local Copies* tCopies = nullptr;

}  // namespace

smart_ptr<Node> Node::CloneSelf() const {
    ThrowInternalError(ERR_INTERNAL_ERROR, "a prepared node cannot be copied");
}

bool NodeRegistry::get_IsCloning() {
    return tCopies != nullptr;
}

smart_ptr<Node> NodeRegistry::CopyOf(const Node& inSource) {
    if (!tCopies) {
        Copies copies;
        const StValue cloning(tCopies, &copies);
        return inSource.CloneSelf();
    }
    // A node with a single holder cannot be met again.
    if (inSource.get_RefCount() == 1) {
        return inSource.CloneSelf();
    }
    // The reference outlives insertions made by the nested CloneSelf, since an unordered_map never
    // moves its elements when it grows.
    smart_ptr<Node>& copy = (*tCopies)[&inSource];
    if (!copy) {
        copy = inSource.CloneSelf();
    }
    return copy;
}

}  // namespace ork
