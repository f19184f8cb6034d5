#include "ZShared/Platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

#include "ZShared/Errors/Exception.h"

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

void* FindSystemSymbol(const char* inLibrary, const char* inSymbol) {
    // Loading a library that is loaded already only counts it once more, and it is never closed.
    void* const library = ::dlopen(inLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* const reason = ::dlerror();
        throw xExternalError(ERR_EXTERNAL, std::string("the library ") + inLibrary +
                                               " could not be loaded (" +
                                               (reason ? reason : "no reason given") + ")");
    }
    void* const symbol = ::dlsym(library, inSymbol);
    if (!symbol) {
        throw xExternalError(ERR_EXTERNAL, std::string("the library ") + inLibrary + " has no " + inSymbol);
    }
    return symbol;
}

}  // namespace ork
