/*
 * Loads shared libraries and finds their symbols, either through a DynamicLibrary that owns its
 * handle or through FindSystemSymbol, which leaves the library loaded. System symbols are sought
 * first in the list that the program may have linked in, and only then through the dynamic loader.
 */
#include "ZShared/Platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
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
    // RTLD_NOW binds every function at once, so an unresolved one fails here and not at its first
    // call.
    mModule = ::dlopen(inPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    return mModule != nullptr;
}

bool DynamicLibrary::Unload() {
    // The handle is forgotten before the result is known, so a failed dlclose is not repeated;
    // with nothing loaded this succeeds.
    return !mModule || ::dlclose(std::exchange(mModule, nullptr)) == 0;
}

void* DynamicLibrary::GetSymbol(const char* inName) const {
    return mModule ? ::dlsym(mModule, inName) : nullptr;
}

namespace {

std::span<const LinkedSymbol> LinkedSymbols() {
    // The function is weak, so its address is null in a program that does not define it.
    return GetLinkedSymbols ? GetLinkedSymbols() : std::span<const LinkedSymbol>();
}

}  // namespace

bool IsSystemLibraryLinked(const char* inLibrary) {
    return std::ranges::any_of(LinkedSymbols(), [&](const LinkedSymbol& inSymbol) {
        return std::string_view(inSymbol.library) == inLibrary;
    });
}

void* FindSystemSymbol(const char* inLibrary, const char* inSymbol) {
    for (const LinkedSymbol& symbol : LinkedSymbols()) {
        if (std::string_view(symbol.library) == inLibrary && std::string_view(symbol.name) == inSymbol) {
            return symbol.address;
        }
    }
    // Loading a library that is loaded already only counts it once more, and it is never closed.
    void* const library = ::dlopen(inLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its message when read, so it is called once and kept.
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

bool IsLibraryBesideLoaded(const char* inLibrary, std::string_view inLoadedPrefix) {
    struct Search {
        std::string_view prefix;
        std::string folder;
    } search{inLoadedPrefix, {}};
    ::dl_iterate_phdr(
        [](dl_phdr_info* inInfo, std::size_t, void* ioSearch) {
            auto& search = *static_cast<Search*>(ioSearch);
            const std::string_view path = inInfo->dlpi_name ? inInfo->dlpi_name : "";
            const std::size_t slash = path.rfind('/');
            // Returning 0 goes on to the next loaded object, 1 ends the walk. A name without a
            // slash gives no folder and is passed over.
            if (slash == std::string_view::npos || !path.substr(slash + 1).starts_with(search.prefix)) {
                return 0;
            }
            // Keeps the slash, so "/usr/lib/libz.so.1" gives "/usr/lib/" and the library's name
            // can be appended directly.
            search.folder = path.substr(0, slash + 1);
            return 1;
        },
        &search);
    return !search.folder.empty() && ::access((search.folder + inLibrary).c_str(), F_OK) == 0;
}

}  // namespace ork
