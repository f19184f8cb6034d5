// Sub-queries as values.

subqueryValue returns [smart_ptr<ENode> node]
    :   { const syntax::RefAST head = _t; } (QUERY_EXPRESSION | ARRAY_BY_QUERY) { ThrowNotSupported(head); }
    ;
