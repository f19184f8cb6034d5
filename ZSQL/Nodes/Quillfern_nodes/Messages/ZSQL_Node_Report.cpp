/*
 * Refuses the report statement as soon as it is prepared, so no ExecuteSql is needed here, while
 * its parts can still be printed.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Messages/ZSQL_Node_Report.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void Node_Report::PreprocessSql(SqlEnvironment&) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ZReport is not available");
}

void Node_Report::PrintNode(std::vector<String>& ioLines) const {
    const Parts& p = mParts;
    PrintForm form(ioLines);
    form.Line("Report");
    form.Nested([&] {
        form.Line(p.project);
        form.Line(p.report);
        form.Expression(p.from.get());
        form.Expression(p.usingValue.get());
        // The format is printed as its number, so kPdf gives 1.
        form.Line(ToString(static_cast<std::int64_t>(p.format)));
        form.Expression(p.firstPage.get());
        form.Expression(p.lastPage.get());
        form.Value("EncodeBase64", std::int64_t{p.isBase64});
        for (const String& name : p.parameterNames) {
            // A parameter without a name still takes a line, which keeps the number of lines equal
            // to the number of parameters.
            form.Line(name.isEmpty() ? String("nullptr") : name);
        }
    });
}

}  // namespace ork::zsql
