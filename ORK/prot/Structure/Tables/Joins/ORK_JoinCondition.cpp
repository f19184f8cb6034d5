/*
 * Words a join step for reports, as in "[A] INNER JOIN [B] ON [L]", leaving out the ON part when
 * the link name is empty.
 */
#include "ORK/prot/Structure/Tables/Joins/ORK_JoinCondition.h"

namespace ork {
namespace {

/// By EJoinType.
constexpr const char* kJoinTexts[] = {"LEFT OUTER JOIN", "RIGHT OUTER JOIN", "FULL OUTER JOIN",
                                      "INNER JOIN",      "CROSS JOIN",       "FILTER JOIN"};

}  // namespace

String DescribeJoin(const TableOrAlias& inLeft, EJoinType inType, const TableOrAlias& inRight,
                    const String& inLinkName) {
    const auto type = static_cast<std::size_t>(inType);
    // A type beyond the table gives an empty text instead of a read past its end.
    const char* typeText = type < std::size(kJoinTexts) ? kJoinTexts[type] : "";
    const String tables = "[" + inLeft.get_Name() + "] " + typeText + " [" + inRight.get_Name() + "] ";
    return inLinkName.isEmpty() ? tables : tables + "ON [" + inLinkName + "]";
}

}  // namespace ork
