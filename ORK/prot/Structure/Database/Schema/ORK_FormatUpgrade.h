#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ORK/publ/Schema/ORK_SchemaItem.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

class DbStorage;
class I_DatabaseEx;
class I_FieldEx;
class Schema_OnSysTables;

/// Loads the schema of a database that is being opened, and brings the files of an older format up to the
/// current one on the way. A read-only database is read as it is stored.
class FormatUpgrade {
public:
    /// Throws ERR_DB_VERSION for a writable database of a format that this kernel does not know, and refuses
    /// one whose header holds a version older than the header itself as damaged.
    FormatUpgrade(I_DatabaseEx& ioDatabase, DbStorage& ioStorage, Schema_OnSysTables& ioSchema);

    /// The schema must be open. An upgrade ends with one commit, so one that fails changes nothing. Where it
    /// finds the files damaged, it refuses the database as damaged.
    void LoadAndUpgrade();

private:
    void Load();
    void ShiftStoredTypeIDs(ESchemaItem inSetting);
    void RunConversions();
    void ConvertLongVarChars();
    void ConvertBinaryFields();
    void ConvertFields(EValueType inType);
    std::vector<I_FieldEx*> FieldsOfType(std::initializer_list<EValueType> inTypes) const;

    I_DatabaseEx& mDatabase;
    DbStorage& mStorage;
    Schema_OnSysTables& mSchema;
    std::uint16_t mVersion;
};

}  // namespace ork
