/*
 * Answers questions about a database from its main file alone, without opening the database, and
 * holds a few helpers for finding and naming databases. The probes open the file read-only at each
 * call and take the version from its first eight bytes, or else from the header. Only
 * GetDatabaseVersion accepts the headerless formats; the other probes go through ReadWholeHeader,
 * which refuses them.
 */
#include "ORK/publ/Database/ORK_DatabaseProbes.h"

#include <algorithm>
#include <array>

#include "ORK/prot/Structure_Storage/DbStorage/ORK_DatabaseHeader.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/FileWin.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Managers/DatabaseManager.h"

namespace ork {
namespace {

/// The formats that had their version in the first eight bytes, and no database header.
constexpr std::uint16_t kHeaderlessVersions[] = {0x001, 0x012, 0x121, 0x124, 0x180, 0x186, 0x189, 0x190};
constexpr std::uint16_t kFirstVersionWithHeader = 0x200;

/// The low half of the 32-bit word at byte 4, in the byte order that byte 1 names.
std::uint16_t ReadVersionFromPrefix(I_File& inFile) {
    // With 2 in byte 1, bytes 4 and 5 of 0x90 and 0x01 give 0x01 << 8 | 0x90 = 0x190. With another
    // mark the same version is read from bytes 6 and 7, as 0x01 and 0x90.
    constexpr std::uint8_t kLittleEndianMark = 2;
    std::array<std::uint8_t, 8> prefix = {};
    inFile.Read(prefix.data(), 0, prefix.size());
    return prefix[1] == kLittleEndianMark ? prefix[5] << 8 | prefix[4] : prefix[6] << 8 | prefix[7];
}

/// For a headerless format, a header of which only the version is real.
DatabaseHeader ReadHeader(I_Location& inMainFile) {
    const auto file = MakeRef<FileWin>(&inMainFile);
    file->put_IsReadOnly(true);
    file->Open();
    if (const std::uint16_t version = ReadVersionFromPrefix(*file);
        std::ranges::count(kHeaderlessVersions, version)) {
        DatabaseHeader header;
        header.put_Version(version);
        return header;
    }
    DatabaseHeader header = DatabaseHeader::ReadFrom(*file);
    // A version of 0 marks a file that is no database at all, which is a different error from a
    // version that is too old.
    if (header.get_Version() == 0) {
        throw xOSFileError(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, inMainFile.get_Path());
    }
    return header;
}

DatabaseHeader ReadWholeHeader(I_Location& inMainFile) {
    DatabaseHeader header = ReadHeader(inMainFile);
    // A headerless file of version 0x190 stops here, since its header object holds nothing real
    // but the version, and the callers would return defaults as if they had been read.
    if (header.get_Version() < kFirstVersionWithHeader) {
        throw xDBError(ERR_DB_VERSION, ToString(header.get_Version()), ToString(GetCurrentVersion()));
    }
    return header;
}

}  // namespace

std::uint16_t GetCurrentVersion() {
    return DatabaseHeader::kCurrentVersion;
}

std::uint16_t GetDatabaseVersion(I_Location& inMainFile) {
    return ReadHeader(inMainFile).get_Version();
}

std::uint16_t GetSchemaVersion(I_Location& inMainFile) {
    return ReadWholeHeader(inMainFile).get_SchemaVersion();
}

DbMode GetDatabaseMode(I_Location& inMainFile) {
    return ReadWholeHeader(inMainFile).get_Mode();
}

bool GetIsStructureEncrypted(I_Location& inMainFile) {
    return ReadWholeHeader(inMainFile).get_IsStructureEncrypted();
}

String GetDatabaseName(const I_Database* inDatabase) {
    return inDatabase ? inDatabase->get_Name() : String();
}

smart_ptr<I_Database> get_Database(std::uint32_t inPosition) {
    return QueryAs<I_Database>(DatabaseManager::get_DatabaseManager()->get_Database(inPosition));
}

smart_ptr<I_Database> get_Database(const String& inName) {
    return QueryAs<I_Database>(DatabaseManager::get_DatabaseManager()->get_Database(inName));
}

// The case of the extension does not matter: "Shop.ZSP" is a project too.
bool get_IsProject(const String& inPath) {
    return ExtractFileExt(inPath).caseCompare(u"zsp") == 0;
}

// Judges by the database's name, not by the path of its files.
bool get_IsProject(const I_Database* inDatabase) {
    return get_IsProject(GetDatabaseName(inDatabase));
}

}  // namespace ork
