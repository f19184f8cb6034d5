#pragma once

#include <string>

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

}  // namespace ork
