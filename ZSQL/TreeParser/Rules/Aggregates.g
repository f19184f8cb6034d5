// Aggregate functions.

aggregateFunction returns [smart_ptr<ENode> node]
    :   { const syntax::RefAST head = _t; } ("count" | "avg" | "max" | "min" | "sum" | "std" | "stddev" | "stddev_pop" | "corr" | "covar" | "group_concat" | "first" | "last" | "xmlagg" | BIT_AND_AGGR | BIT_OR_AGGR | BIT_XOR_AGGR) { ThrowNotSupported(head); }
    ;
