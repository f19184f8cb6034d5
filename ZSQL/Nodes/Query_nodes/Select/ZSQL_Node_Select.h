#pragma once

#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// What a FOR clause asks the rows to be turned into.
enum class EOutputForm { kRows, kJson, kXml, kReport };
enum class EXmlMode { kRaw = 1, kAuto = 2 };
enum class EReportFormat { kJpg = 0, kPdf = 1, kHtml = 2 };

/// All that a FOR clause says.
struct OutputClause {
    EOutputForm form = EOutputForm::kRows;
    EXmlMode xmlMode = EXmlMode::kRaw;
    bool xmlElements = false;  ///< Columns become elements rather than attributes.
    bool xmlCData = false;
    String projectName;
    String reportName;
    EReportFormat reportFormat = EReportFormat::kPdf;
    smart_ptr<ENode> firstPage;  ///< Both null without PAGES.
    smart_ptr<ENode> lastPage;
    bool base64 = false;
};

/// A query as a statement.
class Node_Select final : public Cloneable<Node_Select, SqlNode> {
public:
    explicit Node_Select(smart_ptr<Node_QueryExpr> inQuery, OutputClause inClause = {})
        : mQuery(std::move(inQuery)), mClause(std::move(inClause)) {}

    /// For a statement that takes the rows itself, which has no use for a FOR clause: that is refused.
    const smart_ptr<Node_QueryExpr>& get_Query() const;
    const OutputClause& get_Clause() const { return mClause; }

    /// FOR REPORT is refused here: there is no reports component.
    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override { mQuery->ResetSql(); }
    bool get_IsReusable() const override { return mQuery->get_IsReusable(); }

private:
    /// The rows as one JSON or XML text, in a table of one record.
    void MakeTextResult(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    Child<Node_QueryExpr> mQuery;
    OutputClause mClause;
};

}  // namespace ork::zsql
