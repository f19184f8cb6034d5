#pragma once

#include "ZShared/Strings/String.h"

namespace ork {

/// The names, without folder, of the files that one database may consist of.
struct DbFileNames {
    String main;
    String data;
    String blob;
    String index;
    String temporary;
    /// The rollback journal's: the main file's name followed by ".journal".
    String journal;
};

/// The main file keeps the extension of the path, or gets the database extension when the path has none.
/// The others replace it by their own, or append their own where the two are the same.
DbFileNames MakeDbFileNames(const String& inPath);

/// Sets the process-wide extensions, given without a dot; they must differ, and an empty one
/// means the default.
void SetExtensions(const String& inMain, const String& inData, const String& inBlob, const String& inIndex);

/// Goes back to "zdb", "dat", "blb" and "ind".
void SetDefaultExtentions();

inline constexpr char16_t gServer_ZDB_Ext[] = u"zdb";

}  // namespace ork
