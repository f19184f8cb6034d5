#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/ZSQL_ScratchTable.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

constexpr std::uint32_t kTextSegmentSize = 256;

}  // namespace

// ShowResult

I_Value& ShowResult::AddColumn(const String& inName, EValueType inType, FieldFlags inFlags) {
    return Keep(*mTable.CreateFieldEx(inName, inType, inFlags));
}

I_Value& ShowResult::AddVarChar(const String& inName, FieldFlags inFlags, std::uint32_t inLength) {
    return Keep(*CreateVarCharField(mTable, inName, inLength, inFlags));
}

void ShowResult::AddCalculatedString(const String& inName, std::uint32_t inLength, const String& inMethod) {
    CreateStringField(mTable, inName, inLength, kFieldNoFlags, inMethod);
}

I_Value& ShowResult::AddString(const String& inName, std::uint32_t inLength, FieldFlags inFlags) {
    return Keep(*CreateStringField(mTable, inName, inLength, inFlags));
}

I_Value& ShowResult::AddText(const String& inName, FieldFlags inFlags) {
    return Keep(*CreateTextField(mTable, inName, kTextSegmentSize, inFlags));
}

I_Value& ShowResult::Keep(I_FieldEx& ioField) {
    return *ioField.get_ValueForUpdate(EUpdateMode::kForAdd);
}

void ShowResult::BeginRow() {
    mTable.SetBlank(EUpdateMode::kForAdd);
}

void ShowResult::AddRow() {
    mTable.AddRecord();
}

// Node_Show

std::vector<ResultColumn> Node_Show::DescribeColumns(I_DatabaseEx&) {
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
}

void Node_Show::CheckStandsAlone() const {
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
}

void Node_Show::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    if (!ioEnvironment.mpDatabase) {
        throw xDBError(ERR_DB_NOT_FOUND, String());
    }
    // Dropped at once, with its table, when the run fails; otherwise the cursor keeps it.
    const auto result = MakeRef<ScratchTable>(*ioEnvironment.mpDatabase, EStorageType::kRAM);
    mResultTable = result;
    struct StForget {
        smart_ptr<ScratchTable>& held;
        ~StForget() { held.reset(); }
    } forget{mResultTable};
    smart_ptr<I_TableEx> rows = Run(ioEnvironment, ioExplain);
    MakeResultCursor(ioEnvironment, std::move(rows), ioExplain).Hold(result);
}

smart_ptr<I_TableEx> Node_Show::DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    I_TableEx& table = mResultTable->get_Table();
    ShowResult result(table);
    BuildResultTable(ioEnvironment, result, ioExplain);
    return ArrangeRows(&table);
}

Cursor& Node_Show::MakeResultCursor(SqlEnvironment& ioEnvironment, smart_ptr<I_TableEx> inRows,
                                    Node_Explain* ioExplain) {
    return ioEnvironment.PublishTable(std::move(inRows), ioExplain);
}

}  // namespace ork::zsql
