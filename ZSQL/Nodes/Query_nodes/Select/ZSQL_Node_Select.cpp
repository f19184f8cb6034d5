#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_Select.h"

#include "ORK/publ/Dump/ORK_TableText.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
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

/// Attributes of one element must differ in name; over a join, AUTO gives each table an element of its own.
void CheckAttributeNames(I_TableEx& inSource, bool inIsAuto) {
    const auto fields = inSource.get_Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::size_t j = i + 1; j < fields.size(); ++j) {
            if (fields[i]->get_Name() != fields[j]->get_Name()) {
                continue;
            }
            if (inIsAuto && fields[i]->get_JoinColumnIndex() != fields[j]->get_JoinColumnIndex()) {
                continue;
            }
            throw xXMLParserError(ERR_XML_ATTRIBUTE_NAME_NOT_UNIQUE, fields[i]->get_Name());
        }
    }
}

}  // namespace

const smart_ptr<Node_QueryExpr>& Node_Select::get_Query() const {
    switch (mClause.form) {
        case EOutputForm::kJson: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FOR JSON");
        case EOutputForm::kXml: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FOR XML");
        case EOutputForm::kReport: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ZReport is not available");
        case EOutputForm::kRows: break;
    }
    return mQuery;
}

void Node_Select::PreprocessSql(SqlEnvironment& ioEnvironment) {
    if (mClause.form == EOutputForm::kReport) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ZReport is not available");
    }
    mQuery->PreprocessSql(ioEnvironment);
}

void Node_Select::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"SELECT");
    mQuery->ExecuteSql(ioEnvironment, step.get());
    if (ioEnvironment.mResultCursor &&
        (mClause.form == EOutputForm::kJson || mClause.form == EOutputForm::kXml)) {
        MakeTextResult(ioEnvironment, ioExplain);
    }
    step.put_Rows(ioEnvironment.mResultCursor ? ioEnvironment.mResultCursor->get_RecordCount() : 0);
}

void Node_Select::MakeTextResult(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    const auto source = DynamicCast<I_TableEx>(ioEnvironment.mResultCursor->get_Table());
    if (!source) {
        return;
    }
    const std::span<const TableOrAlias> from = mQuery->get_FromTables();
    std::vector<TableOrAlias> tables(from.begin(), from.end());
    String text;
    const bool isJson = mClause.form == EOutputForm::kJson;
    if (isJson) {
        Dumper_JSON_Table_To_String dumper(std::move(tables), source);
        dumper.BuildSeparatedSchemaJSON();
        text = std::move(dumper.get_Text());
    } else {
        const bool isAuto = mClause.xmlMode == EXmlMode::kAuto;
        if (!mClause.xmlElements) {
            CheckAttributeNames(*source, isAuto);
        }
        Dumper_XML_Table_To_String dumper(std::move(tables), source, mClause.xmlElements, mClause.xmlCData);
        if (isAuto) {
            dumper.BuildAutoXML();
        } else {
            dumper.BuildRawXML();
        }
        text = std::move(dumper.get_Text());
    }
    // The text may be far larger than memory tables are meant for.
    const auto result = MakeRef<ScratchTable>(ioEnvironment.get_Database(), EStorageType::kDisk);
    I_TableEx& table = result->get_Table();
    const smart_ptr<I_FieldEx> field =
        CreateTextField(table, isJson ? u"JSON_Result" : u"XML_Result", kTextSegmentSize, kFieldNullable);
    table.SetBlank(EUpdateMode::kForAdd);
    if (!text.isEmpty()) {
        field->get_ValueForUpdate(EUpdateMode::kForAdd)->put_String(text);
    }
    table.AddRecord();
    ioEnvironment.PublishTable(&table, ioExplain).Hold(result);
}

}  // namespace ork::zsql
