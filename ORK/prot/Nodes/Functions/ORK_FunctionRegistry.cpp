/*
 * Maps lower-case names to creators and makes function nodes from them. A call lowers its name,
 * looks up the creator, and gives the new node its arguments. The first lookup, iteration or
 * registration after FillAtFirstUse runs the filler, once, under the mutex; later reads check only
 * the atomic flag.
 */
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"

namespace ork {

FunctionMap gFunctionMap;

void FunctionMap::FillAtFirstUse(void (*inFill)(FunctionMap&)) {
    const std::scoped_lock lock(mFilling);
    mFill = inFill;
    mIsFilled.store(false, std::memory_order_release);
}

const FunctionMap::Creators& FunctionMap::Fill() const {
    const std::scoped_lock lock(mFilling);
    // Another thread may have filled the map while this one waited for the lock.
    if (!mIsFilled.load(std::memory_order_relaxed)) {
        // Filled in a map of their own, whose functions are known at once, and taken over whole.
        FunctionMap standard;
        mFill(standard);
        // merge leaves names already present untouched, so earlier registrations win.
        mCreators.merge(standard.mCreators);
        mIsFilled.store(true, std::memory_order_release);
    }
    return mCreators;
}

void FunctionMap::Clear() {
    const std::scoped_lock lock(mFilling);
    mCreators.clear();
    mFill = nullptr;
    // Counts as filled, so the next read won't call the null mFill.
    mIsFilled.store(true, std::memory_order_release);
}

bool FunctionMap::RegisterFunction(std::string_view inName, FunctionCreator inCreator) {
    // Standard names go in first, so a duplicate of one is refused.
    Filled();
    return mCreators.emplace(inName, std::move(inCreator)).second;
}

smart_ptr<ENode_Func> FunctionMap::CreateFunctionByName(std::string_view inLowerCaseName) const {
    const Creators& creators = Filled();
    const auto entry = creators.find(inLowerCaseName);
    if (entry == creators.end()) {
        return nullptr;
    }
    auto node = entry->second();
    // The registered key outlives the caller's view, which may point into a local string.
    node->put_Name(entry->first);
    return node;
}

smart_ptr<ENode_Func> CreateFunctionNode(std::string_view inName, Children<ENode> inArgs) {
    std::string key(inName);
    std::ranges::transform(key, key.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });

    auto node = gFunctionMap.CreateFunctionByName(key);
    if (!node) {
        throw xMethodError(ERR_METHOD_BAD_NAME, inName);
    }
    node->put_Args(std::move(inArgs));
    return node;
}

}  // namespace ork
