#include "ORK/prot/Structure/Database/Schema/ORK_SysTable.h"

#include <algorithm>

#include "ORK/prot/Structure/SchemaObjects/ORK_Localizable_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_ReindexFailures.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ORK/publ/Storage/ORK_I_Volume.h"
#include "ORK/publ/Storage/ORK_StoredDamage.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

constexpr std::uint32_t kLongTextSegmentSize = 256;

}  // namespace

SysTable::SysTable(I_DatabaseEx& ioDatabase, const String& inName)
    : mDatabase(ioDatabase),
      mTable(*ioDatabase.CreateJoinTable(inName, ETableKind::kSystem, EStorageType::kDefault,
                                         ETableLayout::kSeparate)) {
    auto& settings = dynamic_cast<Localizable_Imp&>(mTable);
    settings.put_Parent(nullptr);
    settings.put_LocaleName("en_US");
}

I_FieldEx& SysTable::AddNumberField(const String& inName, EValueType inType, FieldFlags inFlags) {
    return *mTable.CreateFieldEx(inName, inType, inFlags);
}

I_FieldEx& SysTable::AddShortTextField(const String& inName, FieldFlags inFlags) {
    const auto properties = MakeProperties({MakeRef<Prop_MaxLen>(kShortTextLength)});
    return *mTable.CreateFieldEx(inName, EValueType::kVarChar, inFlags, properties.get());
}

I_FieldEx& SysTable::AddLongTextField(const String& inName) {
    const auto properties = MakeProperties({MakeRef<Prop_SegmentSize>(kLongTextSegmentSize)});
    return *mTable.CreateFieldEx(inName, EValueType::kText, kFieldNullable, properties.get());
}

I_FieldEx& SysTable::AddPointerField(const String& inName, I_TableEx& inTarget, EOnDeletion inOnDeletion) {
    return *CreateObjectPtrField(mTable, inName, inTarget, inOnDeletion, kFieldIndexed);
}

void SysTable::CreateStorage() {
    UseEncodingOfVolume();
    mTable.get_Storage()->Create();
}

void SysTable::OpenStorage() {
    UseEncodingOfVolume();
    try {
        mTable.get_Storage()->Open();
    } catch (const xException& error) {
        // An index that cannot be opened is built again from the records, and where it is unique, two
        // records of one key are what only damage makes: the schema never writes a second.
        if (error.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION) {
            ThrowDamaged();
        }
        throw;
    }
    // A field whose files the open could not find is left unreadable, and the load reads every column of the
    // schema's records, so that such damage would end it as a file that is not open.
    for (const smart_ptr<I_FieldEx>& field : mTable.get_Fields()) {
        if (!field->get_FldStorage()->get_Exists()) {
            ThrowDamaged();
        }
    }
    if (mDatabase.get_IsRolledBack() && !mDatabase.get_IsReadOnly()) {
        ReindexWhileOpening([this] { mTable.Reindex(); });
    }
}

void SysTable::ThrowDamaged() const {
    // The schema's records lie in the main file in every layout.
    const smart_ptr<I_Volume> main = mDatabase.get_Storage()->get_Volume(EVolumeRole::kMain);
    const smart_ptr<I_Location> location = main ? main->get_Location() : nullptr;
    throw xOSFileError(ERR_OS_FILE_NOT_QUILLFERN_DATABASE,
                       location ? location->get_Path() : mDatabase.get_Name());
}

void SysTable::RefuseIfDamaged(const xInternalError& inError) const {
    if (IsStoredDamage(inError.get_ErrorCode())) {
        ThrowDamaged();
    }
}

void SysTable::UseEncodingOfVolume() {
    const StSchemaUpdate notAChange(*QueryAs<I_SchemaStorable>(&mTable));
    QueryAs<I_Localizable>(&mTable)->put_StorageEncoding("UTF-16");
}

std::vector<RecID> SysTable::AllRecords() const {
    std::vector<RecID> records;
    if (const smart_ptr<I_RowSet> all = mTable.SelectAllRecords()) {
        records.reserve(all->get_Count());
        for (const RecID record : *all) {
            records.push_back(record);
        }
    }
    return records;
}

std::vector<std::int64_t> SysTable::ReadColumn(I_FieldEx& inField, std::span<const RecID> inRecords) {
    std::vector<std::int64_t> values(inRecords.size());
    std::vector<std::uint8_t> nulls(inRecords.size());
    inField.ReadIntegers(inRecords, values, nulls);
    return values;
}

}  // namespace ork
