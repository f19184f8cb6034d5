/*
 * Tells users about the aggregate functions and makes the node that computes a call of one. The
 * two halves do not consult each other: the table is static text, while MakeAggregate goes by the
 * kind in the call alone, so a new function needs both an entry and a case. Related kinds share a
 * node class, which gets the whole call and so can still tell them apart.
 */
#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_AggregateCatalogue.h"

#include <algorithm>

#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_NumericAggregates.h"
#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ValueAggregates.h"

namespace ork::zsql {
namespace {

// argCount leaves out the clauses that params shows: group_concat has 1, though it also takes an
// ORDER BY and a separator.
constexpr AggregateInfo kCatalogue[] = {
    {"avg", 1, "arg1", "", "Returns the average of all field values."},
    {"bit_and", 1, "arg1", "",
     "Calculates bitwise AND for values of group. Returns value with all bits 1 if there is no records in "
     "the group."},
    {"bit_or", 1, "arg1", "",
     "Calculates bitwise OR for values of group. Returns zero (0) if there is no records in the group."},
    {"bit_xor", 1, "arg1", "",
     "Calculates bitwise XOR for values of group. Returns zero (0) if there is no records in the group."},
    {"corr", 2, "arg1, arg2", "DOUBLE", "Returns the coefficient of correlation of a set of number pairs."},
    {"count", 1, "arg1", "", "Counts the value number in the field."},
    {"count(*)", 0, "", "", "Counts the number of records in the resulting table."},
    {"covar", 2, "arg1, arg2", "DOUBLE", "Returns the population covariance of a set of number pairs."},
    {"first", 1, "arg1 [ORDER_BY_CLAUSE]", "",
     "Returns a first value (optionally sorted by ORDER_BY_CLAUSE criteria) in the group."},
    {"group_concat", 1, "arg1 [ORDER_BY_CLAUSE] [SEPARATOR ',']", "STRING",
     "Returns a string result with the concatenated non-NULL, optionally sorted by ORDER_BY_CLAUSE criteria, "
     "values from a group."},
    {"last", 1, "arg1 [ORDER_BY_CLAUSE]", "",
     "Returns a last value (optionally sorted by ORDER_BY_CLAUSE criteria) in the group."},
    {"max", 1, "arg1", "", "Returns the greatest inside all field values"},
    {"min", 1, "arg1", "", "Returns the less inside all field values."},
    {"stddev", 1, "arg1", "", "Returns sample standard deviation of arg1, a set of numbers."},
    {"stddev_pop", 1, "arg1", "",
     "Calculates population standard deviation and returns the square root of the population variance."},
    {"sum", 1, "arg1", "", "Returns the sum of all field values."},
};

// Callers are promised the order of names, so a misplaced entry stops the build. A name comes
// before longer ones that begin with it, as "count" before "count(*)".
static_assert(std::ranges::is_sorted(kCatalogue, {}, &AggregateInfo::name));

}  // namespace

std::span<const AggregateInfo> GetAggregateCatalogue() {
    return kCatalogue;
}

smart_ptr<ENode_Func_Agr> MakeAggregate(AggregateCall inCall) {
    using enum EAggregateKind;
    // A kind without a case would fall out of the switch and become a group_concat, so each needs
    // a label here.
    switch (inCall.kind) {
        case kCountStar:
        case kCount: return MakeRef<ENode_Func_Count>(std::move(inCall));
        case kSum: return MakeRef<ENode_Func_Sum>(std::move(inCall));
        case kAvg: return MakeRef<ENode_Func_Avg>(std::move(inCall));
        case kMax:
        case kMin: return MakeRef<ENode_Func_MinMax>(std::move(inCall));
        case kStdDev:
        case kStdDevPop: return MakeRef<ENode_Func_StdDev>(std::move(inCall));
        case kCorr:
        case kCovar: return MakeRef<ENode_Func_Covar>(std::move(inCall));
        case kBitAnd:
        case kBitOr:
        case kBitXor: return MakeRef<ENode_Func_Bitwise>(std::move(inCall));
        case kFirst:
        case kLast: return MakeRef<ENode_Func_Group_FirstLast>(std::move(inCall));
        case kGroupConcat: break;
    }
    // The separator is taken out in a statement of its own, since the order in which the arguments
    // of a call are evaluated is unspecified and inCall is handed over in the next one.
    String separator = std::move(inCall.separator);
    return MakeRef<ENode_Func_Group_Concat>(std::move(inCall), std::move(separator));
}

}  // namespace ork::zsql
