// Aggregate functions.

#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ENode_Func_Agr.h"

aggregateFunction returns [smart_ptr<ENode_Func_Agr> node] { AggregateCall call; }
    :   (   #("count" (STAR callText[call] | aggregateCall[call, EAggregateKind::kCount]))
        |   #("avg"          aggregateCall[call, EAggregateKind::kAvg])
        |   #("max"          aggregateCall[call, EAggregateKind::kMax])
        |   #("min"          aggregateCall[call, EAggregateKind::kMin])
        |   #("sum"          aggregateCall[call, EAggregateKind::kSum])
        |   #("std"          aggregateCall[call, EAggregateKind::kStdDev])
        |   #("stddev"       aggregateCall[call, EAggregateKind::kStdDev])
        |   #("stddev_pop"   aggregateCall[call, EAggregateKind::kStdDevPop])
        |   #("corr"         aggregateCall[call, EAggregateKind::kCorr])
        |   #("covar"        aggregateCall[call, EAggregateKind::kCovar])
        |   #("group_concat" aggregateCall[call, EAggregateKind::kGroupConcat])
        |   #("first"        aggregateCall[call, EAggregateKind::kFirst])
        |   #("last"         aggregateCall[call, EAggregateKind::kLast])
        |   #(BIT_AND_AGGR   aggregateCall[call, EAggregateKind::kBitAnd])
        |   #(BIT_OR_AGGR    aggregateCall[call, EAggregateKind::kBitOr])
        |   #(BIT_XOR_AGGR   aggregateCall[call, EAggregateKind::kBitXor])
        |   xml:"xmlagg" { ThrowNotSupported(xml); }
        )
        { node = MakeAggregate(std::move(call)); }
    ;

// The parser has seen to it that each function has only the parts that it takes. MAX_LENGTH limits nothing.
aggregateCall[AggregateCall& call, EAggregateKind kind] { bool isDistinct; smart_ptr<ENode> argument; OrderByList order; }
    :   isDistinct=setQuantifier { call.kind = kind; call.isDistinct = isDistinct; }
        (argument=expressionOrNull { call.arguments.emplace_back(argument); })+
        (order=orderByClause { call.orderBy = std::move(order); })?
        (separator:CONST_STR { call.separator = Text(separator); })?
        (UINT)?
        callText[call]
    ;

callText[AggregateCall& call]
    :   text:EXPR_RANGE { call.text = Text(text); }
    ;

setQuantifier returns [bool isDistinct = false]
    :   ("all" | "distinct" { isDistinct = true; })?
    ;
