#pragma once

#include <vector>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

/// The name of a file or folder, which need not exist. A location never changes.
class I_Location : public Interface<I_Location, 403> {
public:
    /// The path as it was given.
    virtual String get_Path() const = 0;

    /// The last component of the path, extension included.
    virtual String get_Name() const = 0;

    /// The folder that holds this entry; the working folder for a bare name.
    virtual smart_ptr<I_Location> get_Parent() const = 0;

    /// An entry below this folder. The name may have several components.
    virtual smart_ptr<I_Location> get_Child(const String& inName) const = 0;

    virtual bool get_Exists() const = 0;
    virtual bool get_IsDirectory() const = 0;
};

/// A location in the file system.
class I_Disk_Location : public Interface<I_Disk_Location, 402, I_Location> {
public:
    static constexpr char16_t sPathDelimiterU = u'/';

    /// The application's folder: the one that was set, else that of the running program.
    static smart_ptr<I_Location> GetAppLocation();

    /// Null goes back to the folder of the running program.
    static void SetAppLocation(smart_ptr<I_Location> inFolder);

    /// A place in the temporary folder whose name ends in inName and differs at every call.
    /// A file created there can be read by this user only.
    static smart_ptr<I_Location> GetTempFile(const String& inName);

    /// True for the locations that GetTempFile makes.
    virtual bool get_IsTemporary() const = 0;
};

/// Touches no file.
smart_ptr<I_Disk_Location> CreateDiskLocation(const String& inPath);

/// The direct entries of a folder in order of name. Throws ERR_OS_FOLDER_NOT_FOUND for a missing one.
std::vector<smart_ptr<I_Location>> ListDirectory(const I_Location& inFolder);

/// Makes the folder when it is missing; a relative path starts at the application's folder.
smart_ptr<I_Location> PrepareAppRelativeFolderLocation(const I_Location& inFolder);

/// The name below the folder, with one delimiter between them; the name alone for an empty folder.
String JoinPaths(String inFolder, const String& inName);

/// The last component of a path without its extension.
String ExtractFileName(const String& inPath);

/// The extension of the last component of a path without its dot; empty when there is none.
String ExtractFileExt(const String& inPath);

}  // namespace ork
