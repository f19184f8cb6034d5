// Window functions and the WINDOW clause. No window builds on another.

#include "ZSQL/Nodes/Query_nodes/Windows/ZSQL_ENode_Func_Window.h"

windowFunction returns [smart_ptr<ENode_Func_Window> node] { smart_ptr<Node_WindowSpec> window; }
    :   #(  "over" (node=rankingFunction | node=windowAggregate)
            (   options { generateAmbigWarnings = false; }
            :   {_t->getType() == IDENT && !_t->getNextSibling()}?
                name:IDENT { node->put_WindowName(Text(name)); }
            |   window=windowSpecification { node->put_Window(window); }
            )
        )
    ;

rankingFunction returns [smart_ptr<ENode_Func_Window> node]
    :   "row_number"   { node = MakeRef<ENode_Func_Ranking>(ERankingKind::kRowNumber); }
    |   "rank"         { node = MakeRef<ENode_Func_Ranking>(ERankingKind::kRank); }
    |   "dense_rank"   { node = MakeRef<ENode_Func_Ranking>(ERankingKind::kDenseRank); }
    |   "percent_rank" { node = MakeRef<ENode_Func_Ranking>(ERankingKind::kPercentRank); }
    |   "cume_dist"    { node = MakeRef<ENode_Func_Ranking>(ERankingKind::kCumeDist); }
    ;

windowAggregate returns [smart_ptr<ENode_Func_Window> node] { smart_ptr<ENode_Func_Agr> call; }
    :   call=aggregateFunction
        {
            if (call->get_AggregateKind() != EAggregateKind::kSum) {
                throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, call->get_CompactText() + " OVER");
            }
            if (call->get_IsDistinct()) {
                throw xSyntaxOrAccessSQLError(ERR_WINDOW_AGGR_FUNC_DISTINCT);
            }
            node = MakeRef<ENode_Func_Window_Sum>(&call->Arg(0));
        }
    ;

windowClause[Node_Windows& clause] { smart_ptr<Node_WindowSpec> window; }
    :   #("window" (#(WINDOW_DEF name:IDENT window=windowSpecification) { clause.AddWindow(Text(name), window); })+)
    ;

windowSpecification returns [smart_ptr<Node_WindowSpec> node = MakeRef<Node_WindowSpec>()]
    { smart_ptr<ENode> key; OrderByList order; smart_ptr<Node_WindowFrame> frame; }
    :   (IDENT { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Window based on another window"); })?
        (#("partition" (key=columnReference { node->mPartition.emplace_back(key); })+))?
        (order=orderByClause { node->mOrderBy = std::move(order); })?
        (frame=windowFrameClause { node->mFrame = frame; })?
        { RequireEnd(_t); }
    ;

windowFrameClause returns [smart_ptr<Node_WindowFrame> node = MakeRef<Node_WindowFrame>()]
    :   ("rows" | "range" { node->mUnit = EWindowFrameUnit::kRange; })
        (   windowFrameBound[node->mStart]
        |   #("between" windowFrameBound[node->mStart] windowFrameBound[node->mEnd])
        )
        ("exclude" { node->mHasExclusion = true; })?
    ;

windowFrameBound[WindowFrameBound& bound]
    :   IMG_UNBOUNDED_PRECEDING                     { bound.kind = EWindowFrameBoundKind::kUnboundedPreceding; }
    |   #("preceding" windowFrameBoundValue[bound]) { bound.kind = EWindowFrameBoundKind::kPreceding; }
    |   IMG_CURRENT_ROW                             { bound.kind = EWindowFrameBoundKind::kCurrentRow; }
    |   #("following" windowFrameBoundValue[bound]) { bound.kind = EWindowFrameBoundKind::kFollowing; }
    |   IMG_UNBOUNDED_FOLLOWING                     { bound.kind = EWindowFrameBoundKind::kUnboundedFollowing; }
    ;

windowFrameBoundValue[WindowFrameBound& bound] { smart_ptr<ENode> marker; }
    :   number:UINT          { bound.offset = MakeRef<ENode_Int>(ReadUnsigned(number->getText())); }
    |   marker=bindParameter { bound.offset = marker; }
    ;
