#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ZShared/Objects/Types.h"

namespace ork {

/// A shared library loaded at run time; destroying the object unloads it.
class DynamicLibrary : noncopyable {
public:
    ~DynamicLibrary();

    /// Unloads the library held so far. False when the file is no loadable library.
    bool Load(const std::string& inPath);
    bool Unload();

    /// Null when nothing is loaded or the library does not export the name.
    void* GetSymbol(const char* inName) const;

private:
    void* mModule = nullptr;
};

/// A function or variable of a system library that the program has linked in.
struct LinkedSymbol {
    const char* library;
    const char* name;
    void* address;
};

/// Defined only by a program that links some system libraries in rather than loading them when first asked
/// (see host/LinkedLibraries.cpp); FindSystemSymbol then answers their symbols from this list.
[[gnu::weak]] std::span<const LinkedSymbol> GetLinkedSymbols();

/// Whether the program has the system library inLibrary linked in.
bool IsSystemLibraryLinked(const char* inLibrary);

/// Answers the symbol inSymbol of the system library inLibrary, a name such as "libz.so.1", and loads the
/// library when the process has not loaded it yet. A library that a process may never need is not linked but
/// found through this, so that starting the process does not pay for loading and binding it. The library
/// then stays loaded until the process ends, so the answer stays valid; a caller keeps it rather than ask for
/// it again. Throws xExternalError, ERR_EXTERNAL, when the library cannot be loaded or lacks the symbol.
void* FindSystemSymbol(const char* inLibrary, const char* inSymbol);

/// Whether a file named inLibrary lies in the folder that a library already loaded, whose file name begins
/// with inLoadedPrefix (such as "libz.so"), was loaded from. Libraries of one package lie side by side, so
/// this tells without loading inLibrary that a later FindSystemSymbol will most likely find it.
bool IsLibraryBesideLoaded(const char* inLibrary, std::string_view inLoadedPrefix);

/// FindSystemSymbol for a function: `FindSystemFunction<decltype(::crc32)>("libz.so.1", "crc32")`.
template <class Function>
Function* FindSystemFunction(const char* inLibrary, const char* inSymbol) {
    return reinterpret_cast<Function*>(FindSystemSymbol(inLibrary, inSymbol));
}

#define ORK_SYSTEM_FUNCTION_NAME(name) #name

/// Declares a member that points to the C function `name` of a library, found when the object is made. A
/// struct of such members is reached through SystemFunctions. When a header makes `name` a macro for the
/// library's versioned name, the member and the symbol looked up both take that name.
#define ORK_SYSTEM_FUNCTION(library, name) \
    decltype(&::name) name =               \
        ::ork::FindSystemFunction<decltype(::name)>(library, ORK_SYSTEM_FUNCTION_NAME(name))

/// The one object of Functions, a struct of ORK_SYSTEM_FUNCTION members, made at its first use: the first
/// call that needs the library loads it, and a failed load is tried again at the next call.
template <class Functions>
const Functions& SystemFunctions() {
    static const Functions sFunctions;
    return sFunctions;
}

}  // namespace ork
