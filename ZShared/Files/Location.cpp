/*
 * Works out paths by cutting and joining their text, and turns to GetFileSystem for the kind of an
 * entry, the listing of a folder and the making of one. DiskLocation holds a path that never
 * changes; its parent and children are new objects made through CreateDiskLocation. The free
 * functions share the helpers that find the last component and its extension. The application's
 * folder is the only state that can change here, and a mutex guards it.
 */
#include "ZShared/Files/Location.h"

#include <mutex>

#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Codecs/Random.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Platform/Machine.h"

namespace ork {
namespace {

constexpr char16_t kDelimiter = I_Disk_Location::sPathDelimiterU;
constexpr std::size_t kNotFound = std::u16string_view::npos;

/// The root folder keeps its delimiter.
std::u16string_view WithoutTrailingDelimiters(std::u16string_view inPath) {
    // One character is always left, so "/a//" becomes "/a" while "//" becomes "/".
    while (inPath.size() > 1 && inPath.back() == kDelimiter) {
        inPath.remove_suffix(1);
    }
    return inPath;
}

std::u16string_view GetLastComponent(std::u16string_view inPath) {
    const std::u16string_view path = WithoutTrailingDelimiters(inPath);
    // The result is a view into inPath and is valid no longer than that text. "/a/b/" gives "b", a
    // bare "b" gives itself, and "/" gives an empty name.
    const std::size_t delimiter = path.rfind(kDelimiter);
    return delimiter == kNotFound ? path : path.substr(delimiter + 1);
}

/// The length of the name when it has no extension. A leading dot starts none.
std::size_t FindExtensionDot(std::u16string_view inName) {
    const std::size_t dot = inName.rfind(u'.');
    // In ".profile" the dot is at 0, so the whole is the name; "a.tar.gz" is split at its last
    // dot, at index 5.
    return dot == kNotFound || dot == 0 ? inName.size() : dot;
}

}  // namespace

String JoinPaths(String inFolder, const String& inName) {
    // An empty folder gets no delimiter, which would turn a relative name into one at the root.
    if (!inFolder.isEmpty() && !inFolder.view().ends_with(kDelimiter)) {
        inFolder += kDelimiter;
    }
    return inFolder + inName;
}

namespace {

class DiskLocation final : public I_Disk_Location {
public:
    DiskLocation(const String& inPath, bool inIsTemporary) : mPath(inPath), mIsTemporary(inIsTemporary) {}

    String get_Path() const override { return mPath; }
    String get_Name() const override { return GetLastComponent(mPath); }

    smart_ptr<I_Location> get_Parent() const override {
        const std::u16string_view path = WithoutTrailingDelimiters(mPath);
        const std::size_t delimiter = path.rfind(kDelimiter);
        if (delimiter == kNotFound) {
            return CreateDiskLocation(u".");
        }
        // The cut includes the delimiter so that the root survives: "/a" gives "/", and "/a/b"
        // gives first "/a/" and then "/a". The parent of "/" is "/" again, so a climb needs its
        // own test for the end.
        return CreateDiskLocation(WithoutTrailingDelimiters(path.substr(0, delimiter + 1)));
    }

    smart_ptr<I_Location> get_Child(const String& inName) const override {
        return CreateDiskLocation(JoinPaths(mPath, inName));
    }

    bool get_Exists() const override { return GetKind() != EEntryKind::kMissing; }
    bool get_IsDirectory() const override { return GetKind() == EEntryKind::kFolder; }
    bool get_IsTemporary() const override { return mIsTemporary; }

private:
    // Asked anew at each call, so answers can differ when the entry is made or removed in between.
    EEntryKind GetKind() const { return GetFileSystem().GetEntryKind(mPath.toUtf8()); }

    const String mPath;
    const bool mIsTemporary;
};

std::mutex gAppLocationMutex;
smart_ptr<I_Location> gAppLocation;

}  // namespace

smart_ptr<I_Location> I_Disk_Location::GetAppLocation() {
    // Held until the returned pointer has been copied, so that SetAppLocation on another thread
    // cannot replace it midway.
    const std::lock_guard lock(gAppLocationMutex);
    if (!gAppLocation) {
        gAppLocation = CreateDiskLocation(FindProgramFolder());
    }
    return gAppLocation;
}

void I_Disk_Location::SetAppLocation(smart_ptr<I_Location> inFolder) {
    const std::lock_guard lock(gAppLocationMutex);
    gAppLocation = std::move(inFolder);
}

smart_ptr<I_Location> I_Disk_Location::GetTempFile(const String& inName) {
    const std::uint64_t unique = Random().NextBits();
    // Folders within inName are dropped: "x/y.txt" gives the random digits followed by "_y.txt".
    // Only a name is made here, no file.
    const String name = DataToHexString(&unique, sizeof unique) + "_" + GetLastComponent(inName);
    return MakeRef<DiskLocation>(JoinPaths(FindTempFolder(), name), true);
}

smart_ptr<I_Disk_Location> CreateDiskLocation(const String& inPath) {
    return MakeRef<DiskLocation>(inPath, false);
}

std::vector<smart_ptr<I_Location>> ListDirectory(const I_Location& inFolder) {
    std::vector<smart_ptr<I_Location>> entries;
    for (const std::string& name : GetFileSystem().ListFolder(inFolder.get_Path().toUtf8())) {
        entries.push_back(inFolder.get_Child(name));
    }
    return entries;
}

smart_ptr<I_Location> PrepareAppRelativeFolderLocation(const I_Location& inFolder) {
    String path = inFolder.get_Path();
    if (!path.view().starts_with(kDelimiter)) {
        path = JoinPaths(I_Disk_Location::GetAppLocation()->get_Path(), path);
    }
    GetFileSystem().CreateFolder(path.toUtf8());
    return CreateDiskLocation(path);
}

String ExtractFileName(const String& inPath) {
    const std::u16string_view name = GetLastComponent(inPath);
    return name.substr(0, FindExtensionDot(name));
}

String ExtractFileExt(const String& inPath) {
    const std::u16string_view name = GetLastComponent(inPath);
    const std::size_t dot = FindExtensionDot(name);
    return dot < name.size() ? String(name.substr(dot + 1)) : String();
}

}  // namespace ork
