#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"

namespace ork {

FunctionMap gFunctionMap;

bool FunctionMap::RegisterFunction(std::string_view inName, FunctionCreator inCreator) {
    return mCreators.emplace(inName, std::move(inCreator)).second;
}

smart_ptr<ENode_Func> FunctionMap::CreateFunctionByName(std::string_view inLowerCaseName) const {
    const auto entry = mCreators.find(inLowerCaseName);
    if (entry == mCreators.end()) {
        return nullptr;
    }
    auto node = entry->second();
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
