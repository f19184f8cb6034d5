#include "ORK/prot/Structure/Database/Schema/ORK_FormatUpgrade.h"

#include <algorithm>

#include "ORK/prot/Structure/Database/Schema/ORK_Schema_OnSysTables.h"
#include "ORK/prot/Structure_Storage/DbStorage/ORK_DbStorage.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_ReindexFailures.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Storage/ORK_StoredDamage.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {
namespace {

// The older formats, each named after what it was the last to have.
constexpr std::uint16_t kOldVarChars = 0x200;
constexpr std::uint16_t kByteBooleans = 0x230;
constexpr std::uint16_t kOldBinaries = 0x240;
constexpr std::uint16_t kOldBinaryLinks = 0x250;
constexpr std::uint16_t kEightBuiltInTypes = 0x270;

constexpr std::int32_t kOldBuiltInTypeCount = 8;
constexpr std::uint32_t kLongestUnchangedVarChar = 1022;

bool RequiresOwnKey(I_Unknown* inObject) {
    const auto* encryptable = QueryAs<I_Encryptable>(inObject);
    return encryptable && encryptable->get_RequiresEncryptionKey();
}

}  // namespace

FormatUpgrade::FormatUpgrade(I_DatabaseEx& ioDatabase, DbStorage& ioStorage, Schema_OnSysTables& ioSchema)
    : mDatabase(ioDatabase),
      mStorage(ioStorage),
      mSchema(ioSchema),
      mVersion(ioStorage.get_Header().get_Version()) {
    if (mVersion < kOldVarChars && !mStorage.get_IsReadOnly()) {
        // The formats before 0x200 kept their version elsewhere and had no such header, so a smaller
        // number in it is what damage made, and an upgrade from it would read sound files as old ones.
        mStorage.RefuseMainFileAsDamaged();
    }
    if (mVersion > kEightBuiltInTypes && mVersion != DatabaseHeader::kCurrentVersion &&
        !mStorage.get_IsReadOnly()) {
        throw xDBError(ERR_DB_VERSION, ToString(mVersion), ToString(DatabaseHeader::kCurrentVersion));
    }
}

void FormatUpgrade::LoadAndUpgrade() {
    if (mVersion == DatabaseHeader::kCurrentVersion || mStorage.get_IsReadOnly()) {
        QueryAs<I_SchemaStorable>(&mDatabase)->Load();
        return;
    }
    // The conversions may rewrite the schema's own records, so its settings are read as they stand.
    mSchema.EndLoading();
    if (mVersion == kEightBuiltInTypes) {
        ShiftStoredTypeIDs(ESchemaItem::kTypeID);
        ShiftStoredTypeIDs(ESchemaItem::kFieldTypeID);
    } else {
        mSchema.get_Descriptions().UpdateName(ESchemaItem::kType);
    }
    Load();
    try {
        RunConversions();
    } catch (const xInternalError& error) {
        // The conversions read the files as the format that the header names wrote them. Bytes that cannot
        // be as they stand are damage, to those files or to the header, whose version damage can make older
        // than the files are.
        if (IsStoredDamage(error.get_ErrorCode())) {
            mStorage.RefuseMainFileAsDamaged();
        }
        throw;
    }
    mStorage.get_Header().put_Version(DatabaseHeader::kCurrentVersion);
    ReindexWhileOpening([this] { mDatabase.Reindex(); });
}

void FormatUpgrade::Load() {
    // The oldest formats lack some of the files that fields have now.
    mStorage.SetTolerateMissingRecords(mVersion < kOldBinaryLinks);
    const StOnExit beStrictAgain([this] { mStorage.SetTolerateMissingRecords(false); });
    QueryAs<I_SchemaStorable>(&mDatabase)->Load();
}

/// Makes room for the ninth built-in type.
void FormatUpgrade::ShiftStoredTypeIDs(ESchemaItem inSetting) {
    SysItem& items = mSchema.get_Items();
    for (const RecID item : items.FindAllItems(inSetting)) {
        if (const std::int64_t id = items.ReadItem(item).parseInt(); id > kOldBuiltInTypeCount) {
            items.WriteItem(item, ToString(id + 1), SysItem::EColumn::kValue);
        }
    }
}

void FormatUpgrade::RunConversions() {
    if (mVersion < kOldBinaryLinks) {
        ConvertFields(EValueType::kVarBinary);
    }
    switch (mVersion) {
        case kOldVarChars: ConvertLongVarChars(); [[fallthrough]];
        case kByteBooleans: ConvertFields(EValueType::kBoolean); [[fallthrough]];
        case kOldBinaries: ConvertBinaryFields(); [[fallthrough]];
        case kOldBinaryLinks: std::ranges::for_each(mDatabase.get_Links(), &I_Link::ConvertOldStorage); break;
        default: break;
    }
}

void FormatUpgrade::ConvertLongVarChars() {
    for (I_FieldEx* field : FieldsOfType({EValueType::kVarChar})) {
        if (field->get_MaxLength() > kMaxVarCharLength) {
            throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, field->get_Name());
        }
        if (field->get_MaxLength() > kLongestUnchangedVarChar) {
            field->ConvertOldFiles();
        }
    }
}

void FormatUpgrade::ConvertBinaryFields() {
    for (I_FieldEx* field : FieldsOfType({EValueType::kBLOB, EValueType::kText, EValueType::kPicture})) {
        // Their keys can only be offered after the open.
        if (RequiresOwnKey(field) || RequiresOwnKey(field->get_TablePtr())) {
            throw xEncryptionError(ERR_ENCRYPTION_ERROR);
        }
    }
    ConvertFields(EValueType::kFixedBinary);
}

void FormatUpgrade::ConvertFields(EValueType inType) {
    std::ranges::for_each(FieldsOfType({inType}), &I_FieldEx::ConvertOldFiles);
}

std::vector<I_FieldEx*> FormatUpgrade::FieldsOfType(std::initializer_list<EValueType> inTypes) const {
    std::vector<I_FieldEx*> fields;
    for (const smart_ptr<I_TableEx>& table : mDatabase.get_TablesEx()) {
        for (const smart_ptr<I_FieldEx>& field : table->get_Fields()) {
            if (std::ranges::count(inTypes, field->get_Type()) > 0) {
                fields.push_back(field.get());
            }
        }
    }
    return fields;
}

}  // namespace ork
