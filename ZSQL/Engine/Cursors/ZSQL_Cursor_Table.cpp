// The table operations that a cursor passes on to its result table, or refuses.

#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"

#include "ORK/publ/Field/ORK_I_Field.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

constexpr char kKeyValueRefusal[] = "KeyValue_ForTable for cursor";

}  // namespace

smart_ptr<I_Database> Cursor::get_Database() const {
    // Asks for mSqlDatabase, not mTable: between Requery and Execute the cursor has no table but
    // still answers its database.
    return mSqlDatabase ? mSqlDatabase->get_Database() : nullptr;
}

const String& Cursor::get_Name() const {
    // The answer is a reference, so the fallback must be a string that outlives the call; a
    // temporary would dangle.
    return mTable ? mTable->get_Name() : String::sEmpty;
}

std::int32_t Cursor::get_ID() const {
    return mTable ? mTable->get_ID() : 0;
}

void Cursor::put_Name(const String& inName) {
    if (mTable) {
        // A change goes through HandOutTable, which marks an indirect table, as the new name would
        // otherwise stay on a table that is shown again for another result. The other setters and
        // SetBlank do the same.
        HandOutTable()->put_Name(inName);
    }
}

std::uint64_t Cursor::get_Size() const {
    return mTable ? mTable->get_Size() : 0;
}

std::uint16_t Cursor::get_FieldCount() const {
    return mTable ? mTable->get_FieldCount() : 0;
}

smart_ptr<I_Field> Cursor::get_Field(const String& inName) const {
    return mTable ? mTable->get_Field(inName) : nullptr;
}

smart_ptr<I_Field> Cursor::get_Field(std::uint16_t inPosition) const {
    // Looks a field up by its position, whereas GetField below takes the field's ID; both
    // parameters have the same type, so the compiler does not catch a mix-up.
    return mTable ? mTable->get_Field(inPosition) : nullptr;
}

smart_ptr<I_Field> Cursor::GetField(std::uint16_t inID) const {
    return mTable ? mTable->GetField(inID) : nullptr;
}

std::uint32_t Cursor::get_RecordCount() const {
    return mTable ? mTable->get_RecordCount() : 0;
}

std::uint32_t Cursor::get_PhysicalRecordCount() const {
    return mTable ? mTable->get_PhysicalRecordCount() : 0;
}

bool Cursor::get_RecordExists(RecID inRecID) const {
    // The test of mTable comes first and short-circuits, so a cursor without a table answers false
    // and the null pointer is never followed.
    return mTable && mTable->get_RecordExists(inRecID);
}

RecID Cursor::get_RecID() const {
    return mTable ? mTable->get_RecID() : 0;
}

bool Cursor::put_RecID(RecID inRecID) {
    // Moves the result table's current record only; mPosition keeps its value.
    return mTable && mTable->put_RecID(inRecID);
}

std::uint64_t Cursor::get_OID() const {
    return mTable ? mTable->get_OID() : 0;
}

bool Cursor::get_HasMark() const {
    return mTable && mTable->get_HasMark();
}

void Cursor::put_HasMark(bool inValue) {
    if (mTable) {
        HandOutTable()->put_HasMark(inValue);
    }
}

void Cursor::SetBlank(EUpdateMode inMode) {
    if (mTable) {
        HandOutTable()->SetBlank(inMode);
    }
}

void Cursor::Flush() {
    if (mTable) {
        // Called on mTable directly, without marking the table as handed out, unlike the setters
        // around it.
        mTable->Flush();
    }
}

bool Cursor::get_IndexChanges() const {
    return mTable && mTable->get_IndexChanges();
}

void Cursor::put_IndexChanges(bool inValue) {
    if (mTable) {
        HandOutTable()->put_IndexChanges(inValue);
    }
}

smart_ptr<I_RowSet> Cursor::SelectAllRecords() const {
    // Without a table the answer is null, not an empty set, so a caller has to test it before use.
    // The same holds for SelectNone, InvertSelection and both forms of Sort.
    return mTable ? mTable->SelectAllRecords() : nullptr;
}

smart_ptr<I_RowSet> Cursor::SelectNone() const {
    return mTable ? mTable->SelectNone() : nullptr;
}

smart_ptr<I_RowSet> Cursor::InvertSelection(const I_RowSet* inRecords) const {
    return mTable ? mTable->InvertSelection(inRecords) : nullptr;
}

smart_ptr<I_RowSet> Cursor::Sort(const I_RowSet* inRecords, const SortOrder& inOrder) {
    return mTable ? mTable->Sort(inRecords, inOrder) : nullptr;
}

smart_ptr<I_RowSet> Cursor::Sort(const I_RowSet* inRecords, I_Field& inField, bool inAscending) {
    return mTable ? mTable->Sort(inRecords, inField, inAscending) : nullptr;
}

std::uint16_t Cursor::get_LinkCount() const {
    return mTable ? mTable->get_LinkCount() : 0;
}

smart_ptr<I_Link> Cursor::get_Link(const String& inName) const {
    return mTable ? mTable->get_Link(inName) : nullptr;
}

smart_ptr<I_Link> Cursor::get_Link(std::uint16_t inPosition) const {
    return mTable ? mTable->get_Link(inPosition) : nullptr;
}

smart_ptr<I_Field> Cursor::CreateField(const String&, EValueType, FieldFlags, I_PropertyContainer*) {
    // Answers null instead of throwing, unlike Truncate and the key value methods below, so a
    // caller learns of the refusal only from the result.
    return nullptr;
}

smart_ptr<I_Field> Cursor::ConvertField(I_Field& ioField, EValueType, FieldFlags, I_PropertyContainer*) {
    // Hands back the very field that came in, unconverted; the requested type and flags are
    // ignored.
    return &ioField;
}

void Cursor::Truncate() {
    // Throws whether or not there is a result table, since mTable is not looked at.
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for cursor");
}

smart_ptr<I_KeyValue> Cursor::CreateKeyValue(const String&, const KeyValueOptions&) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, kKeyValueRefusal);
}

void Cursor::DropKeyValue(I_KeyValue*) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, kKeyValueRefusal);
}

}  // namespace ork::zsql
