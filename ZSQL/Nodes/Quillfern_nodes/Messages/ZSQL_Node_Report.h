#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZShared/Strings/String.h"

namespace ork {
class ENode;
}

namespace ork::zsql {

/// REPORT project.report FROM ... USING ...: a report of a project, rendered by a reports component. No such
/// component exists for this system, so the statement is refused when it is prepared.
class Node_Report final : public Cloneable<Node_Report, SqlNode>, public PrintedNode {
public:
    enum class EFormat : std::uint32_t { kJpg = 0, kPdf = 1, kHtml = 2 };

    struct Parts {
        String project;
        String report;
        Child<ENode> from;
        Child<ENode> usingValue;
        EFormat format = EFormat::kPdf;
        Child<ENode> firstPage;  ///< Null without PAGES, and the last page too.
        Child<ENode> lastPage;
        bool isBase64 = false;
        Child<ENode> execute;  ///< Null without EXECUTE.
        std::vector<String> parameterNames;
        Children<ENode> parameterValues;  ///< One for each name.
    };

    explicit Node_Report(Parts inParts) : mParts(std::move(inParts)) {}

    const Parts& get_Parts() const { return mParts; }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    Parts mParts;
};

}  // namespace ork::zsql
