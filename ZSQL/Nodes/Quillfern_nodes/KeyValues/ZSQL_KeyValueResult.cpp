/*
 * Gathers the rows of a GET in one of two containers behind the same AddRow and Publish. Make
 * picks a values table in memory or a scratch table by the expected count, the caller adds its
 * rows, and one Publish at the end hands the table to the environment as the cursor. Both
 * containers use the same two column names, so a reader of the cursor need not know which was
 * chosen.
 */
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_KeyValueResult.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/ZSQL_ScratchTable.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_string.h"

namespace ork::zsql {
namespace {

constexpr std::uint64_t kResultThreshold = 1'000'000;
constexpr std::uint32_t kMaxKeyTextLength = 2044;
constexpr char16_t kKeyColumn[] = u"fld_key";
constexpr char16_t kValueColumn[] = u"fld_value";

class ResultInMemory final : public KeyValueResult {
public:
    explicit ResultInMemory(I_DatabaseEx& ioDatabase)
        : mTable(MakeRef<TableOnValues>(ioDatabase)),
          mKeys(mTable->AddColumn(
              kKeyColumn, {EValueType::kVarChar, CreateValue(EValueType::kString), kMaxKeyTextLength})),
          mValues(mTable->AddColumn(
              kValueColumn,
              {EValueType::kVariant,
               CreateValue(EValueType::kVariant, {.format = ioDatabase.get_DateTimeSettings()})})) {}

    void AddRow(std::u16string_view inKey, const I_Value& inValue) override {
        // The columns are filled separately, so a row must append once to both to keep keys and
        // values aligned.
        mKeyText.put_String(inKey);
        mKeys.Append(mKeyText);
        mValues.Append(inValue);
    }

    void Publish(SqlEnvironment& ioEnvironment) override { ioEnvironment.PublishValues(mTable); }

private:
    // Declared before the fields: members are initialised in this order, and both columns are
    // added to this table.
    const smart_ptr<TableOnValues> mTable;
    ValueField& mKeys;
    ValueField& mValues;
    Value_string mKeyText;
};

class ResultOnDisk final : public KeyValueResult {
public:
    explicit ResultOnDisk(I_DatabaseEx& ioDatabase)
        : mScratch(MakeRef<ScratchTable>(ioDatabase, EStorageType::kDefault)),
          mTable(mScratch->get_Table()),
          mKeys(*CreateVarCharField(mTable, kKeyColumn, kMaxKeyTextLength, {})),
          mValues(*mTable.CreateFieldEx(kValueColumn, EValueType::kVariant, kFieldNullable)) {}

    void AddRow(std::u16string_view inKey, const I_Value& inValue) override {
        mKeys.get_ValueForUpdate(EUpdateMode::kForAdd)->put_String(inKey);
        mValues.get_ValueForUpdate(EUpdateMode::kForAdd)->Assign(inValue);
        mTable.AddRecord();
    }

    void Publish(SqlEnvironment& ioEnvironment) override {
        // Holding mScratch lets the temporary table outlive this object, which the GET statement
        // destroys when its ExecuteSql returns.
        ioEnvironment.PublishTable(&mTable).Hold(mScratch);
    }

private:
    const smart_ptr<ScratchTable> mScratch;
    I_TableEx& mTable;
    I_FieldEx& mKeys;
    I_FieldEx& mValues;
};

}  // namespace

std::unique_ptr<KeyValueResult> KeyValueResult::Make(I_DatabaseEx& ioDatabase,
                                                     std::uint64_t inExpectedCount) {
    // The estimate is compared once: 999'999 stays in memory, and rows added later do not switch
    // the container.
    if (inExpectedCount < kResultThreshold) {
        return std::make_unique<ResultInMemory>(ioDatabase);
    }
    return std::make_unique<ResultOnDisk>(ioDatabase);
}

}  // namespace ork::zsql
