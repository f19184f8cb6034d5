#include "ZShared/Platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace ork {

DynamicLibrary::~DynamicLibrary() {
    Unload();
}

bool DynamicLibrary::Load(const std::string& inPath) {
    if (!Unload()) {
        return false;
    }
    mModule = ::dlopen(inPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    return mModule != nullptr;
}

bool DynamicLibrary::Unload() {
    return !mModule || ::dlclose(std::exchange(mModule, nullptr)) == 0;
}

void* DynamicLibrary::GetSymbol(const char* inName) const {
    return mModule ? ::dlsym(mModule, inName) : nullptr;
}

}  // namespace ork
