/*
 * Links the scopes of a thread into a stack through mOuter; Find compares field addresses with the
 * innermost alone, so scopes must end in reverse order.
 */
#include "ORK/prot/Structure/Indexes/sort/ORK_BuiltOrder.h"

namespace ork {
namespace {

thread_local StKeepBuiltOrder* tInnermost = nullptr;

}  // namespace

StKeepBuiltOrder::StKeepBuiltOrder(const I_FieldEx& inField) : mField(inField), mOuter(tInnermost) {
    tInnermost = this;
}

StKeepBuiltOrder::~StKeepBuiltOrder() {
    tInnermost = mOuter;
}

BuiltOrder* StKeepBuiltOrder::Find(const I_FieldEx& inField) {
    return tInnermost && &tInnermost->mField == &inField ? &tInnermost->mOrder : nullptr;
}

}  // namespace ork
