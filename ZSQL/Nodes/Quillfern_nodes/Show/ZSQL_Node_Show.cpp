#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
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
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

constexpr std::uint32_t kTextSegmentSize = 256;

}  // namespace

// ShowResult

I_Value& ShowResult::AddColumn(const String& inName, EValueType inType, FieldFlags inFlags) {
    if (mRows) {
        return KeepInMemory(inName, inType);
    }
    return Keep(*mTable->CreateFieldEx(inName, inType, inFlags));
}

I_Value& ShowResult::AddVarChar(const String& inName, FieldFlags inFlags, std::uint32_t inLength) {
    if (mRows) {
        return KeepInMemory(inName, EValueType::kVarChar, inLength);
    }
    return Keep(*CreateVarCharField(*mTable, inName, inLength, inFlags));
}

void ShowResult::AddCalculatedString(const String& inName, std::uint32_t inLength, const String& inMethod) {
    if (mRows) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "A calculated column of rows in memory");
    }
    CreateStringField(*mTable, inName, inLength, kFieldNoFlags, inMethod);
}

I_Value& ShowResult::AddString(const String& inName, std::uint32_t inLength, FieldFlags inFlags) {
    if (mRows) {
        return KeepInMemory(inName, EValueType::kString, inLength);
    }
    return Keep(*CreateStringField(*mTable, inName, inLength, inFlags));
}

I_Value& ShowResult::AddText(const String& inName, FieldFlags inFlags) {
    if (mRows) {
        return KeepInMemory(inName, EValueType::kText);
    }
    return Keep(*CreateTextField(*mTable, inName, kTextSegmentSize, inFlags));
}

I_Value& ShowResult::Keep(I_FieldEx& ioField) {
    return *ioField.get_ValueForUpdate(EUpdateMode::kForAdd);
}

I_Value& ShowResult::KeepInMemory(const String& inName, EValueType inType, std::uint32_t inLength) {
    smart_ptr<I_Value> value = CreateValue(inType, {.maxLength = inLength});
    mRows->AddColumn(
        inName,
        {.type = inType, .value = CreateValue(inType, {.maxLength = inLength}), .maxLength = inLength});
    return *mValues.emplace_back(std::move(value));
}

void ShowResult::BeginRow() {
    if (mRows) {
        for (const smart_ptr<I_Value>& value : mValues) {
            value->put_IsNull(true);
        }
        return;
    }
    mTable->SetBlank(EUpdateMode::kForAdd);
}

void ShowResult::AddRow() {
    if (mRows) {
        for (std::uint16_t position = 1; position <= mValues.size(); ++position) {
            mRows->get_Column(position).Append(*mValues[position - 1]);
        }
        return;
    }
    mTable->AddRecord();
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
    if (get_KeepsRowsInMemory()) {
        smart_ptr<I_TableEx> rows = Run(ioEnvironment, ioExplain);
        MakeResultCursor(ioEnvironment, std::move(rows), ioExplain);
        return;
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
    if (get_KeepsRowsInMemory()) {
        const auto rows = MakeRef<TableOnValues>(*ioEnvironment.mpDatabase);
        ShowResult result(*rows);
        BuildResultTable(ioEnvironment, result, ioExplain);
        return ArrangeRows(rows);
    }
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
