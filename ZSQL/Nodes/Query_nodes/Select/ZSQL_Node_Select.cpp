/*
 * Runs a query as a statement and, for FOR JSON or FOR XML, replaces its rows with one text. The
 * query leaves its rows as a cursor in the environment; MakeTextResult reads the table behind that
 * cursor, dumps it to a string and publishes a new table of one column and one record. The report
 * form is refused during preparation, and ExecuteSql has no branch for it.
 */
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_Select.h"

#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_ValueField.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Dump/ORK_TableText.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

/// Attributes of one element must differ in name; over a join, AUTO gives each table an element of its own,
/// which inTableOfFields names for each field.
void CheckAttributeNames(I_TableEx& inSource, const std::vector<std::uint32_t>& inTableOfFields) {
    // Each pair is compared once. Two fields named ID pass if their table numbers are 1 and 2, but
    // throw if both have 1. An empty inTableOfFields puts all fields into one element, so there
    // any repeated name throws.
    const auto fields = inSource.get_Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::size_t j = i + 1; j < fields.size(); ++j) {
            if (fields[i]->get_Name() != fields[j]->get_Name()) {
                continue;
            }
            if (!inTableOfFields.empty() && inTableOfFields[i] != inTableOfFields[j]) {
                continue;
            }
            throw xXMLParserError(ERR_XML_ATTRIBUTE_NAME_NOT_UNIQUE, fields[i]->get_Name());
        }
    }
}

}  // namespace

const smart_ptr<Node_QueryExpr>& Node_Select::get_Query() const {
    // There is no default case: a form added to the enum without a case here would be let through
    // as plain rows.
    switch (mClause.form) {
        case EOutputForm::kJson: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FOR JSON");
        case EOutputForm::kXml: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FOR XML");
        case EOutputForm::kReport: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ZReport is not available");
        case EOutputForm::kRows: break;
    }
    return mQuery;
}

void Node_Select::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // Refused before the query is prepared, so none of its names are resolved first.
    if (mClause.form == EOutputForm::kReport) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ZReport is not available");
    }
    mQuery->PreprocessSql(ioEnvironment);
}

void Node_Select::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"SELECT");
    mQuery->ExecuteSql(ioEnvironment, step.get());
    // The query may leave no cursor; there is then nothing to convert, and zero rows are reported.
    if (ioEnvironment.mResultCursor &&
        (mClause.form == EOutputForm::kJson || mClause.form == EOutputForm::kXml)) {
        MakeTextResult(ioEnvironment, ioExplain);
    }
    // Read last, from whatever cursor the environment holds after a conversion.
    step.put_Rows(ioEnvironment.mResultCursor ? ioEnvironment.mResultCursor->get_RecordCount() : 0);
}

void Node_Select::MakeTextResult(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    const auto source = DynamicCast<I_TableEx>(ioEnvironment.mResultCursor->get_Table());
    // A table of another kind is left as the query published it.
    if (!source) {
        return;
    }
    const std::span<const TableOrAlias> from = mQuery->get_FromTables();
    // The dumpers take over a vector of their own, while the query keeps the list that the span
    // views.
    std::vector<TableOrAlias> tables(from.begin(), from.end());
    String text;
    const bool isJson = mClause.form == EOutputForm::kJson;
    if (isJson) {
        Dumper_JSON_Table_To_String dumper(std::move(tables), source);
        dumper.BuildSeparatedSchemaJSON();
        text = std::move(dumper.get_Text());
    } else {
        const bool isAuto = mClause.xmlMode == EXmlMode::kAuto;
        Dumper_XML_Table_To_String dumper(std::move(tables), source, mClause.xmlElements, mClause.xmlCData);
        // Only attributes need distinct names; as elements, columns may repeat a name. The check
        // runs before the text is built, so a clash costs no dump.
        if (!mClause.xmlElements) {
            CheckAttributeNames(*source,
                                isAuto ? dumper.GetJoinedTableOfFields() : std::vector<std::uint32_t>());
        }
        if (isAuto) {
            dumper.BuildAutoXML();
        } else {
            dumper.BuildRawXML();
        }
        text = std::move(dumper.get_Text());
    }
    // The one value stays in memory, where the text was made: copied once, and never written to a file.
    const auto result = MakeRef<TableOnValues>(ioEnvironment.get_Database());
    ValueField& column =
        result->AddColumn(isJson ? u"JSON_Result" : u"XML_Result",
                          {.type = EValueType::kText, .value = CreateValue(EValueType::kText)});
    // An empty text is stored as NULL, not as an empty string.
    if (text.isEmpty()) {
        column.AppendNull();
    } else {
        column.AppendText(text);
    }
    // Drops the local text before publishing, since the column already has its content.
    text = String();
    ioEnvironment.PublishTable(result, ioExplain);
}

}  // namespace ork::zsql
